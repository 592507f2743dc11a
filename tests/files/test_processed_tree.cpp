// The exported processed-data tree, byte for byte.
#include "processed_data.h"
#include "scratch_files.h"
#include "processed_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0, at;
    while ((at = text.find("\r\n", from)) != std::string::npos) {
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    if (from < text.size()) lines.push_back(text.substr(from));
    return lines;
}

std::string joined(const std::vector<std::string>& lines, bool lastLineEnd)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    if (!lastLineEnd) out.resize(out.size() - 2);
    return out;
}

ProcessedTreeInput input(int NP, float spin)
{
    ProcessedTreeInput in;
    // A falling ramp: point 0, the highest frequency, holds the maximum.
    for (int i = 0; i < NP; ++i) in.points.push_back(100000 - 37 * i);
    in.nucleus = exportNucleusFor(spin);
    in.BF = 100;
    in.SFO1 = 100;
    in.width = 400000;
    in.offset = 2000;
    in.owner = "tester@example";
    return in;
}

// The 500-point spin-1 files as the format lays them out, typed out line for line.
std::vector<std::string> expectedAcqus(const std::string& root)
{
    return {"##TITLE= Parameter file, TOPSPIN\t\tVersion 2.1",
            "##JCAMPDX= 5.0",
            "##DATATYPE= Parameter Values",
            "##NPOINTS= 85\t$$ modification sequence number",
            "##ORIGIN= TAMRIS",
            "##OWNER= public",
            "$$ 2009-06-25 15:12:09.109 -0400  tester@example",
            "$$ " + root + "/1/acqus",
            "$$ process C:BrukerTOPSPINprogmodgo.exe",
            "##$AQ_mod= 0",
            "##$BF1= 100.000000",
            "##$INSTRUM= <TAMRIS>",
            "##$NS= 8",
            "##$NUC1= <14N>",
            "##$PULPROG= <zg>",
            "##$SFO1= 100.000000",
            "##$SW= 4000.000000",
            "##$SW_h= 400000.000000",
            "##$TD= 500",
            "##$YMAX_a= 0",
            "##$YMIN_a= 0",
            "##END="};
}

std::vector<std::string> expectedProcs(const std::string& root)
{
    const char* records[] = {
        "ABSF1= 0", "ABSF2= 0", "ABSG= 0", "ABSL= 0", "ALPHA= 0", "AQORDER= 0", "ASSFAC= 0", "ASSFACI= 0",
        "ASSFACX= 0", "ASSWID= 0", "AUNMP= <proc_1d>", "AXLEFT= 0", "AXNAME= <>", "AXNUC= <14N>", "AXRIGHT= 0",
        "AXTYPE= 0", "AXUNIT= <>", "AZFE= 0.1", "AZFW= 0.5", "BCFW= 0", "BC_mod= 0", "BYTORDP= 0", "COROFFS= 0",
        "CY= 15", "DATMOD= 0", "DC= 0", "DFILT= <>", "DTYPP= 0", "F1P= 0", "F2P= 0", "FCOR= 1", "FTSIZE= 500",
        "FT_mod= 6", "GAMMA= 1", "GB= 0.1", "INTBC= 1", "INTSCL= 1", "ISEN= 128", "LB= 1", "LEV0= 0", "LPBIN= 0",
        "MAXI= 5000", "MC2= 0", "MEAN= 0", "ME_mod= 0", "MI= 0", "NCOEF= 0", "NC_proc= 0", "NLEV= 6", "NOISF1= 0",
        "NOISF2= 0", "NSP= 1", "NTH_PI= 0", "NZP= 0", "OFFSET= 2000.000000", "PC= 4", "PHC0= 0", "PHC1= 0",
        "PH_mod= 0", "PKNL= no", "PPARMOD= 0", "PPDIAG= 0", "PPIPTYP= 0", "PPMPNUM= 100", "PPRESOL= 1", "PSCAL= 0",
        "PSIGN= 0", "REVERSE= no", "SF= 100.000000", "SI= 500", "SIGF1= 0", "SIGF2= 0", "SINO= 16", "SIOLD= 500",
        "SREGLST= <1H.CDCl3>", "SSB= 0", "STSI= 0", "STSR= 0", "SW_p= 400000.000000", "SYMM= 0", "S_DEV= 0",
        "TDeff= 0", "TDoff= 0", "TI= <>", "TILT= no", "TM1= 0", "TM2= 0", "TOPLEV= 0", "USERP1= <user>",
        "USERP2= <user>", "USERP3= <user>", "USERP4= <user>", "USERP5= <user>", "WDW= 1", "XDIM= 64", "YMAX_p= 0",
        "YMIN_p= 0"};
    std::vector<std::string> lines = {"##TITLE= Parameter file, TOPSPIN\t\tVersion 2.1",
                                      "##JCAMPDX= 5.0",
                                      "##DATATYPE= Parameter Values",
                                      "##NPOINTS= 69\t$$ modification sequence number",
                                      "##ORIGIN= TAMRIS",
                                      "##OWNER= nmr",
                                      "$$ 2011-04-04 17:20:08.484 -0400  tester@example",
                                      "$$ " + root + "/1/pdata/1/proc",
                                      "$$ process C:BrukerTOPSPINprogmodproc1d.exe"};
    for (const char* r : records) lines.push_back(std::string("##$") + r);
    lines.push_back("##END=");
    return lines;
}

} // namespace

TEST(ProcessedTree, FiveHundredPointTreeHasTheExactBytes)
{
    const ScratchDir scratch("tamris-tree");
    const std::string root = (scratch.path() / "spin1").string();
    const ProcessedTreeInput in = input(500, 1.0f);
    ASSERT_TRUE(writeProcessedTree(root, in).ok());

    const std::string acqus = contents(root + "/1/acqus");
    EXPECT_EQ(acqus, joined(expectedAcqus(root), false)); // no line end after "##END="
    EXPECT_EQ(contents(root + "/1/acqu"), acqus);

    const std::vector<std::string> procs = expectedProcs(root);
    ASSERT_EQ(procs.size(), 107u);
    EXPECT_EQ(contents(root + "/1/pdata/1/procs"), joined(procs, true));
    // proc: the same without the 17 axis records.
    std::vector<std::string> proc = procs;
    proc.erase(proc.begin() + 9, proc.begin() + 26);
    ASSERT_EQ(proc[9], "##$AZFE= 0.1");
    EXPECT_EQ(contents(root + "/1/pdata/1/proc"), joined(proc, true));

    const std::string oneR = contents(root + "/1/pdata/1/1r");
    ASSERT_EQ(oneR.size(), 2000u);
    EXPECT_EQ(oneR.substr(0, 8), std::string("\xa0\x86\x01\x00\x7b\x86\x01\x00", 8)); // 100000, 99963
    EXPECT_EQ(std::distance(fs::directory_iterator(root + "/1/pdata/1"), fs::directory_iterator()), 3);
}

TEST(ProcessedTree, PointCountAndSpinChangeOnlyTheirLines)
{
    struct Case {
        int NP;
        float spin;
        const char* nucleus;
    };
    const Case cases[] = {{2000, 1.5f, "81Br"}, {2000, 2.0f, nullptr}, {500, 2.0f, nullptr}, {500, 4.5f, "115In"}};
    const ScratchDir scratch("tamris-tree-variants");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.NP) + " points, spin " + std::to_string(c.spin));
        const std::string root = (scratch.path() / ("tree" + std::to_string(n++))).string();
        ProcessedTreeInput in = input(c.NP, c.spin);
        EXPECT_EQ(in.nucleus, c.nucleus ? c.nucleus : "");
        ASSERT_TRUE(writeProcessedTree(root, in).ok());
        const std::string procsFile = root + "/1/pdata/1/procs", procFile = root + "/1/pdata/1/proc";
        const std::string np = std::to_string(c.NP);

        std::vector<std::string> procs = linesOf(contents(procsFile));
        const std::vector<std::string> proc = linesOf(contents(procFile));
        ASSERT_EQ(procs.size(), c.nucleus ? 107u : 90u);
        ASSERT_EQ(proc.size(), 90u);
        for (const std::string& f : {procsFile, procFile}) {
            const std::string text = contents(f);
            EXPECT_EQ(text.substr(text.size() - 8), "##END=\r\n");
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
            for (const std::string key : {"FTSIZE", "SI", "SIOLD"})
                EXPECT_NE(text.find("\r\n##$" + key + "= " + np + "\r\n"), std::string::npos) << key;
        }
        EXPECT_EQ(procs[7], "$$ " + (c.NP == 500 ? procFile : procsFile));
        EXPECT_EQ(proc[7], "$$ " + procFile);
        if (c.nucleus) {
            EXPECT_EQ(procs[22], std::string("##$AXNUC= <") + c.nucleus + ">");
            procs.erase(procs.begin() + 9, procs.begin() + 26);
        }
        procs[7] = proc[7];
        EXPECT_EQ(procs, proc);

        EXPECT_EQ(fs::exists(root + "/1/acqus"), c.nucleus != nullptr);
        EXPECT_EQ(fs::exists(root + "/1/acqu"), c.nucleus != nullptr);
        if (c.nucleus) {
            const std::string acqus = contents(root + "/1/acqus");
            EXPECT_EQ(contents(root + "/1/acqu"), acqus);
            const std::vector<std::string> lines = linesOf(acqus);
            ASSERT_EQ(lines.size(), 22u);
            EXPECT_EQ(lines[13], std::string("##$NUC1= <") + c.nucleus + ">");
            EXPECT_EQ(lines[18], "##$TD= " + np);
            EXPECT_EQ(acqus.substr(acqus.size() - 8), "\r\n##END=");
        }

        const std::string oneR = contents(root + "/1/pdata/1/1r");
        ASSERT_EQ(oneR.size(), 4u * c.NP);
        std::int32_t first, last;
        std::memcpy(&first, oneR.data(), 4);
        std::memcpy(&last, oneR.data() + oneR.size() - 4, 4);
        EXPECT_EQ(first, 100000);
        EXPECT_EQ(last, 100000 - 37 * (c.NP - 1));
    }
}

TEST(ProcessedTree, WrittenTreeReadsBackOnTheSameAxisUnderALongNonAsciiPath)
{
    const ScratchDir scratch("tamris-tree-long");
    fs::path parent = scratch.path() / std::string(120, 'a') / ("Spektren für Kühl " + std::string(100, 'b'));
    fs::create_directories(parent);
    const fs::path root = parent / "Probe µ 27Al";
    ASSERT_GT(root.string().size(), 260u);
    ProcessedTreeInput in = input(2000, 3.5f);
    in.offset = 1234.5;
    ASSERT_TRUE(writeProcessedTree(root, in).ok());
    EXPECT_NE(contents(root / "1" / "acqus").find("$$ " + root.string() + "/1/acqus\r\n"), std::string::npos);

    const Result<ProcessedSpectrum> back = readProcessedSpectrum(root / "1" / "pdata" / "1" / "1r");
    ASSERT_TRUE(back.ok()) << back.error;
    ASSERT_EQ(back.value->ppm.size(), 2000u);
    // Point i at OFFSET - i * SW_p / SF / SI: 2 ppm apart, point 0 at OFFSET.
    for (int i : {0, 1, 999, 1999}) {
        EXPECT_NEAR(back.value->ppm[i], 1234.5 - 2.0 * i, 1e-9) << i;
        EXPECT_EQ(back.value->values[i], in.points[i]) << i;
    }
    EXPECT_EQ(back.value->vII, 100e6);
}

TEST(ProcessedTree, RewritesKeepForeignFilesAndFailuresNameTheirPath)
{
    const ScratchDir scratch("tamris-tree-rewrite");
    const fs::path root = scratch.path() / "tree";
    ASSERT_TRUE(writeProcessedTree(root, input(500, 1.0f)).ok());
    const std::string acqus = contents(root / "1" / "acqus");
    // Another export into the same tree with a spin that has no nucleus leaves
    // the acquisition files of the first.
    ProcessedTreeInput second = input(500, 2.0f);
    second.points.assign(500, 7);
    ASSERT_TRUE(writeProcessedTree(root, second).ok());
    EXPECT_EQ(contents(root / "1" / "acqus"), acqus);
    EXPECT_EQ(contents(root / "1" / "pdata" / "1" / "1r").substr(0, 4), std::string("\x07\0\0\0", 4));

    // A root whose parent is missing, and a tree where a file stands in the
    // way of a folder: a message with the path, and nothing written.
    const fs::path orphan = scratch.path() / "missing" / "tree";
    Status s = writeProcessedTree(orphan, input(500, 1.0f));
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.error.find(orphan.string()), std::string::npos) << s.error;
    EXPECT_FALSE(fs::exists(scratch.path() / "missing"));

    const fs::path blocked = scratch.path() / "blocked";
    fs::create_directories(blocked / "1");
    std::ofstream(blocked / "1" / "pdata") << "in the way";
    s = writeProcessedTree(blocked, input(500, 1.0f));
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.error.find((blocked / "1" / "pdata").string()), std::string::npos) << s.error;
    EXPECT_FALSE(fs::exists(blocked / "1" / "acqus"));
}

TEST(ProcessedTree, AnExportThatFailsMidwayLeavesTheEarlierTreeAndNoTrace)
{
    const ScratchDir scratch("tamris-tree-full");
    // A long root makes procs, which names its path, larger than the 2000
    // bytes of a 500-point 1r.
    const fs::path parent = scratch.path() / std::string(250, 'a') / std::string(250, 'b');
    fs::create_directories(parent);
    const fs::path root = parent / "tree";
    ASSERT_TRUE(writeProcessedTree(root, input(2000, 1.0f)).ok());
    const auto earlier = treeContents(scratch.path());
    const std::size_t procsSize = procsText(input(500, 1.0f), (root / "1/pdata/1/proc").string(), true).size();
    ASSERT_GT(procsSize, 2100u);
    {
        // The 500-point 1r fits, its procs does not: the files staged so far
        // must not replace the 2000-point tree.
        const FileSizeLimit limit(2100);
        const Status s = writeProcessedTree(root, input(500, 1.0f));
        EXPECT_FALSE(s.ok());
        EXPECT_NE(s.error.find((root / "1" / "pdata" / "1" / "procs").string()), std::string::npos) << s.error;
        // Into a new folder: nothing of it stays.
        EXPECT_FALSE(writeProcessedTree(parent / "new", input(500, 1.0f)).ok());
    }
    EXPECT_EQ(treeContents(scratch.path()), earlier);
}

TEST(ProcessedTree, ARootWhosePathsJustFitIsWritten)
{
    // The longest path of the tree, .../1/pdata/1/procs, one byte short of the limit.
    const ScratchDir scratch("tamris-tree-limit");
    fs::path parent = scratch.path();
    const std::size_t rootLength = 4095 - std::string("/1/pdata/1/procs").size();
    while (parent.string().size() + 1 + 200 + 1 + 10 < rootLength) {
        parent /= std::string(200, 'p');
        ASSERT_TRUE(fs::create_directory(parent));
    }
    const fs::path root = parent / std::string(rootLength - parent.string().size() - 1, 'r');
    ASSERT_EQ(root.string().size(), rootLength);
    const Status s = writeProcessedTree(root, input(500, 1.0f));
    ASSERT_TRUE(s.ok()) << s.error;
    const Result<ProcessedSpectrum> back = readProcessedSpectrum(root / "1" / "pdata" / "1" / "1r");
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.value->ppm.size(), 500u);
}

TEST(ProcessedTree, ValuesNoReaderWouldPlaceRightAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        double BF, offset;
        const char* message;  // empty: written
    };
    const Case cases[] = {
        {"negative reference", -100, 2000, "the reference frequency of its calculation, -100 MHz, is not above 0"},
        {"reference printed as 0", 1e-40, 2000, "SF = 0: the spectrometer frequency must be above 0"},
        {"reference without enough decimals", 1.4e-6, 2000, "cannot be written with the six decimals"},
        {"offset beyond single precision", 100, 1e39, "OFFSET"},
        {"offset not a number", 100, std::nan(""), "OFFSET"},
        {"a low but exact reference", 0.5, 2000, ""},
    };
    const ScratchDir scratch("tamris-tree-refused");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessedTreeInput in = input(500, 1.0f);
        in.BF = c.BF;
        in.offset = c.offset;
        const Status checked = checkProcessedTreeInput(in);
        const Status written = writeProcessedTree(scratch.path() / "tree", in);
        EXPECT_EQ(checked.error, written.error);
        if (!*c.message) {
            EXPECT_TRUE(written.ok()) << written.error;
            fs::remove_all(scratch.path() / "tree");
            continue;
        }
        EXPECT_EQ(written.error.rfind("The spectrum is not saved: ", 0), 0u) << written.error;
        EXPECT_NE(written.error.find(c.message), std::string::npos) << written.error;
        EXPECT_FALSE(fs::exists(scratch.path() / "tree"));
    }
}
