// The exported processed-data tree, byte for byte.
#include "processed_tree.h"
#include "message_path.h"
#include "processed_data.h"
#include "scratch_files.h"
#include "tree_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Splits at CR LF pairs, so a lone CR or LF stays inside its line instead of starting a new one.
// Text after the last CR LF is kept as a final line, while a text that ends in CR LF gets no empty
// line after it. That is why "##END=" counts as one line both in acqus, which has no final line
// end, and in procs, which has one.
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

// The inverse of linesOf for building expected file contents. Each line gets a CR LF, and with
// lastLineEnd false the final two bytes are cut off again. In that case the list must hold at
// least one line, because out.size() - 2 would wrap around on an empty string.
std::string joined(const std::vector<std::string>& lines, bool lastLineEnd)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    if (!lastLineEnd) out.resize(out.size() - 2);
    return out;
}

// The 500-point spin-1 files as the format lays them out, typed out line for line.
std::vector<std::string> expectedAcqus(const std::string& root)
{
    // The tests address these 22 lines by position, so an inserted or removed line shifts their
    // indexes: the path line is 7, NUC1 is 13 and TD is 18. SW is the width in ppm and SW_h the
    // same width in Hz: 400000 Hz / 100 MHz = 4000 ppm.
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
    // The path line ends in proc although these are the lines of procs: with 500 points procs
    // names proc, while with 2000 points it names itself. The tests on point counts and on folder
    // names check the same distinction.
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

// Compares the complete text files with the typed-out lines, so a changed space, tab or line end
// is enough to fail. The root goes into the expected text because acqus, procs and proc each carry
// their own location in a comment line.
TEST(ProcessedTree, FiveHundredPointTreeHasTheExactBytes)
{
    const ScratchDir scratch("tamris-tree");
    const std::string root = (scratch.path() / "spin1").string();
    const ProcessedTreeInput in = rampTree(500, 1.0f);
    ASSERT_TRUE(writeProcessedTree(root, in).ok());

    const std::string acqus = contents(root + "/1/acqus");
    EXPECT_EQ(acqus, joined(expectedAcqus(root), false)); // no line end after "##END="
    EXPECT_EQ(contents(root + "/1/acqu"), acqus);

    const std::vector<std::string> procs = expectedProcs(root);
    // Nine header lines, 97 records and "##END=" make 107. The assertion checks the typed-out list
    // itself before the range erase below relies on its positions.
    ASSERT_EQ(procs.size(), 107u);
    EXPECT_EQ(contents(root + "/1/pdata/1/procs"), joined(procs, true));
    // proc: the same without the 17 axis records.
    std::vector<std::string> proc = procs;
    proc.erase(proc.begin() + 9, proc.begin() + 26);
    ASSERT_EQ(proc[9], "##$AZFE= 0.1");
    EXPECT_EQ(contents(root + "/1/pdata/1/proc"), joined(proc, true));

    const std::string oneR = contents(root + "/1/pdata/1/1r");
    // 500 points of four bytes each, least significant byte first: 100000 is 0x000186A0 and is
    // stored as a0 86 01 00. The explicit length 8 is needed because the literal holds zero bytes,
    // at which a plain C string would end.
    ASSERT_EQ(oneR.size(), 2000u);
    EXPECT_EQ(oneR.substr(0, 8), std::string("\xa0\x86\x01\x00\x7b\x86\x01\x00", 8)); // 100000, 99963
    // Counts the folder's entries, 1r, proc and procs, so a temporary file left behind by the
    // writer would be noticed.
    EXPECT_EQ(std::distance(fs::directory_iterator(root + "/1/pdata/1"), fs::directory_iterator()), 3);
}

// Varies point count and spin separately. A spin without a nucleus, 2.0 here, removes the 17 axis
// records from procs (107 - 17 = 90 lines) and leaves out acqus and acqu, while proc has 90 lines
// in each case.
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
        ProcessedTreeInput in = rampTree(c.NP, c.spin);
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
            // linesOf would hide a stray LF inside a line, so the two characters are counted in
            // the raw text; unequal counts mean a line end that is not a CR LF pair.
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
            // The search includes the line ends on both sides, so the whole record has to match: a
            // value of 5000 does not pass for 500.
            for (const std::string key : {"FTSIZE", "SI", "SIOLD"})
                EXPECT_NE(text.find("\r\n##$" + key + "= " + np + "\r\n"), std::string::npos) << key;
        }
        EXPECT_EQ(procs[7], "$$ " + (c.NP == 500 ? procFile : procsFile));
        EXPECT_EQ(proc[7], "$$ " + procFile);
        if (c.nucleus) {
            EXPECT_EQ(procs[22], std::string("##$AXNUC= <") + c.nucleus + ">");
            // Taking the axis records out brings procs to the same 90 lines as proc, so the two
            // can be compared whole. Without a nucleus they are already absent, and erasing here
            // would remove other records.
            procs.erase(procs.begin() + 9, procs.begin() + 26);
        }
        // The path line has just been checked for both files and may rightly differ, as it does
        // with 2000 points. Making it equal lets the next comparison cover the remaining lines at
        // once.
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
        // The ramp falls by 37 per point, so the last of 500 values is 100000 - 37 * 499 = 81537
        // and the last of 2000 is 26037. Together with the size check this shows that no point is
        // lost at the end.
        EXPECT_EQ(last, 100000 - 37 * (c.NP - 1));
    }
}

TEST(ProcessedTree, WrittenTreeReadsBackOnTheSameAxisUnderALongNonAsciiPath)
{
    const ScratchDir scratch("tamris-tree-long");
    fs::path parent = scratch.path() / std::string(120, 'a') / ("Spektren für Kühl " + std::string(100, 'b'));
    // The writer does not create missing parents of the root, so the test has to make them; the
    // root itself is left for the writer to create.
    fs::create_directories(parent);
    const fs::path root = parent / "Probe µ 27Al";
    // Guards the premise of the test: if the scratch folder or the names became shorter, the path
    // would no longer be a long one and the test would pass without proving anything.
    ASSERT_GT(root.string().size(), 260u);
    ProcessedTreeInput in = rampTree(2000, 3.5f);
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
    // The reader gives the reference in Hz, while the file holds SF in MHz: 100.000000 MHz comes
    // back as 100e6.
    EXPECT_EQ(back.value->vII, 100e6);
}

TEST(ProcessedTree, RewritesKeepForeignFilesAndFailuresNameTheirPath)
{
    const ScratchDir scratch("tamris-tree-rewrite");
    const fs::path root = scratch.path() / "tree";
    ASSERT_TRUE(writeProcessedTree(root, rampTree(500, 1.0f)).ok());
    const std::string acqus = contents(root / "1" / "acqus");
    // Another export into the same tree with a spin that has no nucleus leaves
    // the acquisition files of the first.
    ProcessedTreeInput second = rampTree(500, 2.0f);
    second.points.assign(500, 7);
    ASSERT_TRUE(writeProcessedTree(root, second).ok());
    EXPECT_EQ(contents(root / "1" / "acqus"), acqus);
    EXPECT_EQ(contents(root / "1" / "pdata" / "1" / "1r").substr(0, 4), std::string("\x07\0\0\0", 4));

    // A new root named with a trailing "/" is that folder.
    const fs::path slashed = scratch.path().string() + "/slashed/";
    const Status made = writeProcessedTree(slashed, rampTree(500, 1.0f));
    ASSERT_TRUE(made.ok()) << made.error;
    EXPECT_TRUE(readProcessedSpectrum(scratch.path() / "slashed" / "1" / "pdata" / "1" / "1r").ok());
    EXPECT_EQ(contents(scratch.path() / "slashed" / "1" / "pdata" / "1" / "procs").find("//"), std::string::npos);

    // A root whose parent is missing, and a tree where a file stands in the
    // way of a folder: a message with the path, and nothing written.
    const fs::path orphan = scratch.path() / "missing" / "tree";
    Status s = writeProcessedTree(orphan, rampTree(500, 1.0f));
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.error.find(orphan.string()), std::string::npos) << s.error;
    EXPECT_FALSE(fs::exists(scratch.path() / "missing"));

    const fs::path blocked = scratch.path() / "blocked";
    fs::create_directories(blocked / "1");
    std::ofstream(blocked / "1" / "pdata") << "in the way";
    s = writeProcessedTree(blocked, rampTree(500, 1.0f));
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
    ASSERT_TRUE(writeProcessedTree(root, rampTree(2000, 1.0f)).ok());
    // A folder the user made for the export, empty: it is the user's, not the export's.
    const fs::path chosen = parent / "chosen";
    fs::create_directory(chosen);
    const auto earlier = treeContents(scratch.path());
    const std::size_t procsSize = procsText(rampTree(500, 1.0f), (root / "1/pdata/1/proc").string(), true).size();
    ASSERT_GT(procsSize, 2100u);
    {
        // The 500-point 1r fits, its procs does not: the files staged so far
        // must not replace the 2000-point tree.
        const FileSizeLimit limit(2100);
        const Status s = writeProcessedTree(root, rampTree(500, 1.0f));
        EXPECT_FALSE(s.ok());
        EXPECT_NE(s.error.find(pathForMessage(root / "1" / "pdata" / "1" / "procs")), std::string::npos) << s.error;
        // Into a new folder: nothing of it stays.  Into the empty one: it stays, empty.
        EXPECT_FALSE(writeProcessedTree(parent / "new", rampTree(500, 1.0f)).ok());
        const Status intoChosen = writeProcessedTree(chosen, rampTree(500, 1.0f));
        EXPECT_NE(intoChosen.error.find(pathForMessage(chosen / "1" / "pdata" / "1" / "procs")), std::string::npos)
            << intoChosen.error;
    }
    EXPECT_EQ(treeContents(scratch.path()), earlier);
}

TEST(ProcessedTree, ARootWhosePathsJustFitIsWrittenOneByteMoreIsRefusedBeforeAnythingIsMade)
{
    // The longest path of the tree, .../1/pdata/1/procs, at the limit: 4095
    // bytes.  One byte more and its folders could still be made, its files
    // never opened again; so nothing of it is made.
    const ScratchDir scratch("tamris-tree-limit");
    const std::size_t rootLength = 4095 - std::string("/1/pdata/1/procs").size();
    const fs::path root = pathOfLength(scratch.path(), rootLength);
    ASSERT_EQ(root.string().size(), rootLength);
    const Status s = writeProcessedTree(root, rampTree(500, 1.0f));
    ASSERT_TRUE(s.ok()) << s.error;
    const Result<ProcessedSpectrum> back = readProcessedSpectrum(root / "1" / "pdata" / "1" / "1r");
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.value->ppm.size(), 500u);

    for (const std::size_t extra : {std::size_t{1}, std::size_t{4084} - rootLength}) {
        const fs::path longer = root.string() + std::string(extra, 'x');
        SCOPED_TRACE(longer.string().size());
        const std::string procs = longer.string() + "/1/pdata/1/procs";
        const Status refused = writeProcessedTree(longer, rampTree(500, 1.0f));
        EXPECT_EQ(refused.error, "The spectrum is not saved: the path " + pathForMessage(procs) + " would be " +
                                     std::to_string(procs.size()) +
                                     " bytes long, more than the 4095 bytes a path may have.");
        EXPECT_FALSE(fs::exists(longer));
    }
}

TEST(ProcessedTree, APathNeverBecomesARecord)
{
    // A folder's name may hold a line break: on the path line it would start
    // a record of its own, read before the real one.
    const struct {
        std::string name, written;
    } cases[] = {
        {"run\n##$OFFSET= 5000\nx", "run?##$OFFSET= 5000?x"},
        {"run\r\n##$SI= 1\r\n", "run??##$SI= 1??"},
        {"tab\tdel\x7f esc\x1b", "tab?del? esc?"},
        // The separators that some readers (Python's splitlines) take for line ends.
        {"fs\x1cgs\x1drs\x1eus\x1f", "fs?gs?rs?us?"},
        {"next line\xc2\x85##$SF= 1", "next line?##$SF= 1"},
        {"Spektren f\xc3\xbcr K\xc3\xbchl \xc2\xb5", "Spektren f\xc3\xbcr K\xc3\xbchl \xc2\xb5"},
    };
    const ScratchDir scratch("tamris-tree-names");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        for (const int NP : {500, 2000}) {
            const fs::path root = scratch.path() / c.name;
            ProcessedTreeInput in = rampTree(NP, 1.0f);
            in.offset = 1234.5;
            ASSERT_TRUE(writeProcessedTree(root, in).ok());
            const std::string written = (scratch.path() / c.written).string();
            const std::vector<std::string> procs = linesOf(contents(root / "1/pdata/1/procs"));
            const std::vector<std::string> acqus = linesOf(contents(root / "1/acqus"));
            ASSERT_EQ(procs.size(), 107u);
            ASSERT_EQ(acqus.size(), 22u);
            EXPECT_EQ(procs[7], "$$ " + written + (NP == 500 ? "/1/pdata/1/proc" : "/1/pdata/1/procs"));
            EXPECT_EQ(linesOf(contents(root / "1/pdata/1/proc"))[7], "$$ " + written + "/1/pdata/1/proc");
            EXPECT_EQ(acqus[7], "$$ " + written + "/1/acqus");
            for (const fs::path file : {"1/pdata/1/procs", "1/pdata/1/proc", "1/acqus"}) {
                const std::string text = contents(root / file);
                EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
            }
            const Result<ProcessedSpectrum> back = readProcessedSpectrum(root / "1/pdata/1/1r");
            ASSERT_TRUE(back.ok()) << back.error;
            EXPECT_EQ(back.value->records.SI, NP);
            EXPECT_EQ(back.value->ppm[0], 1234.5);
            EXPECT_EQ(back.value->records.SF, 100.0);
            fs::remove_all(root);
        }
    }
}

namespace {

// The records of a JCAMP-DX text as a reader of its own takes them: lines
// end in CR LF, a record line is "##$KEY= value", the value a plain number.
std::map<std::string, double> numbersOf(const std::string& text)
{
    std::map<std::string, double> records;
    for (const std::string& line : linesOf(text)) {
        const std::size_t equals = line.find("= ");
        if (line.compare(0, 3, "##$") != 0 || equals == std::string::npos) continue;
        double value;
        const char* from = line.data() + equals + 2;
        // from_chars does not depend on the locale. A value that does not start with a number,
        // such as <14N> or no, is skipped, so looking it up later with at() throws. emplace keeps
        // the first of two equal keys, as a reader that stops at the first match would.
        if (std::from_chars(from, line.data() + line.size(), value).ec == std::errc())
            records.emplace(line.substr(3, equals - 3), value);
    }
    return records;
}

// Rounds to a fixed number of decimals, so the axis test can try SFO1 with one digit fewer than
// the file holds.
std::string decimalsText(double value, int decimals)
{
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                             decimals).ptr);
}

} // namespace

TEST(ProcessedTree, BothReadersPutEveryPointWhereTheRunPutsIt)
{
    // TopSpin reads procs: point i at OFFSET - i SW_p / (SF SI) ppm.  The
    // other reader takes acqus: the carrier (SFO1 - SF) 1e6 Hz at point SI/2,
    // points SW_h / SI Hz apart, in ppm of SF.  Both must lie within 1/100 of
    // a point of the run's axis: point i at the centre of bin NP - i.
    const struct {
        const char* what;
        int NP;
        double vI, middle, width;  // Hz
        const char* SFO1;          // as written; nullptr: only the axes are checked
    } cases[] = {
        {"default form", 500, 100e6, 100e6, 400000, "100.000400"},
        {"1 Hz points, centre off the reference", 2000, 100e6, 100.0001e6, 2000, "100.0001005"},
        {"a reference that six decimals round by 0.4 Hz, 20 MHz below the centre", 2000, 79500000.4, 99.201e6,
         2000, nullptr},
        {"half-Hz steps of a low Larmor frequency", 500, 7999999.5, 8000100.5, 500, nullptr},
        {"first overtone, 1e6 ppm from the reference", 2000, 100e6, 200.0002e6, 2000, nullptr},
        {"5 kHz window", 500, 100e6, 99.999e6, 5000, nullptr},
        // Narrow windows, whose OFFSET six decimals round by more than 1/100
        // of a point; reference and centre in Hz as a run holds them, from
        // the fields' floats (MHz).
        {"10 Hz over 500 points at 500.1234 MHz", 500, 500.1234f * 1e6, 500.1234f * 1e6f, 10, nullptr},
        {"30 Hz over 2000 points at 500.1234 MHz", 2000, 500.1234f * 1e6, 500.1234f * 1e6f, 30, nullptr},
        {"41 Hz over 2000 points at 787.96 MHz", 2000, 787.96f * 1e6, 787.96f * 1e6f, 41, nullptr},
        {"0.5 Hz over 2000 points, 3 kHz off a reference of 0.3 MHz", 2000, 0.3e6, 0.303e6, 0.5, nullptr},
        // TopSpin's axis 0.0099 of a point off in seven decimals: SFO1 - SF
        // loses too many of SFO1's digits to follow it, so procs takes one more.
        {"0.014 Hz over 2000 points at 16.787 MHz", 2000, 16.7871418f * 1e6, 16.7871418f * 1e6f, 0.0142351734f,
         nullptr},
        {"43.5 Hz over 2000 points at 840.1854 MHz", 2000, 840.1854f * 1e6, 840.1854f * 1e6f, 43.5, nullptr},
        // TopSpin's axis lies on the run's with OFFSET in eight decimals, but
        // SFO1, near 1680 MHz, cannot follow it until OFFSET has nine.
        {"0.39 Hz over 2000 points at the first overtone of 840.1854 MHz", 2000, 840.1854f * 1e6f,
         (2 * 840.1854f) * 1e6f, 0.39, nullptr},
        // References that six decimals of SF move by up to 0.5 Hz: the
        // absolute frequencies SF * (1e6 + ppm) Hz would lie hundreds of
        // points beside the plotted Hz axis.
        {"2.5 Hz over 2000 points at 6.0968005 MHz", 2000, 6.0968005f * 1e6f, 6.0968005f * 1e6f, 2.5, nullptr},
        {"20 Hz over 2000 points against a typed 430.1234567 MHz", 2000, static_cast<float>(430.1234567) * 1e6,
         500.1234f * 1e6f, 20, nullptr},
        {"a first overtone of 500.1234 MHz over 30 Hz", 2000, 500.1234f * 1e6f, 2 * (500.1234f * 1e6f), 30, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double bin = c.width / c.NP;
        // The ppm of the highest bin's centre, as the plot's axis holds it.
        const double top = (c.middle - c.width / 2 + (c.NP + 0.5) * bin - c.vI) / (c.vI / 1e6);
        ProcessedTreeInput in = processedTreeInputFor(std::vector<std::int32_t>(c.NP, 1), top,
                                                      SpectrumRun{c.vI, c.middle, c.width, 1.0f});
        in.owner = "tester@example";
        const ScratchDir scratch("tamris-tree-axes");
        ASSERT_TRUE(writeProcessedTree(scratch.path() / "t", in).ok());
        const std::map<std::string, double> p = numbersOf(contents(scratch.path() / "t/1/pdata/1/procs"));
        const std::string acqusText = contents(scratch.path() / "t/1/acqus");
        const std::map<std::string, double> a = numbersOf(acqusText);
        const double SI = p.at("SI"), SF = p.at("SF");

        const std::size_t at = acqusText.find("##$SFO1= ");
        ASSERT_NE(at, std::string::npos);
        const std::string sfo1 = acqusText.substr(at + 9, acqusText.find('\r', at) - at - 9);
        if (c.SFO1) {
            EXPECT_EQ(sfo1, c.SFO1);
        }
        const int decimals = static_cast<int>(sfo1.size() - sfo1.find('.') - 1);
        EXPECT_GE(decimals, 6);

        auto procsAxis = [&](int i) { return p.at("OFFSET") - i * p.at("SW_p") / (SF * SI); };
        auto acqusAxis = [&](double SFO1, int i) {
            return ((SFO1 - SF) * 1e6 - (i - SI / 2) * a.at("SW_h") / SI) / SF;
        };
        // Off the run's axis, in points, at the worst point.
        auto worst = [&](auto axis) {
            double most = 0;
            for (int i = 0; i < c.NP; ++i) {
                const double run = (c.middle - c.width / 2 + (c.NP - i + 0.5) * bin - c.vI) / (c.vI / 1e6);
                most = std::max(most, std::fabs(axis(i) - run) / (bin / (c.vI / 1e6)));
            }
            return most;
        };
        // Off the run's Hz axis, in points, at the worst point: the axis's
        // ppm of `sf` (MHz) as the frequencies Open Spectrum draws.
        auto worstHz = [&](auto axis, double sf) {
            double most = 0;
            for (int i = 0; i < c.NP; ++i) {
                const double run = c.middle - c.width / 2 + (c.NP - i + 0.5) * bin;
                most = std::max(most, std::fabs(axis(i) * sf + sf * 1e6 - run) / bin);
            }
            return most;
        };
        EXPECT_LE(worst(procsAxis), 0.01);
        EXPECT_LE(worstHz(procsAxis, SF), 0.01);
        EXPECT_LE(worst([&](int i) { return acqusAxis(a.at("SFO1"), i); }), 0.01);
        // The digits are the fewest that do it.
        if (decimals > 6) {
            const double shorter = std::stod(decimalsText(a.at("SFO1"), decimals - 1));
            EXPECT_GT(worst([&](int i) { return acqusAxis(shorter, i); }), 0.01) << sfo1;
        }
        EXPECT_EQ(a.at("SW_h"), p.at("SW_p"));
        EXPECT_EQ(a.at("BF1"), SF);

        // Each axis record of procs has six decimals, or the fewest that put
        // TopSpin's axis on the run's, in ppm and in Hz: one fewer would move
        // it too far.
        const std::string procs = contents(scratch.path() / "t/1/pdata/1/procs");
        for (const std::string key : {"OFFSET", "SW_p", "SF"}) {
            const std::size_t from = procs.find("##$" + key + "= ") + key.size() + 5;
            const std::string text = procs.substr(from, procs.find('\r', from) - from);
            const int places = static_cast<int>(text.size() - text.find('.') - 1);
            EXPECT_GE(places, 6) << key << " " << text;
            if (places == 6) continue;
            std::map<std::string, double> fewer = p;
            fewer[key] = std::stod(decimalsText(p.at(key), places - 1));
            auto fewerAxis = [&](int i) { return fewer.at("OFFSET") - i * fewer.at("SW_p") / (fewer.at("SF") * SI); };
            EXPECT_GT(std::max(worst(fewerAxis), worstHz(fewerAxis, fewer.at("SF"))), 0.01) << key << " " << text;
        }
    }
}

TEST(ProcessedTree, ValuesNoReaderWouldPlaceRightAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        double BF, offset, width;
        const char* message;  // empty: written
    };
    const std::string unwritable = "with the reference frequency of its calculation, ";
    const Case cases[] = {
        {"negative reference", -100, 2000, 400000,
         "the reference frequency of its calculation, -100 MHz, is not above 0."},
        // Refused by the import's own rules, in its own words.
        {"reference the Larmor field would show as 0", 1e-50, 2000, 400000,
         "the procs file of the spectrum gives SF = 1e-50: the Larmor field would read 0 MHz, which no "
         "calculation can use."},
        {"reference so large that the points meet", 1e30, -1e6, 400000,
         "the procs file of the spectrum gives OFFSET = -1e+06, SW_p = 4e+05 and SF = 1e+30: its points do not lie at "
         "distinct, finite shifts."},
        {"offset so large that the points meet", 100, 1e39, 400000, "OFFSET = 1e+39, SW_p = 4e+05 and SF = 100: its "
         "points do not lie at distinct, finite shifts."},
        {"offset not a number", 100, std::nan(""), 400000, "OFFSET= nan, which is not a finite number."},
        // Written with the decimals their axes need.
        {"a reference of 1.4 Hz", 1.4e-6, 2000, 400000, ""},
        {"points 4e-6 ppm apart, OFFSET 4e-7 ppm off in its sixth decimal", 100, 1.0000004, 0.2, ""},
        {"axis 0.005 of a point off in six decimals", 100, 1.00000002, 0.2, ""},
        {"a low but exact reference", 0.5, 2000, 400000, ""},
        // Shifts beyond single precision's range, apart in double precision.
        {"an offset of 1e39 ppm at 0.1 MHz, points 2.5e28 ppm apart", 0.1, 1e39, 1e30, ""},
    };
    const ScratchDir scratch("tamris-tree-refused");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessedTreeInput in = rampTree(500, 1.0f);
        in.BF = c.BF;
        in.offset = c.offset;
        in.width = c.width;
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
