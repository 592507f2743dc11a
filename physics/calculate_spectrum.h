#pragma once
// The calculation pipeline shared by the calculation commands: read and tie the
// form, validate and repair it, grid and bin every active site, then broaden,
// normalise and fill one result set.  Qt-free: the window is reached through
// CalculationForm, so the pipeline runs the same under a test form.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the pipeline needs of the window.  Fields are named by their object
// names ("Larmor", "REL_2", "Gamma_6", ...).
class CalculationForm {
public:
    virtual ~CalculationForm() = default;
    // The field's whole text, UTF-8.
    virtual std::string text(const std::string& field) = 0;
    // The field's text as the float the run holds it in; text that is not a
    // number (see parseFloatText) reads as 0.
    float readFloat(const std::string& field);
    // The field's text as a base-10 integer; 0 when it is not one.
    int readInt(const std::string& field);
    // Replaces the whole text of the field.
    virtual void writeText(const std::string& field, const std::string& text) = 0;
    // Shows a modal error message and returns when it has been closed.
    virtual void showMessage(const std::string& text) = 0;
    virtual void showProgress() = 0;
    // Called once per grid point; values outside 0..100 leave the bar as it is.
    virtual void setProgress(int value) = 0;
    virtual void hideProgress() = 0;
};

// The window's mode members and globals that a calculation reads.
struct CalculationModes {
    int ref = 0, change = 0;   // reference source, counted while change is 10000
    double varia = 0.0;        // typed reference frequency, MHz
    double vII = 0.0;          // spectrometer frequency of the imported spectrum, Hz
    int axe = 0;               // 1: Hz axis, otherwise ppm
    int status[5] = {0, 0, 0, 0, 0}; // status1..status5: site k+2 tied to site k+1
    int invertorder = 0;       // 50: heavier isotope in the lower site
    int spin1coil = 0, spin1coil2 = 0;
    double coildeg = 0.0;      // coil angle, degrees, when spin1coil/spin1coil2 are 1/1000
    int boltz1 = 0, boltz2 = 0; // Boltzmann weighting off when 1 or 10000
    int scalecalc = 0, scalecalc2 = 0;
    double scalecalcspec = 0.0; // plotted-spectrum factor, when 1/10000
};

// The two messages whose wording depends on the command.
struct CalculationTexts {
    const char* zeroReference;
    const char* quality;
};
// The texts of "Calculate Spectrum" and of "Calculate High Quality Spectrum".
extern const CalculationTexts kCalculateSpectrumTexts;
extern const CalculationTexts kCalculateHighQualitySpectrumTexts;

// One result set: NP entries per array.  t and y are the plotted arrays
// (room for NP + 1, entries 0..NP-1 used).
struct SpectrumResult {
    std::vector<double> xaxis; // displayed axis of bins 1..NP, lowest frequency first
    std::vector<int> yaxis;    // normalised x 100000, highest-frequency bin first, unscaled
    std::vector<double> yy;    // plotted intensities
    std::vector<double> ttf;   // Hz axis: lower bin edges
    std::vector<double> tts;   // ppm axis relative to vI (0 when vI is 0)
    std::vector<double> t, y;
    double vI = 0.0;           // reference frequency of the run, Hz
    double maxcalc = 0.0;      // maximum the spectrum was normalised by
    // Values the last guard of finishSpectrum had to replace by 0 because
    // they were not finite; the validation keeps it at 0 for every input.
    int nonFiniteCleared = 0;
};

enum class CalculationStatus {
    Done,        // result filled
    OutOfMemory, // a site's grid tables would not fit: message shown, result untouched
};

extern const char* const kOutOfMemoryMessage;

// Working values of one site as readSiteParameters leaves them (degrees).
struct SiteValues {
    float vs = 0, rel = 100, S = 0, diso = 0, chi = 0, eta = 0, span = 0, skew = 0;
    float alpha = 0, betaa = 0, gamma = 0;
};

// Spectrum settings and main site as the run holds them (Hz, ppm, degrees).
// The main site's vs keeps the sign typed: the tie of site 2 starts from it.
struct RunValues {
    SiteValues main;
    float middle = 0, lb = 0, gb = 0, width = 0;
    int n = 0;
    int sites = 1;
    double vI = 0.0;
};

// The whole command: NP is 500 or 2000.  On Done, result holds the new set;
// on OutOfMemory it is left as it was.  Field repairs and ties stay in the
// form either way.
CalculationStatus calculateSpectrum(int NP, const CalculationTexts& texts, const CalculationModes& modes,
                                    CalculationForm& form, SpectrumResult& result);

// ---- stages, exposed for tests ----

// Reads the settings and the main site, ties site 2 to site 1, reads the main
// spin, counts the active sites and validates (which also fixes vI).
RunValues prepareCalculation(const CalculationTexts& texts, const CalculationModes& modes, CalculationForm& form);

// Number of active sites: 1, plus sites 2..6 while their REL reads above 0.
int countActiveSites(CalculationForm& form);

// The words a message names the field by, e.g. "the quadrupolar coupling
// constant of the main site" for "CQ" or "the spectral width" for "Width".
std::string fieldDescription(const std::string& field);

// The message for a field whose text is not a number and reads as 0.
std::string notANumberMessage(const std::string& field, const std::string& text);
// The same for the text typed into a value dialog; what names the value
// ("coil angle").
std::string typedNotANumberMessage(const std::string& what, const std::string& text);

// One message for every field the run reads whose text is not a number, in
// form order: the spectrum settings and the main site, the relative
// intensities the count of active sites reads, and the fields of the active
// sites that no tie rewrites before they are read.
void reportUnreadableFields(int sites, const CalculationModes& modes, CalculationForm& form);

// The ValidationTable in order, with messages and repairs; fixes run.vI.
void validateParameters(RunValues& run, const CalculationTexts& texts, const CalculationModes& modes,
                        CalculationForm& form);

// Reference frequency in Hz before the zero check.
double referenceFrequency(const RunValues& run, const CalculationModes& modes);

// Writes the fields of site K+1 (and both spins) when status[K-1] ties it to
// site K (K = 1..5); lower holds site K's working values.
void applyIsotopeTies(int K, const SiteValues& lower, const CalculationModes& modes, CalculationForm& form);

// Site j (1..6) read afresh from the form, with the tie of site j+1 to it
// applied before its spin is read (j = 2..5).
SiteValues readSiteParameters(int j, const CalculationModes& modes, CalculationForm& form);

// 1 when the span is not 0 and an Euler angle (degrees) is none of 0, 90, 180, 270.
int powderCheck(float span, float alpha, float betaa, float gamma);

// freq[v] = (middle - width/2) + v * width / NP for v = 1..NP; freq[0] = 0.
std::vector<double> binEdges(int NP, float middle, float width);

// Coil angle in radians as a float: pi/2, or coildeg when the option is on.
float coilAngle(const CalculationModes& modes);

// Table size in bytes of one site's grids, and whether it fits the memory
// available now (or the given number of bytes).
double gridTableBytes(int NT, int n, bool allOctants);
bool gridTablesFit(int NT, int n, bool allOctants);
bool gridTablesFit(int NT, int n, bool allOctants, double availableBytes);

// Memory available to the program now: MemAvailable of /proc/meminfo where
// the system reports it, else the free physical pages.
double availableMemoryBytes();
// The MemAvailable line of a /proc/meminfo text, in bytes.
std::optional<double> memAvailableBytes(std::string_view meminfo);

// bin -> binlb (1..NP): zero-field clamp, last-bin copy, Lorentzian, Gaussian.
void broadenSpectrum(std::vector<double>& bin, const std::vector<double>& freq, float lb, float gb, float vs,
                     std::vector<double>& binlb);

// From the broadened histogram to the result set (axes, normalisation, store).
void finishSpectrum(int NP, std::vector<double>& bin, const std::vector<double>& freq, float lb, float gb,
                    float vs, double vI, const CalculationModes& modes, SpectrumResult& result);

// A double as an int, truncated toward zero; saturates beyond the int range,
// NaN gives 0.
int saturatingInt(double value);
