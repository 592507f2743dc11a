#include "processed_tree.h"

#include "atomic_write.h"
#include "number_text.h"
#include "processed_data.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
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

std::string valueText(Value value, const ProcessedTreeInput& in)
{
    switch (value) {
    case Value::Fixed: return {};
    case Value::NP: return std::to_string(in.points.size());
    case Value::Nucleus: return in.nucleus + ">";
    case Value::BF: return numberTextF(in.BF);
    case Value::SFO1: return numberTextF(in.SFO1);
    case Value::SW: return numberTextF(in.width / in.BF);
    case Value::SWh:
    case Value::SWp: return numberTextF(in.width);
    case Value::Offset: return numberTextF(in.offset);
    }
    return {};
}

template <std::size_t N>
void append(std::string& out, const Line (&lines)[N], const ProcessedTreeInput& in)
{
    for (const Line& line : lines) {
        out += line.text;
        out += valueText(line.value, in);
        out += kLineEnd;
    }
}

void appendLine(std::string& out, std::string_view a, std::string_view b = {})
{
    out += a;
    out += b;
    out += kLineEnd;
}

// Makes the folder unless it is one already; `made` learns whether this call made it.
Status makeDirectory(const fs::path& dir, bool& made)
{
    std::error_code ec;
    made = fs::create_directory(dir, ec);
    std::error_code isDirError;
    if (!fs::is_directory(dir, isDirError))
        return Status::failure("The folder " + dir.string() + " could not be made" +
                               (ec ? ": " + ec.message() + "." : "."));
    return Status::success();
}

// A reader's axis may lie off the calculated one by this fraction of a point.
constexpr double kAxisTolerance = 0.01;

} // namespace

std::string acqusText(const ProcessedTreeInput& in, const std::string& pathText)
{
    std::string out;
    append(out, kAcqusHead, in);
    appendLine(out, kAcqusDate, in.owner);
    appendLine(out, "$$ ", pathText);
    append(out, kAcqusBody, in);
    // The last line of the acquisition files has no line end.
    out.resize(out.size() - kLineEnd.size());
    return out;
}

std::string procsText(const ProcessedTreeInput& in, const std::string& pathText, bool withAxisBlock)
{
    std::string out;
    append(out, kProcsHead, in);
    appendLine(out, kProcsDate, in.owner);
    appendLine(out, "$$ ", pathText);
    appendLine(out, kProcsProcess.text);
    if (withAxisBlock) append(out, kAxisBlock, in);
    append(out, kProcessingRecords, in);
    return out;
}

ProcessedTreeInput processedTreeInputFor(std::vector<std::int32_t> points, double offset, const SpectrumRun& run)
{
    ProcessedTreeInput in;
    in.points = std::move(points);
    in.nucleus = exportNucleusFor(run.spin);
    // The reference the shifts were calculated against, whichever source it came from.
    in.BF = run.vI / 1000000.0;
    in.SFO1 = run.middle / 1000000.0;
    in.width = run.width;
    in.offset = offset;
    in.owner = ownerIdentifier();
    return in;
}

Status checkProcessedTreeInput(const ProcessedTreeInput& in)
{
    const std::string refused = "The spectrum is not saved: ";
    if (!(in.BF > 0) || !std::isfinite(in.BF))
        return Status::failure(refused + "the reference frequency of its calculation, " + floatText(in.BF) +
                               " MHz, is not above 0.");
    // The import must take the procs file as written.
    const Result<ProcsRecords> read = parseProcsText(procsText(in, "procs", false), "of the spectrum");
    if (!read.ok()) {
        std::string why = read.error;
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
        return Status::failure(refused + why);
    }
    // And the axis that a reader rebuilds from the six decimals written, point i
    // at OFFSET - i SW_p / (SF SI), must be the calculated one at both ends.
    const double NP = static_cast<double>(in.points.size());
    const double SF = parseNumber(numberTextF(in.BF)).value_or(0.0);
    const double OFFSET = parseNumber(numberTextF(in.offset)).value_or(0.0);
    const double SW_p = parseNumber(numberTextF(in.width)).value_or(0.0);
    const double spacing = in.width / in.BF / NP;
    const double firstOff = std::fabs(OFFSET - in.offset);
    const double lastOff = std::fabs((OFFSET - (NP - 1) * (SW_p / SF) / NP) - (in.offset - (NP - 1) * spacing));
    if (!(std::max(firstOff, lastOff) <= kAxisTolerance * std::fabs(spacing)))
        return Status::failure(refused + "its axis (reference frequency " + floatText(in.BF) +
                               " MHz, spectral width " + floatText(in.width) + " Hz, " +
                               std::to_string(in.points.size()) +
                               " points) cannot be written with the six decimals of the procs file.");
    return Status::success();
}

Status writeProcessedTree(const fs::path& root, const ProcessedTreeInput& in)
{
    Status s = checkProcessedTreeInput(in);
    if (!s.ok()) return s;

    const std::string rootText = root.string();
    const fs::path one = rootText + "/1";
    const fs::path pdata = rootText + "/1/pdata";
    const fs::path pdata1 = rootText + "/1/pdata/1";
    const std::string acqusPath = rootText + "/1/acqus";
    const std::string acquPath = rootText + "/1/acqu";
    const std::string oneRPath = rootText + "/1/pdata/1/1r";
    const std::string procsPath = rootText + "/1/pdata/1/procs";
    const std::string procPath = rootText + "/1/pdata/1/proc";

    // What a failure has to take back: the folders made here, innermost first.
    std::vector<fs::path> madeHere;
    auto removeMadeFolders = [&madeHere] {
        std::error_code ignored;
        for (auto dir = madeHere.rbegin(); dir != madeHere.rend(); ++dir) fs::remove(*dir, ignored);
    };
    for (const fs::path& dir : {root, one, pdata, pdata1}) {
        bool made = false;
        s = makeDirectory(dir, made);
        if (!s.ok()) {
            removeMadeFolders();
            return s;
        }
        if (made) madeHere.push_back(dir);
    }

    // The path line: a 500-point tree names proc in both files, a 2000-point
    // tree each file itself.
    const bool ownPath = in.points.size() != 500;
    std::vector<FileToWrite> files = {
        {oneRPath, encodeOneR(in.points)},
        {procsPath, procsText(in, ownPath ? procsPath : procPath, !in.nucleus.empty())},
        {procPath, procsText(in, procPath, false)},
    };
    // A spin without a nucleus leaves acquisition files of an earlier tree alone.
    if (!in.nucleus.empty()) {
        const std::string acqus = acqusText(in, acqusPath);
        files.push_back({acqusPath, acqus});
        files.push_back({acquPath, acqus});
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
