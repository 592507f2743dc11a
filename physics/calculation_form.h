#pragma once
// The run's inputs: what the calculation needs of the window (CalculationForm),
// the window's modes, the values read from the form, and the messages for
// fields whose text the run cannot read as a number.

#include "form_fields.h"

#include <string>

// What the pipeline needs of the window.  Fields are named by their object
// names ("Larmor", "REL_2", "Gamma_6", ...).
class CalculationForm {
public:
    virtual ~CalculationForm() = default;
    // The field's whole text, UTF-8.
    virtual std::string text(const std::string& field) = 0;
    // The field's text as the float the run holds it in; text that is not a
    // number, or one too large for the field (see readFloatText), reads as 0.
    float readFloat(const std::string& field);
    // The field's text as a base-10 integer; 0 when it is not one.
    int readInt(const std::string& field);
    // A field of site 0..6 (see fieldName) as the run holds it: readFloat
    // times the field's scale, so the MHz fields in Hz.
    float readField(FormField field, int site = 1);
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
    int NP = 500; // spectrum points of the command: the ppm axis the reference must give
};

// The member of SiteValues a site field is read into; nullptr for the
// spectrum settings.
float SiteValues::*siteValueOf(FormField field);

// The fields of site j (1..6) present on every tab but the spin, each into
// its member of s: the values read before the ties and the spin.
void readSiteFields(int j, CalculationForm& form, SiteValues& s);

// Number of active sites: 1, plus sites 2..6 while their REL reads above 0.
int countActiveSites(CalculationForm& form);

// The words a message names the field by, e.g. "the quadrupolar coupling
// constant of the main site" for "CQ" or "the spectral width" for "Width".
std::string fieldDescription(const std::string& field);

// The message for a field whose text the run cannot read as a number (not
// one, or too large for the field; see numberFaultWords), empty for one it
// can: by default the field reads as 0; `outcome` says otherwise ("the
// spectrum is not saved").
std::string unreadableFieldMessage(const std::string& field, const std::string& text, const char* outcome = "0 is used");
// The same for the text typed into a value dialog, read as a float; what
// names the value ("coil angle").
std::string typedNumberMessage(const std::string& what, const std::string& text);

// One message for every field the run reads whose text it cannot read, in
// form order: the spectrum settings and the main site, the relative
// intensities the count of active sites reads, and the fields of the active
// sites that no tie rewrites before they are read.
void reportUnreadableFields(int sites, const CalculationModes& modes, CalculationForm& form);

// Site j (1..6) read afresh from the form, with the tie of site j+1 to it
// applied before its spin is read (j = 2..5).
SiteValues readSiteParameters(int j, const CalculationModes& modes, CalculationForm& form);
