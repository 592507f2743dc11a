#include "processed_tree.h"

#include "atomic_write.h"
#include "number_text.h"
#include "processed_data.h"

#include <pwd.h>
#include <unistd.h>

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

Status makeDirectory(const fs::path& dir)
{
    std::error_code ec;
    fs::create_directory(dir, ec);
    std::error_code isDirError;
    if (!fs::is_directory(dir, isDirError))
        return Status::failure("The folder " + dir.string() + " could not be made" +
                               (ec ? ": " + ec.message() + "." : "."));
    return Status::success();
}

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

Status writeProcessedTree(const fs::path& root, const ProcessedTreeInput& in)
{
    const std::string rootText = root.string();
    const fs::path one = rootText + "/1";
    const fs::path pdata = rootText + "/1/pdata";
    const fs::path pdata1 = rootText + "/1/pdata/1";
    const std::string acqusPath = rootText + "/1/acqus";
    const std::string acquPath = rootText + "/1/acqu";
    const std::string oneRPath = rootText + "/1/pdata/1/1r";
    const std::string procsPath = rootText + "/1/pdata/1/procs";
    const std::string procPath = rootText + "/1/pdata/1/proc";

    for (const fs::path& dir : {root, one, pdata, pdata1}) {
        Status made = makeDirectory(dir);
        if (!made.ok()) return made;
    }

    Status s = writeFileAtomically(oneRPath, encodeOneR(in.points));
    if (!s.ok()) return s;

    // The path line: a 500-point tree names proc in both files, a 2000-point
    // tree each file itself.
    const bool ownPath = in.points.size() != 500;
    s = writeFileAtomically(procsPath, procsText(in, ownPath ? procsPath : procPath, !in.nucleus.empty()));
    if (!s.ok()) return s;
    s = writeFileAtomically(procPath, procsText(in, procPath, false));
    if (!s.ok()) return s;

    if (in.nucleus.empty()) return Status::success();
    const std::string acqus = acqusText(in, acqusPath);
    s = writeFileAtomically(acqusPath, acqus);
    if (!s.ok()) return s;
    return writeFileAtomically(acquPath, acqus);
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
