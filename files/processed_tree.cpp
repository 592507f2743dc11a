#include "processed_tree.h"

#include "atomic_write.h"
#include "message_path.h"
#include "number_text.h"
#include "path_limit.h"
#include "processed_data.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

const std::array<ExportNucleus, 6> ExportNucleusTable = {{
    {1.0f, "14N"},
    {1.5f, "81Br"},
    {2.5f, "127I"},
    {3.0f, "10B"},
    {3.5f, "59Co"},
    {4.5f, "115In"},
}};

std::string exportNucleusFor(float spin)
{
    for (const ExportNucleus& row : ExportNucleusTable)
        if (spin == row.spin) return row.nucleus;
    return {};
}

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A template line is fixed text, or a record whose value is one of the
// substituted quantities.
enum class Value { Fixed, NP, Nucleus, BF, SFO1, SW, SWh, Offset, SWp };

struct Line {
    std::string_view text;  // the whole line, or the record's "##$KEY= " part
    Value value = Value::Fixed;
};

constexpr Line kTitle{"##TITLE= Parameter file, TOPSPIN\t\tVersion 2.1"};
constexpr Line kJcamp{"##JCAMPDX= 5.0"};
constexpr Line kDataType{"##DATATYPE= Parameter Values"};
constexpr Line kOrigin{"##ORIGIN= TAMRIS"};

// Lines 1-6 of acqus; line 7 (date and owner) and 8 (path) follow, then the rest.
constexpr Line kAcqusHead[] = {
    kTitle, kJcamp, kDataType, {"##NPOINTS= 85\t$$ modification sequence number"}, kOrigin, {"##OWNER= public"},
};
constexpr std::string_view kAcqusDate = "$$ 2009-06-25 15:12:09.109 -0400  ";
constexpr Line kAcqusBody[] = {
    {"$$ process C:BrukerTOPSPINprogmodgo.exe"},
    {"##$AQ_mod= 0"},
    {"##$BF1= ", Value::BF},
    {"##$INSTRUM= <TAMRIS>"},
    {"##$NS= 8"},
    {"##$NUC1= <", Value::Nucleus},
    {"##$PULPROG= <zg>"},
    {"##$SFO1= ", Value::SFO1},
    {"##$SW= ", Value::SW},
    {"##$SW_h= ", Value::SWh},
    {"##$TD= ", Value::NP},
    {"##$YMAX_a= 0"},
    {"##$YMIN_a= 0"},
    {"##END="},
};

constexpr Line kProcsHead[] = {
    kTitle, kJcamp, kDataType, {"##NPOINTS= 69\t$$ modification sequence number"}, kOrigin, {"##OWNER= nmr"},
};
constexpr std::string_view kProcsDate = "$$ 2011-04-04 17:20:08.484 -0400  ";
constexpr Line kProcsProcess{"$$ process C:BrukerTOPSPINprogmodproc1d.exe"};

// The axis records, in procs only.
constexpr Line kAxisBlock[] = {
    {"##$ABSF1= 0"}, {"##$ABSF2= 0"}, {"##$ABSG= 0"}, {"##$ABSL= 0"}, {"##$ALPHA= 0"}, {"##$AQORDER= 0"},
    {"##$ASSFAC= 0"}, {"##$ASSFACI= 0"}, {"##$ASSFACX= 0"}, {"##$ASSWID= 0"}, {"##$AUNMP= <proc_1d>"},
    {"##$AXLEFT= 0"}, {"##$AXNAME= <>"}, {"##$AXNUC= <", Value::Nucleus}, {"##$AXRIGHT= 0"}, {"##$AXTYPE= 0"},
    {"##$AXUNIT= <>"},
};

// The records that procs and proc share, from AZFE to END.
constexpr Line kProcessingRecords[] = {
    {"##$AZFE= 0.1"}, {"##$AZFW= 0.5"}, {"##$BCFW= 0"}, {"##$BC_mod= 0"}, {"##$BYTORDP= 0"}, {"##$COROFFS= 0"},
    {"##$CY= 15"}, {"##$DATMOD= 0"}, {"##$DC= 0"}, {"##$DFILT= <>"}, {"##$DTYPP= 0"},

    {"##$F1P= 0"}, {"##$F2P= 0"}, {"##$FCOR= 1"},

    {"##$FTSIZE= ", Value::NP}, {"##$FT_mod= 6"}, {"##$GAMMA= 1"}, {"##$GB= 0.1"}, {"##$INTBC= 1"},
    {"##$INTSCL= 1"}, {"##$ISEN= 128"}, {"##$LB= 1"}, {"##$LEV0= 0"}, {"##$LPBIN= 0"}, {"##$MAXI= 5000"},
    {"##$MC2= 0"}, {"##$MEAN= 0"}, {"##$ME_mod= 0"}, {"##$MI= 0"}, {"##$NCOEF= 0"}, {"##$NC_proc= 0"},
    {"##$NLEV= 6"}, {"##$NOISF1= 0"}, {"##$NOISF2= 0"}, {"##$NSP= 1"}, {"##$NTH_PI= 0"}, {"##$NZP= 0"},

    {"##$OFFSET= ", Value::Offset},

    {"##$PC= 4"}, {"##$PHC0= 0"}, {"##$PHC1= 0"}, {"##$PH_mod= 0"}, {"##$PKNL= no"}, {"##$PPARMOD= 0"},
    {"##$PPDIAG= 0"}, {"##$PPIPTYP= 0"}, {"##$PPMPNUM= 100"}, {"##$PPRESOL= 1"}, {"##$PSCAL= 0"},
    {"##$PSIGN= 0"}, {"##$REVERSE= no"},

    {"##$SF= ", Value::BF}, {"##$SI= ", Value::NP},

    {"##$SIGF1= 0"}, {"##$SIGF2= 0"}, {"##$SINO= 16"}, {"##$SIOLD= ", Value::NP}, {"##$SREGLST= <1H.CDCl3>"},
    {"##$SSB= 0"}, {"##$STSI= 0"}, {"##$STSR= 0"},

    {"##$SW_p= ", Value::SWp},

    {"##$SYMM= 0"}, {"##$S_DEV= 0"}, {"##$TDeff= 0"}, {"##$TDoff= 0"}, {"##$TI= <>"}, {"##$TILT= no"},
    {"##$TM1= 0"}, {"##$TM2= 0"}, {"##$TOPLEV= 0"}, {"##$USERP1= <user>"}, {"##$USERP2= <user>"},
    {"##$USERP3= <user>"}, {"##$USERP4= <user>"}, {"##$USERP5= <user>"}, {"##$WDW= 1"},

    {"##$XDIM= 64"}, {"##$YMAX_p= 0"}, {"##$YMIN_p= 0"}, {"##END="},
};

std::string valueText(Value value, const ProcessedTreeInput& in, const AxisTexts& axis)
{
    switch (value) {
    case Value::Fixed: return {};
    case Value::NP: return std::to_string(in.points.size());
    case Value::Nucleus: return in.nucleus + ">";
    case Value::BF: return axis.SF;
    case Value::SFO1: return axis.SFO1;
    case Value::SW: return numberTextF(in.width / in.BF);
    case Value::SWh:
    case Value::SWp: return axis.SW_p;
    case Value::Offset: return axis.OFFSET;
    }
    return {};
}

template <std::size_t N>
void append(std::string& out, const Line (&lines)[N], const ProcessedTreeInput& in, const AxisTexts& axis)
{
    for (const Line& line : lines) {
        out += line.text;
        out += valueText(line.value, in, axis);
        out += kLineEnd;
    }
}

void appendLine(std::string& out, std::string_view a, std::string_view b = {})
{
    out += a;
    out += b;
    out += kLineEnd;
}

// The path line.  A folder's name may hold any byte but "/" and 0: a line
// break in it would end the line, and what follows would read as a record.
// So each control character is written as "?": the C0 ones and DEL, and the
// C1 ones as UTF-8 writes them (U+0085 ends a line for some readers).
void appendPathLine(std::string& out, std::string_view path)
{
    out += "$$ ";
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        const bool c1 = c == 0xC2 && i + 1 < path.size() && static_cast<unsigned char>(path[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(path[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            out += '?';
            if (c1) ++i;
        } else {
            out += path[i];
        }
    }
    out += kLineEnd;
}

// A reader's axis may lie off the calculated one, or off the other reader's,
// by this fraction of a point.
constexpr double kAxisTolerance = 0.01;
// The decimals the axis records have at least, as TopSpin writes them.
constexpr int kFewestDecimals = 6;

// An axis by its first and last point, ppm: the axes are straight lines.
struct Ends {
    double first, last;
};

// Point spacing of the calculated axis, ppm.
double spacingOf(const ProcessedTreeInput& in)
{
    return in.width / in.BF / static_cast<double>(in.points.size());
}

Ends calculatedEnds(const ProcessedTreeInput& in)
{
    return {in.offset, in.offset - static_cast<double>(in.points.size() - 1) * spacingOf(in)};
}

// TopSpin's axis, from procs as the import reads it, in the import's own arithmetic.
Ends procsEnds(const ProcsRecords& r)
{
    const ProcessedSpectrum s = spectrumFrom(r, {});
    if (s.ppm.empty()) return {std::nan(""), std::nan("")};
    return {s.ppm.front(), s.ppm.back()};
}

// The axis of the reader that takes acqus: the carrier (SFO1 - SF) * 1e6 Hz at
// point SI / 2, points SW_h / SI apart, in ppm of SF.
Ends acqusEnds(double SFO1, double SW_h, const ProcsRecords& r)
{
    const double carrier = (SFO1 - r.SF) * 1000000.0;
    auto at = [&](int i) { return (carrier - static_cast<double>(i - r.SI / 2) * (SW_h / r.SI)) / r.SF; };
    return {at(0), at(r.SI - 1)};
}

bool agree(const Ends& a, const Ends& b, double spacing)
{
    const double most = kAxisTolerance * std::fabs(spacing);
    return std::fabs(a.first - b.first) <= most && std::fabs(a.last - b.last) <= most;
}

// An axis in ppm of the reference `MHz` as the absolute frequencies (Hz) that
// Open Spectrum draws on its Hz axis, and TopSpin's axis gives, in the import's
// arithmetic.
Ends hzEnds(const Ends& ppm, double MHz)
{
    const double reference = MHz * 1000000.0;
    return {ppm.first * reference / 1000000.0 + reference, ppm.last * reference / 1000000.0 + reference};
}

// Point spacing of the calculated axis, Hz.
double hzSpacingOf(const ProcessedTreeInput& in)
{
    return in.width / static_cast<double>(in.points.size());
}

// The decimals beyond which a value's fixed-point text only spells out the
// binary digits of its double: seventeen significant digits give any double back.
int mostDecimals(double value)
{
    if (!std::isfinite(value) || value == 0.0) return kFewestDecimals;
    const int integerDigits = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
    return std::clamp(17 - integerDigits, kFewestDecimals, 60);
}

double numberOf(const std::string& text)
{
    return parseNumber(text).value_or(std::numeric_limits<double>::quiet_NaN());
}

// The axis records of procs, each as its text, and as a reader takes them.
struct AxisRecords {
    double values[3];  // OFFSET, SW_p, SF
    int decimals[3] = {kFewestDecimals, kFewestDecimals, kFewestDecimals};
    std::string text[3];
    ProcsRecords read;

    explicit AxisRecords(const ProcessedTreeInput& in) : values{in.offset, in.width, in.BF}
    {
        read.SI = static_cast<int>(in.points.size());
        for (int k = 0; k < 3; ++k) write(k);
    }
    static constexpr double ProcsRecords::*kRecord[3] = {&ProcsRecords::OFFSET, &ProcsRecords::SW_p,
                                                         &ProcsRecords::SF};
    void write(int k)
    {
        text[k] = numberTextF(values[k], decimals[k]);
        read.*kRecord[k] = numberOf(text[k]);
    }
    // How far, in points of the calculated axis, the rounding of each record
    // alone moves TopSpin's axis at its worse end: on the ppm scale, or on
    // the absolute frequencies SF * (1e6 + ppm) Hz (point i at SF * (1e6 +
    // OFFSET) - i * SW_p / SI).
    double cost(int k, const ProcessedTreeInput& in, bool hz) const
    {
        const double span = static_cast<double>(in.points.size() - 1) / in.points.size();
        const double off = std::fabs(read.*kRecord[k] - values[k]);
        double moved;
        if (hz)
            moved = (k == 0 ? off * in.BF : k == 1 ? off * span : off * std::fabs(1000000.0 + in.offset)) /
                    std::fabs(hzSpacingOf(in));
        else
            moved = (k == 0 ? off : k == 1 ? off * span / in.BF : off * span * in.width / (in.BF * in.BF)) /
                    std::fabs(spacingOf(in));
        return std::isnan(moved) ? std::numeric_limits<double>::infinity() : moved;
    }
};

// The refusal of a tree whose files would not describe its own axis even
// with every digit of its numbers: its points lie so far from the reference
// the run was calculated with, for their spacing, that arithmetic cannot
// place them.  A reference nearer the window would.
Status unwritableAxis(const ProcessedTreeInput& in)
{
    return Status::failure("The spectrum is not saved: with the reference frequency of its calculation, " +
                           floatText(in.BF) + " MHz, its axis (" + floatText(in.width) + " Hz over " +
                           std::to_string(in.points.size()) +
                           " points) cannot be written so that its points read back where the plot shows them.");
}

// The refusal of a tree whose procs file the import would refuse: the
// import's own reason names the record and what stands in the way.
Status unreadableTree(std::string importRefusal)
{
    if (!importRefusal.empty())
        importRefusal.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(importRefusal.front())));
    return Status::failure("The spectrum is not saved: " + importRefusal);
}

// The checks of checkProcessedTreeInput, on the texts as they are written.
Status checkTreeTexts(const ProcessedTreeInput& in, const std::string& procs, const std::string& acqus)
{
    if (!(in.BF > 0) || !std::isfinite(in.BF))
        return Status::failure("The spectrum is not saved: the reference frequency of its calculation, " +
                               floatText(in.BF) + " MHz, is not above 0.");
    // The import must take the procs file as written, and lay its points on
    // the calculated ones.
    const Result<ProcsRecords> read = parseProcsText(procs, "of the spectrum");
    if (!read.ok()) return unreadableTree(read.error);
    const Status points = checkProcsPoints(*read.value, "of the spectrum");
    if (!points.ok()) return unreadableTree(points.error);
    const double spacing = spacingOf(in);
    const Ends calculated = calculatedEnds(in);
    const Ends topSpin = procsEnds(*read.value);
    if (!agree(topSpin, calculated, spacing) ||
        !agree(hzEnds(topSpin, read.value->SF), hzEnds(calculated, in.BF), hzSpacingOf(in)))
        return unwritableAxis(in);
    if (acqus.empty()) return Status::success();
    // So must the reader of acqus, with the SF of procs.
    auto number = [&acqus](std::string_view label) {
        const std::optional<std::string_view> token = jcampRecordValue(acqus, label);
        return parseNumber(token.value_or("")).value_or(std::numeric_limits<double>::quiet_NaN());
    };
    const Ends carrier = acqusEnds(number("##$SFO1="), number("##$SW_h="), *read.value);
    if (!agree(carrier, calculated, spacing) || !agree(carrier, topSpin, spacing)) return unwritableAxis(in);
    return Status::success();
}

struct TreeTexts {
    std::string procs, proc;
    std::string acqus;  // empty: the spin has no nucleus, and the tree no acquisition files
};

std::string acqusTextWith(const ProcessedTreeInput& in, const AxisTexts& axis, const std::string& pathText)
{
    std::string out;
    append(out, kAcqusHead, in, axis);
    appendLine(out, kAcqusDate, in.owner);
    appendPathLine(out, pathText);
    append(out, kAcqusBody, in, axis);
    // The last line of the acquisition files has no line end.
    out.resize(out.size() - kLineEnd.size());
    return out;
}

std::string procsTextWith(const ProcessedTreeInput& in, const AxisTexts& axis, const std::string& pathText,
                          bool withAxisBlock)
{
    std::string out;
    append(out, kProcsHead, in, axis);
    appendLine(out, kProcsDate, in.owner);
    appendPathLine(out, pathText);
    appendLine(out, kProcsProcess.text);
    if (withAxisBlock) append(out, kAxisBlock, in, axis);
    append(out, kProcessingRecords, in, axis);
    return out;
}

// The path line: a 500-point tree names proc in both files, a 2000-point
// tree each file itself.
TreeTexts treeTexts(const ProcessedTreeInput& in, const std::string& rootText)
{
    const std::string procsPath = rootText + "/1/pdata/1/procs";
    const std::string procPath = rootText + "/1/pdata/1/proc";
    const bool ownPath = in.points.size() != 500;
    const AxisTexts axis = axisTexts(in);
    TreeTexts t;
    t.procs = procsTextWith(in, axis, ownPath ? procsPath : procPath, !in.nucleus.empty());
    t.proc = procsTextWith(in, axis, procPath, false);
    if (!in.nucleus.empty()) t.acqus = acqusTextWith(in, axis, rootText + "/1/acqus");
    return t;
}

} // namespace

std::string acqusText(const ProcessedTreeInput& in, const std::string& pathText)
{
    return acqusTextWith(in, axisTexts(in), pathText);
}

std::string procsText(const ProcessedTreeInput& in, const std::string& pathText, bool withAxisBlock)
{
    return procsTextWith(in, axisTexts(in), pathText, withAxisBlock);
}

ProcessedTreeInput processedTreeInputFor(std::vector<std::int32_t> points, double offset, const SpectrumRun& run)
{
    ProcessedTreeInput in;
    in.points = std::move(points);
    in.nucleus = exportNucleusFor(run.spin);
    // The reference the shifts were calculated against, whichever source it came from.
    in.BF = run.vI / 1000000.0;
    in.width = run.width;
    in.offset = offset;
    in.owner = ownerIdentifier();
    return in;
}

namespace {

// SFO1: point SI / 2 of TopSpin's axis, in Hz above SF.  As the carrier of
// acqus, against the same SF, it puts both readers' points in the same places
// whatever the decimals of SF left out of the reference.  The fewest
// decimals, six at least, that put the acqus reader's axis on the calculated
// one and on TopSpin's (topSpin, from p); false when none do (the text is
// then the longest).
bool fewestSfo1(const ProcsRecords& p, const Ends& topSpin, const Ends& calculated, double spacing,
                std::string& text)
{
    const double middle = p.OFFSET - (p.SI / 2) * (p.SW_p / p.SF) / p.SI;
    const double frequency = p.SF + p.SF * middle / 1000000.0;
    for (int decimals = kFewestDecimals; decimals <= mostDecimals(frequency); ++decimals) {
        text = numberTextF(frequency, decimals);
        const Ends carrier = acqusEnds(numberOf(text), p.SW_p, p);
        if (agree(carrier, calculated, spacing) && agree(carrier, topSpin, spacing)) return true;
    }
    return false;
}

} // namespace

AxisTexts axisTexts(const ProcessedTreeInput& in)
{
    AxisRecords r(in);
    const Ends calculated = calculatedEnds(in);
    const Ends calculatedHz = hzEnds(calculated, in.BF);
    const double spacing = spacingOf(in);
    const bool withAcqus = !in.nucleus.empty();
    AxisTexts t;
    // One more decimal each time, to the record whose rounding moves the axis
    // most, until TopSpin's axis lies on the calculated one, and close enough
    // for an SFO1 to put the acqus reader's there too (SFO1 - SF loses digits
    // of SFO1); then, so that its absolute frequencies lie on the plotted Hz
    // axis as well (SF weighs 1e6 + OFFSET times), until they do.  Where six
    // serve, the records are as TopSpin writes them.
    for (;;) {
        const Ends topSpin = procsEnds(r.read);
        const bool procsAgree = agree(topSpin, calculated, spacing);
        const bool acqusAgree = fewestSfo1(r.read, topSpin, calculated, spacing, t.SFO1);
        const bool onThePlot = procsAgree && (acqusAgree || !withAcqus);
        if (onThePlot && agree(hzEnds(topSpin, r.read.SF), calculatedHz, hzSpacingOf(in))) break;
        const bool hz = onThePlot;
        int worst = -1;
        for (int k = 0; k < 3; ++k)
            if (r.decimals[k] < mostDecimals(r.values[k]) &&
                (worst < 0 || r.cost(k, in, hz) > r.cost(worst, in, hz)))
                worst = k;
        if (worst < 0) break;  // every digit written: the check refuses the tree
        ++r.decimals[worst];
        r.write(worst);
    }
    t.OFFSET = r.text[0];
    t.SW_p = r.text[1];
    t.SF = r.text[2];
    return t;
}

Status checkProcessedTreeInput(const ProcessedTreeInput& in)
{
    const TreeTexts texts = treeTexts(in, "");
    return checkTreeTexts(in, texts.procs, texts.acqus);
}

Status writeProcessedTree(const fs::path& root, const ProcessedTreeInput& in)
{
    // "tree/" names the folder "tree": its files' paths, and the path lines
    // that name them, take one slash.
    std::string rootText = root.string();
    while (rootText.size() > 1 && rootText.back() == '/') rootText.pop_back();
    const TreeTexts texts = treeTexts(in, rootText);
    Status s = checkTreeTexts(in, texts.procs, texts.acqus);
    if (!s.ok()) return s;
    // Its longest path: beyond the limit its files could be made, through
    // their folders, but never be opened again.
    const std::string procsPath = rootText + "/1/pdata/1/procs";
    s = checkPathLength(procsPath, "The spectrum is not saved: ");
    if (!s.ok()) return s;

    const fs::path one = rootText + "/1";
    const fs::path pdata = rootText + "/1/pdata";
    const fs::path pdata1 = rootText + "/1/pdata/1";

    // What a failure has to take back: the folders made here, innermost first.
    std::vector<fs::path> madeHere;
    auto removeMadeFolders = [&madeHere] {
        std::error_code ignored;
        for (auto dir = madeHere.rbegin(); dir != madeHere.rend(); ++dir) fs::remove(*dir, ignored);
    };
    for (const fs::path& dir : {root, one, pdata, pdata1}) {
        bool made = false;
        s = makeFolder(dir, made, "The spectrum is not saved: ");
        if (!s.ok()) {
            removeMadeFolders();
            return s;
        }
        if (made) madeHere.push_back(dir);
    }

    std::vector<FileToWrite> files = {
        {rootText + "/1/pdata/1/1r", encodeOneR(in.points)},
        {procsPath, texts.procs},
        {rootText + "/1/pdata/1/proc", texts.proc},
    };
    // A spin without a nucleus leaves acquisition files of an earlier tree alone.
    if (!texts.acqus.empty()) {
        files.push_back({rootText + "/1/acqus", texts.acqus});
        files.push_back({rootText + "/1/acqu", texts.acqus});
    }
    s = writeFilesAtomically(files);
    if (!s.ok()) removeMadeFolders();
    return s;
}

std::string ownerIdentifier()
{
    std::string user;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        user = found->pw_name;
    if (user.empty()) user = "user";

    char host[256] = {};
    std::string hostName;
    if (gethostname(host, sizeof host - 1) == 0) hostName = host;
    if (hostName.empty()) hostName = "host";
    return user + "@" + hostName;
}
