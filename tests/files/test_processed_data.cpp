// Reading TopSpin processed spectra: the axis as TopSpin places it, the byte
// orders and data types, the files it refuses, and random damage.
#include "child_process.h"
#include "processed_data.h"
#include "scratch_files.h"
#include "special_files.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = TAMRIS_FIXTURE_DIR;

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

void expectFourPointFixture(const Result<ProcessedSpectrum>& r)
{
    ASSERT_TRUE(r.ok()) << r.error;
    const ProcessedSpectrum& s = *r.value;
    EXPECT_EQ(s.records.SI, 4);
    // Point 0 at OFFSET, as TopSpin shows it.
    EXPECT_EQ(s.ppm, (std::vector<double>{10, 7.5, 5, 2.5}));
    EXPECT_EQ(s.values, (std::vector<double>{1, 4, 2, 0}));
    EXPECT_EQ(s.vII, 100e6);
    // The centre frequency of a 4-point calculation over the same 1000 Hz whose
    // bin centres fall on these points: its bins of 250 Hz start 500 Hz - 250 Hz
    // below it, so its highest centre lies 625 Hz above it, on point 0.
    EXPECT_EQ(s.expmid, 100e6 + 375);
    EXPECT_EQ(s.expwidth, 1000);
}

} // namespace

TEST(ProcessedData, FixtureTreesReadWithTheTopSpinAxisInEveryByteOrderAndType)
{
    for (const char* dir : {"four-points", "four-points-big-endian", "four-points-float64"}) {
        SCOPED_TRACE(dir);
        expectFourPointFixture(readProcessedSpectrum(kFixtures / dir / "1r"));
    }
}

TEST(ProcessedData, NegativeAndExtremeIntegersKeepTheirSignInBothByteOrders)
{
    // -1 and INT_MIN read as large positive numbers when the sign is not
    // extended, and -300 and INT_MIN come out different in the other byte order.
    const std::vector<double> expected{-1.0, -2147483648.0, 2147483647.0, -300.0};
    for (const char* dir : {"int32-extremes", "int32-extremes-big-endian"}) {
        SCOPED_TRACE(dir);
        const Result<ProcessedSpectrum> r = readProcessedSpectrum(kFixtures / dir / "1r");
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.value->values, expected);
        EXPECT_EQ(r.value->ppm, (std::vector<double>{10, 7.5, 5, 2.5}));
    }
}

TEST(ProcessedData, BadFilesAreRefusedWithAMessageNamingTheFileOthersReadTheSame)
{
    const std::string procs = contents(kFixtures / "four-points" / "procs");
    const std::string oneR = contents(kFixtures / "four-points" / "1r");
    ASSERT_FALSE(procs.empty());
    ASSERT_EQ(oneR.size(), 16u);

    std::string lfOnly;
    for (char c : procs)
        if (c != '\r') lfOnly += c;
    std::string reversed; // the records bottom up
    {
        std::vector<std::string> lines;
        std::size_t from = 0, at;
        while ((at = procs.find("\r\n", from)) != std::string::npos) {
            lines.push_back(procs.substr(from, at - from + 2));
            from = at + 2;
        }
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) reversed += *it;
    }

    // Four 64-bit floats, one of them beyond what single precision holds, or
    // no finite number.
    auto float64s = [](std::initializer_list<double> values) {
        std::string bytes;
        for (double v : values) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
        return bytes;
    };
    const std::string float64Procs = replaced(procs, "##$DTYPP= 0", "##$DTYPP= 2");

    struct Case {
        const char* name;
        std::optional<std::string> procs;  // nullopt: no procs file
        std::optional<std::string> oneR;   // nullopt: no 1r file
        const char* message;               // nullptr: reads like the fixture
        const char* namedFile;             // the file the message names
    };
    const Case cases[] = {
        {"missing procs", std::nullopt, oneR, "The procs file could not be found", "procs"},
        {"missing 1r", procs, std::nullopt, "The 1r file could not be found", "1r"},
        {"missing key", replaced(procs, "##$SF= 100\r\n", ""), oneR, "has no \"##$SF=\" record", "procs"},
        {"number glued to the label", replaced(procs, "##$SI= 4", "##$SI=4"), oneR, "has no \"##$SI=\" record", "procs"},
        {"key without number", replaced(procs, "##$OFFSET= 10", "##$OFFSET= ten"), oneR,
         "holds no number after \"##$OFFSET=\"", "procs"},
        {"key without value", replaced(procs, "##$SW_p= 1000", "##$SW_p="), oneR, "holds no number after \"##$SW_p=\"",
         "procs"},
        {"decimal comma", replaced(procs, "##$SF= 100", "##$SF= 100,0"), oneR, "holds no number after \"##$SF=\"", "procs"},
        {"SI 0", replaced(procs, "##$SI= 4", "##$SI= 0"), oneR, "SI = 0", "procs"},
        {"SI 1", replaced(procs, "##$SI= 4", "##$SI= 1"), oneR, "SI = 1", "procs"},
        {"SI not whole", replaced(procs, "##$SI= 4", "##$SI= 4.5"), oneR, "holds no whole number after \"##$SI=\"",
         "procs"},
        {"SI beyond the int range", replaced(procs, "##$SI= 4", "##$SI= 2147483648"), oneR,
         "gives ##$SI= 2147483648, which is out of range.", "procs"},
        {"SI larger than 1r holds", replaced(procs, "##$SI= 4", "##$SI= 5"), oneR, "fewer than the 20", "1r"},
        {"SI far larger than 1r holds", replaced(procs, "##$SI= 4", "##$SI= 2147483647"), oneR, "fewer than the", "1r"},
        {"SF 0", replaced(procs, "##$SF= 100", "##$SF= 0"), oneR, "SF = 0", "procs"},
        {"SF negative", replaced(procs, "##$SF= 100", "##$SF= -100"), oneR, "SF = -100", "procs"},
        {"SW_p not finite", replaced(procs, "##$SW_p= 1000", "##$SW_p= inf"), oneR, "not a finite number", "procs"},
        // Axes that no calculation can use, each refused naming its record:
        // every point at one shift, a reversed axis, a window the form would
        // hold as 0 or no calculation could take.
        {"SW_p 0", replaced(procs, "##$SW_p= 1000", "##$SW_p= 0"), oneR,
         "gives SW_p = 0: the spectral width must be above 0.", "procs"},
        {"SW_p -0", replaced(procs, "##$SW_p= 1000", "##$SW_p= -0"), oneR,
         "gives SW_p = -0: the spectral width must be above 0.", "procs"},
        {"SW_p negative", replaced(procs, "##$SW_p= 1000", "##$SW_p= -20000"), oneR,
         "gives SW_p = -20000: the spectral width must be above 0.", "procs"},
        {"OFFSET so large that the points meet", replaced(procs, "##$OFFSET= 10", "##$OFFSET= 1e30"), oneR,
         "gives OFFSET = 1e+30, SW_p = 1000 and SF = 100: its points do not lie at distinct, finite shifts.", "procs"},
        {"SF so small that the shifts are not finite", replaced(procs, "##$SF= 100", "##$SF= 1e-306"), oneR,
         "gives OFFSET = 10, SW_p = 1000 and SF = 1e-306: its points do not lie at distinct, finite shifts.", "procs"},
        {"SF the Larmor field holds as 0",
         replaced(replaced(procs, "##$SF= 100", "##$SF= 1e-50"), "##$SW_p= 1000", "##$SW_p= 1e-20"), oneR,
         "gives SF = 1e-50: the Larmor field would read 0 MHz, which no calculation can use.", "procs"},
        {"SF too large for the Larmor field",
         replaced(replaced(procs, "##$SF= 100", "##$SF= 1e33"), "##$OFFSET= 10", "##$OFFSET= 0"), oneR,
         "gives SF = 1e+33: the Larmor field would read 1e+33 MHz, which no calculation can use.", "procs"},
        {"SW_p too narrow for the Width field at its centre", replaced(procs, "##$SW_p= 1000", "##$SW_p= 1e-7"), oneR,
         "gives SW_p = 1e-07: the Width field would read 1e-07 Hz at a Center of 100.001 MHz, which no calculation "
         "can use.",
         "procs"},
        {"SW_p beyond single precision", replaced(procs, "##$SW_p= 1000", "##$SW_p= 1e39"), oneR,
         "lies beyond single precision", "procs"},
        {"SW_p at the overflow threshold of single precision",
         replaced(procs, "##$SW_p= 1000", "##$SW_p= 3.40282356779733661637539395458142568448e38"), oneR,
         "gives ##$SW_p= 3.40282356779733661637539395458142568448e38, which lies beyond single precision.", "procs"},
        {"OFFSET beyond double precision", replaced(procs, "##$OFFSET= 10", "##$OFFSET= -1e400"), oneR,
         "gives ##$OFFSET= -1e400, which lies beyond double precision.", "procs"},
        {"unknown byte order", replaced(procs, "##$BYTORDP= 0", "##$BYTORDP= 2"), oneR, "BYTORDP = 2", "procs"},
        {"negative byte order", replaced(procs, "##$BYTORDP= 0", "##$BYTORDP= -1"), oneR, "BYTORDP = -1", "procs"},
        {"unknown data type", replaced(procs, "##$DTYPP= 0", "##$DTYPP= 1"), oneR, "DTYPP = 1", "procs"},
        {"empty 1r", procs, std::string(), "holds 0 bytes", "1r"},
        {"LF line ends", lfOnly, oneR, nullptr, nullptr},
        {"records in another order", reversed, oneR, nullptr, nullptr},
        {"SIOLD and SFO1 before SI and SF",
         replaced(procs, "##$OFFSET= 10\r\n", "##$SFO1= 55\r\n##$SIOLD= 8\r\n##$OFFSET= 10\r\n"), oneR, nullptr, nullptr},
        {"first record wins", procs + "##$SI= 2\r\n", oneR, nullptr, nullptr},
        {"byte order and type absent", replaced(replaced(procs, "##$BYTORDP= 0\r\n", ""), "##$DTYPP= 0\r\n", ""), oneR,
         nullptr, nullptr},
        {"more bytes than SI points", procs, oneR + std::string(12, '\x7f'), nullptr, nullptr},
        {"procs far too large", procs + std::string(17u << 20, ' '), oneR, "far more than a procs file", "procs"},
        {"64-bit value beyond single precision", float64Procs, float64s({1.0, 1e300, 2.0, 0.0}),
         "holds a value that lies beyond single precision (point 1)", "1r"},
        {"64-bit value below minus the single-precision range", float64Procs, float64s({1.0, 2.0, -3.5e38, 0.0}),
         "holds a value that lies beyond single precision (point 2)", "1r"},
        {"64-bit value that rounds beyond the largest float", float64Procs, float64s({1.0, 2.0, -3.40282357e38, 0.0}),
         "holds a value that lies beyond single precision (point 2)", "1r"},
        {"64-bit NaN", float64Procs, float64s({1.0, 2.0, 3.0, std::nan("")}),
         "holds a value that is not a finite number (point 3)", "1r"},
        {"64-bit infinity", float64Procs, float64s({-HUGE_VAL, 2.0, 3.0, 0.0}),
         "holds a value that is not a finite number (point 0)", "1r"},
    };

    const ScratchDir scratch("tamris-bad-procs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = scratch.path() / "pdata" / "1";
        fs::remove_all(scratch.path() / "pdata");
        fs::create_directories(dir);
        if (c.procs) put(dir / "procs", *c.procs);
        if (c.oneR) put(dir / "1r", *c.oneR);
        const Result<ProcessedSpectrum> r = readProcessedSpectrum(dir / "1r");
        if (!c.message) {
            expectFourPointFixture(r);
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_FALSE(r.value.has_value());
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        EXPECT_NE(r.error.find((dir / c.namedFile).string()), std::string::npos) << r.error;
    }

    // Beyond FLT_MAX but short of the overflow threshold: a value single
    // precision rounds to its largest float, and so holds.
    const fs::path dir = scratch.path() / "largest";
    fs::create_directories(dir);
    put(dir / "procs", float64Procs);
    put(dir / "1r", float64s({1.0, 3.4028235e38, 2.0, 0.0}));
    const Result<ProcessedSpectrum> largest = readProcessedSpectrum(dir / "1r");
    ASSERT_TRUE(largest.ok()) << largest.error;
    EXPECT_EQ(largest.value->values[1], 3.4028235e38);
}

// A FIFO would block the reader, a link to /dev/zero never end: each is
// refused at once, saying what the path is; a missing file stays "not found".
// /proc/self/mem is a regular file whose read fails (EIO at offset 0): a
// file that cannot be read to its end is refused too.
TEST(ProcessedData, OnlyRegularFilesReadToTheirEndAreTaken)
{
    const ScratchDir scratch("tamris-procs-kinds");
    const fs::path dir = scratch.path() / "pdata" / "1";
    const fs::path fifo = scratch.path() / "fifo";
    ASSERT_TRUE(makeFifo(fifo));
    const std::string procs = contents(kFixtures / "four-points" / "procs");
    const std::string oneR = contents(kFixtures / "four-points" / "1r");

    enum Kind { Regular, Fifo, Zero, Folder, Missing, FailingRead };
    const struct {
        const char* name;
        Kind procs, oneR;
        std::string message; // after the path of the file named
        const char* namedFile;
    } cases[] = {
        {"procs a FIFO", Fifo, Regular, "The procs file could not be read: @ is a FIFO (named pipe).", "procs"},
        {"procs a folder", Folder, Regular, "The procs file could not be read: @ is a folder.", "procs"},
        {"procs a link to /dev/zero", Zero, Regular, "The procs file could not be read: @ is a character device.",
         "procs"},
        {"1r a FIFO", Regular, Fifo, "The 1r file could not be read: @ is a FIFO (named pipe).", "1r"},
        {"1r a link to /dev/zero", Regular, Zero, "The 1r file could not be read: @ is a character device.", "1r"},
        {"1r a folder", Regular, Folder, "The 1r file could not be read: @ is a folder.", "1r"},
        {"1r missing", Regular, Missing, "The 1r file could not be found: @", "1r"},
        {"procs fails midway", FailingRead, Regular,
         "The procs file could not be read: @ could not be read to its end (Input/output error).", "procs"},
        {"1r fails midway", Regular, FailingRead,
         "The 1r file could not be read: @ could not be read to its end (Input/output error).", "1r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(scratch.path() / "pdata");
        fs::create_directories(dir);
        auto make = [&](Kind kind, const fs::path& path, const std::string& bytes) {
            switch (kind) {
            case Regular: put(path, bytes); break;
            case Fifo: fs::create_symlink(fifo, path); break;
            case Zero: fs::create_symlink("/dev/zero", path); break;
            case Folder: fs::create_directory(path); break;
            case Missing: break;
            case FailingRead: fs::create_symlink("/proc/self/mem", path); break;
            }
        };
        make(c.procs, dir / "procs", procs);
        make(c.oneR, dir / "1r", oneR);
        const FifoRelease release(fifo);
        const Result<ProcessedSpectrum> r = readProcessedSpectrum(dir / "1r");
        EXPECT_FALSE(release.released()) << "the reader waited for a writer";
        ASSERT_FALSE(r.ok());
        std::string expected = c.message;
        expected.replace(expected.find('@'), 1, (dir / c.namedFile).string());
        EXPECT_EQ(r.error, expected);
    }
}

// The points must fit the memory given, the reader's bytes and the caller's
// together, before anything is allocated for them.
TEST(ProcessedData, SIPointsMustFitTheMemoryGiven)
{
    const fs::path oneR = kFixtures / "four-points" / "1r";
    const fs::path float64 = kFixtures / "four-points-float64" / "1r";
    // Four points of 4 bytes in the file, 8 for the value and 8 for the shift,
    // and 16 the caller keeps: 144 bytes; the 64-bit floats take 160.
    expectFourPointFixture(readProcessedSpectrum(oneR, ImportMemory{16, 144}));
    expectFourPointFixture(readProcessedSpectrum(float64, ImportMemory{16, 160}));
    const struct {
        fs::path file;
        ImportMemory memory;
        std::string says;
    } refused[] = {
        {oneR, {16, 143}, "needs 144 bytes of memory, more than the 143 bytes available now."},
        {float64, {16, 159}, "needs 160 bytes of memory, more than the 159 bytes available now."},
        {oneR, {0, 79}, "needs 80 bytes of memory, more than the 79 bytes available now."},
        {oneR, {2.5e9, 9e9}, "needs 9.4 GB of memory, more than the 8.3 GB available now."},
        {oneR, {0, std::nan("")}, "needs 80 bytes of memory, more than the 0 bytes available now."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.says);
        const Result<ProcessedSpectrum> r = readProcessedSpectrum(c.file, c.memory);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error, "The spectrum " + c.file.string() + " has SI = 4 points; reading and drawing them " + c.says);
    }
}

// In single precision OFFSET near 1e6 ppm (a first overtone) would move in
// steps of 1/16 ppm, six points of 1 Hz at 100 MHz; SF 100.13 would be
// 100.1300048828125.
TEST(ProcessedData, TheWindowIsReadInDoublePrecision)
{
    const Result<ProcsRecords> r =
        parseProcsText("##$OFFSET= 1000010.005\n##$SF= 100.13\n##$SI= 2000\n##$SW_p= 2000.3\n", "procs");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value->OFFSET, 1000010.005);
    EXPECT_EQ(r.value->SF, 100.13);
    EXPECT_EQ(r.value->SW_p, 2000.3);
    const ProcessedSpectrum s = spectrumFrom(*r.value, std::vector<double>(2000, 0.0));
    for (int i : {0, 1, 1000, 1999}) EXPECT_EQ(s.ppm[i], 1000010.005 - (i * (2000.3 / 100.13)) / 2000) << i;
    EXPECT_EQ(s.vII, 100.13e6);
    EXPECT_EQ(s.expwidth, 2000.3);
    // The centre lies (SI + 1) / 2 points below point 0, in Hz.
    EXPECT_NEAR(s.expmid, 100.13e6 + (1000010.005 - 1000.5 * 2000.3 / 100.13 / 2000) * 100.13, 1e-6);
}

// Values at the edges of what the form's fields hold go into them: SW_p up to
// the text of the largest float into Width, SF down to 1e-07 MHz into Larmor
// (which the window then holds in Hz as 0.1).
TEST(ProcessedData, ValuesAtTheEdgesOfTheFieldsAreRead)
{
    const struct {
        const char* swp;
        const char* sf;
        double SW_p, SF;
    } cases[] = {
        {"3.4028235e+38", "100", 3.4028235e+38, 100},
        {"1000", "1e-07", 1000, 1e-07},
        {"1000", "1.4e-45", 1000, 1.4e-45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.swp) + " " + c.sf);
        const std::string procs = "##$OFFSET= 10\n##$SF= " + std::string(c.sf) + "\n##$SI= 4\n##$SW_p= " + c.swp + "\n";
        const Result<ProcsRecords> r = parseProcsText(procs, "procs");
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.value->SW_p, c.SW_p);
        EXPECT_EQ(r.value->SF, c.SF);
    }
}

namespace {

// The address space the process holds now, in bytes.
rlim_t addressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmSize:") {
            rlim_t kB = 0;
            status >> kB;
            return kB * 1024;
        }
    return 0;
}

} // namespace

// Only the SI points that procs declares are read: a sparse 1r of 64 GiB
// reads its first four, at once; a 1r short of 2^31 - 1 points is refused
// before any room is made for them.  A reader that did either would need
// gigabytes: the child may add only 256 MiB to what it holds.
TEST(ProcessedData, NoMoreThanSIPointsAreReadOrMadeRoomFor)
{
    const ScratchDir scratch("tamris-1r-sizes");
    const std::string procs = contents(kFixtures / "four-points" / "procs");
    const std::string oneR = contents(kFixtures / "four-points" / "1r");
    const fs::path sparse = scratch.path() / "sparse", shortOne = scratch.path() / "short";
    fs::create_directories(sparse);
    fs::create_directories(shortOne);
    put(sparse / "procs", procs);
    put(sparse / "1r", oneR);
    fs::resize_file(sparse / "1r", std::uintmax_t{64} << 30);
    put(shortOne / "procs", replaced(procs, "##$SI= 4", "##$SI= 2147483647"));
    put(shortOne / "1r", oneR);

    const rlim_t limit = addressSpaceInUse() + (rlim_t{256} << 20);
    ASSERT_GT(limit, rlim_t{256} << 20);
    const int code = runInChild({false, {{RLIMIT_AS, limit}}}, [&] {
        // An exception must end the child here, not run the tests after this one in it.
        try {
            const ImportMemory plenty{0, 1e15};
            const Result<ProcessedSpectrum> whole = readProcessedSpectrum(sparse / "1r", plenty);
            if (!whole.ok() || whole.value->values != std::vector<double>{1, 4, 2, 0}) return 1;
            const Result<ProcessedSpectrum> refused = readProcessedSpectrum(shortOne / "1r", plenty);
            if (refused.ok() ||
                refused.error.find("holds 16 bytes, fewer than the 8589934588 that SI = 2147483647") == std::string::npos)
                return 2;
            return 0;
        } catch (const std::bad_alloc&) {
            return 3;
        }
    });
    EXPECT_EQ(code, 0);
}

TEST(ProcessedData, ProcsComesFromTheFolderOfTheChosenFileWhateverItsName)
{
    // A folder named like the data file, and a data file of another name.
    const ScratchDir scratch("tamris-procs-folder");
    const fs::path dir = scratch.path() / "run1r" / "pdata" / "1";
    fs::create_directories(dir);
    put(dir / "procs", contents(kFixtures / "four-points" / "procs"));
    put(dir / "1r", contents(kFixtures / "four-points" / "1r"));
    put(dir / "2r", contents(kFixtures / "four-points" / "1r"));
    expectFourPointFixture(readProcessedSpectrum(dir / "1r"));
    expectFourPointFixture(readProcessedSpectrum(dir / "2r"));
}

// Randomly cut, extended and byte-flipped procs and 1r images: each is read
// whole and sane, or refused with a reason; nothing crashes or reads past its
// bytes (the sanitizer pass runs this too).
TEST(ProcessedData, DamagedFilesAreReadWholeOrRefused)
{
    const std::string procs = contents(kFixtures / "four-points" / "procs");
    const std::string oneR = contents(kFixtures / "four-points-float64" / "1r");
    std::mt19937 random(20240917u);
    auto damage = [&](std::string bytes) {
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (random() % 3) {
            case 0: bytes.resize(random() % (bytes.size() + 1)); break;
            case 1: {
                const std::size_t extra = random() % 24;
                for (std::size_t k = 0; k < extra; ++k) bytes += static_cast<char>(random() % 256);
                break;
            }
            default:
                if (!bytes.empty()) bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255);
            }
        }
        return bytes;
    };
    auto check = [](const Result<ProcessedSpectrum>& r) {
        if (!r.ok()) {
            ASSERT_FALSE(r.error.empty());
            return;
        }
        const ProcessedSpectrum& s = *r.value;
        ASSERT_GE(s.records.SI, 2);
        ASSERT_GT(s.records.SF, 0.0f);
        ASSERT_EQ(s.ppm.size(), static_cast<std::size_t>(s.records.SI));
        ASSERT_EQ(s.values.size(), s.ppm.size());
        ASSERT_GT(s.records.SW_p, 0.0);
        for (std::size_t i = 0; i < s.ppm.size(); ++i) {
            ASSERT_TRUE(std::isfinite(s.ppm[i]));
            if (i > 0) {
                ASSERT_LT(s.ppm[i], s.ppm[i - 1]);
            }
            ASSERT_TRUE(std::isfinite(s.values[i]));
        }
        ASSERT_TRUE(std::isfinite(s.expmid));
    };

    int read = 0, refused = 0;
    // Most rounds on the images in memory, the parsing and decoding that every
    // file goes through ...
    for (int round = 0; round < 4000; ++round) {
        const bool damageProcs = round % 3 != 1, damageOneR = round % 3 != 0;
        const std::string p = damageProcs ? damage(procs) : procs;
        const std::string d = damageOneR ? damage(oneR) : oneR;
        std::string text = p;
        // The float image needs DTYPP 2; a damaged text keeps whatever it says.
        if (!damageProcs) text = replaced(text, "##$DTYPP= 0", "##$DTYPP= 2");
        Result<ProcsRecords> records = parseProcsText(text, "procs");
        Result<ProcessedSpectrum> whole;
        if (!records.ok()) {
            whole = Result<ProcessedSpectrum>::failure(records.error);
        } else {
            Result<std::vector<double>> values = decodeOneR(d, *records.value, "1r");
            const Status axis = checkProcsPoints(*records.value, "procs");
            if (!values.ok()) {
                whole = Result<ProcessedSpectrum>::failure(values.error);
            } else if (!axis.ok()) {
                whole = Result<ProcessedSpectrum>::failure(axis.error);
            } else {
                whole = Result<ProcessedSpectrum>::success(spectrumFrom(*records.value, *values.value));
            }
        }
        check(whole);
        (whole.ok() ? read : refused)++;
    }
    // ... and some through the files themselves.
    const ScratchDir scratch("tamris-damaged");
    for (int round = 0; round < 300; ++round) {
        put(scratch.path() / "procs", damage(procs));
        put(scratch.path() / "1r", damage(contents(kFixtures / "four-points" / "1r")));
        const Result<ProcessedSpectrum> r = readProcessedSpectrum(scratch.path() / "1r");
        check(r);
        (r.ok() ? read : refused)++;
    }
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 100);
}
