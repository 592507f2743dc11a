/*
 * Checks how a parameter set travels between 70 numbers in memory, one line of text and a file on
 * disk. defaultForm() and kDefaultLine hold the same set as values and as text; the tests start
 * from one and compare with the other, so a change to either needs the same change in both. The
 * round trips go from values through formatParameterLine to parseParameterText and back, while the
 * refusal tests damage a single word, byte or path and look for the reason in the returned error.
 * Tests that touch the disk work in a ScratchDir of their own and go through writeParameterFile
 * and readParameterFile.
 */
#include "parameter_file.h"
#include "message_path.h"
#include "number_text.h"
#include "float_bits.h"
#include "scratch_files.h"
#include "special_files.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The start texts of the form, in file order.
ParameterValues defaultForm()
{
    ParameterValues v{};
    // The tests compare these values exactly with what the reader returns, so 0.4 is given as a
    // float: widened to double it is 0.40000000596..., which is not equal to the double 0.4.
    const double main[15] = {100, 100, 100, 0, 0, 40, 1.5, 400000, 10, 0, 0, 0, 0.4f, 0, 0};
    const double site[11] = {0, 100, 0, 1.5, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 15; ++i) v[i] = main[i];
    // Five site blocks of 11 follow the 15 main values, all starting out alike. The last index
    // written is 15 + 11 * 4 + 10 = 69, which fills the 70 values.
    for (int k = 0; k < 5; ++k)
        for (int i = 0; i < 11; ++i) v[15 + 11 * k + i] = site[i];
    return v;
}

// Spacing counts here, as the written line is compared byte for byte: two spaces between numbers,
// three where a new site block begins (one closing the previous block, two opening the next), one
// space at the very end and no newline.
const std::string kDefaultLine = "100  100  100  0  0  40  1.5  400000  10  0  0  0  0.4  0  0"
                                 "  0  100  0  1.5  1  0  0  0  0  0  0 "
                                 "  0  100  0  1.5  1  0  0  0  0  0  0 "
                                 "  0  100  0  1.5  1  0  0  0  0  0  0 "
                                 "  0  100  0  1.5  1  0  0  0  0  0  0 "
                                 "  0  100  0  1.5  1  0  0  0  0  0  0 ";

// The words of a line joined by the given separator.
std::string rejoined(const std::string& line, const std::string& separator)
{
    std::string out, word;
    // The space added at the end flushes the last word, which would otherwise stay in word when
    // the loop ends. A run of spaces yields no empty words, since the second space finds word
    // already cleared.
    for (char c : line + ' ') {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            // The separator goes before each word but the first, so the result neither begins nor
            // ends with one. The tests that cut the text at a space rely on this.
            out += (out.empty() ? "" : separator) + word;
            word.clear();
        }
    }
    return out;
}

} // namespace

// Pins the order of the file's fields. Other tests address fields by bare index (0 Larmor, 2 LB, 5
// POWDER, 69 Span_6), and the reader's messages count the same fields from 1.
TEST(ParameterFile, FieldTableHoldsTheMainTabThenFiveSiteBlocks)
{
    EXPECT_STREQ(kParameterFileFields[0].name(), "Larmor");
    EXPECT_STREQ(kParameterFileFields[5].name(), "POWDER");
    EXPECT_STREQ(kParameterFileFields[14].name(), "Span");
    for (int k = 2; k <= 6; ++k) {
        // The site suffixes run from 2 to 6, so block 2 begins at index 15 and block 6 at 15 + 11
        // * 4 = 59, whose last field is 69.
        const int first = 15 + 11 * (k - 2);
        EXPECT_EQ(kParameterFileFields[first].name(), "REL_" + std::to_string(k));
        EXPECT_EQ(kParameterFileFields[first + 10].name(), "Span_" + std::to_string(k));
    }
    // A total of one, together with the check of index 5 below, proves that POWDER is the only
    // whole-number field. The loops that skip integer fields and then set v[5] by hand depend on
    // it.
    int integers = 0;
    for (const auto& f : kParameterFileFields) integers += f.integer();
    EXPECT_EQ(integers, 1);
    EXPECT_TRUE(kParameterFileFields[5].integer());
}

TEST(ParameterFile, DefaultFormIsTheKnownLine)
{
    const std::string line = formatParameterLine(defaultForm());
    // The main values take 60 characters and each site block 38, so 60 + 5 * 38 = 250. A change in
    // spacing shows here as a plain number before the long lines are compared.
    EXPECT_EQ(line.size(), 250u);
    EXPECT_EQ(line, kDefaultLine);
}

TEST(ParameterFile, FormatParseFormatIsTheIdentity)
{
    ParameterValues v = defaultForm();
    // More than six significant digits, exponent forms, signs, the integer field.
    const double odd[] = {104.23456f, 1234567, -0.00001234f, 1e-30f, -3.5e+20f, 0.5, -0.0, 7};
    // The integer field is left out because index 5 would receive odd[5] = 0.5, which the reader
    // refuses as not a whole number.
    for (int i = 0; i < kParameterCount; ++i)
        if (!kParameterFileFields[i].integer()) v[i] = odd[i % 8];
    v[5] = -12345;
    const std::string once = formatParameterLine(v);
    // The first 18 characters are 9 for 104.23456, 2 spaces and 7 for 1234567. Six significant
    // digits would have given 104.235 and 1.23457e+06.
    EXPECT_EQ(once.substr(0, 18), "104.23456  1234567");
    const Result<ParameterValues> read = parseParameterText(once);
    ASSERT_TRUE(read.ok()) << read.error;
    // Comparing the text rather than the values also catches a lost sign of zero: -0.0 == 0.0
    // holds for numbers, but "-0" and "0" differ.
    EXPECT_EQ(formatParameterLine(*read.value), once);
    EXPECT_EQ((*read.value)[5], -12345);
}

TEST(ParameterFile, NumbersOfMoreThanSixDigitsReadBackBitForBit)
{
    // Each value in every field of the file that holds it, the grid
    // subdivision aside; and as C's scanf("%g") reads the file into floats.
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {100.0005f, "100.0005"}, {104.26163f, "104.26163"}, {123456.7f, "123456.7"}, {3.14159265f, "3.1415927"},
        {1e-7f, "1e-07"},        {-0.0f, "-0"},             {400000.2f, "400000.2"}, {-98.7654321f, "-98.765434"}, {100.002106f, "100.002106"},
        // The largest float: its text lies above FLT_MAX, below the overflow
        // threshold; and the largest that the MHz fields hold in Hz.
        {FLT_MAX, "3.4028235e+38"}, {-FLT_MAX, "-3.4028235e+38"}, {3.4028233e+32f, "3.4028233e+32"},
    };
    // The returned pointer refers to storage that a later setlocale call may overwrite, so the
    // name is copied into a string before the locale changes.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // sscanf takes its decimal separator from the locale. Under one with a comma it would stop at
    // the point and read "100.0005" as 100.
    std::setlocale(LC_NUMERIC, "C");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParameterValues v = defaultForm();
        // A value goes only into fields whose range holds it; the others keep their default.
        // FLT_MAX, for example, is too large for a MHz field, whose limit is 3.4028233e+32, and
        // one such field would make the reader refuse the whole line.
        for (int i = 0; i < kParameterCount; ++i)
            if (!kParameterFileFields[i].integer() &&
                std::fabs(c.value) <= largestFieldValue(formField(kParameterFileFields[i].field).scale))
                v[i] = c.value;
        const std::string once = formatParameterLine(v);
        std::istringstream firstWords(once);
        std::string larmor, centre, lb;
        firstWords >> larmor >> centre >> lb;
        // Larmor is a MHz field and still shows its default "100" when the value was too large for
        // it. LB takes every value in the table, so its word is checked without a condition.
        EXPECT_EQ(larmor, v[0] == c.value ? c.text : "100");
        EXPECT_EQ(lb, c.text);
        const Result<ParameterValues> read = parseParameterText(once);
        ASSERT_TRUE(read.ok()) << read.error;
        for (int i = 0; i < kParameterCount; ++i) {
            // Bits are compared instead of numbers so that -0 read back as 0 counts as a failure.
            const float back = static_cast<float>((*read.value)[i]), want = static_cast<float>(v[i]);
            EXPECT_EQ(floatBits(back), floatBits(want)) << kParameterFileFields[i].name();
        }
        EXPECT_EQ(formatParameterLine(*read.value), once);

        // The second reading goes word by word through C's scanf, independent of
        // parseParameterText. This shows that the digits written are enough for a plain %g to
        // arrive at the same float.
        std::istringstream words(once);
        std::string word;
        for (int i = 0; words >> word; ++i) {
            if (kParameterFileFields[i].integer()) continue;
            float scanned = 1.0f;
            ASSERT_EQ(std::sscanf(word.c_str(), "%g", &scanned), 1) << word;
            EXPECT_EQ(floatBits(scanned), floatBits(static_cast<float>(v[i]))) << word;
        }
    }
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(ParameterFile, AnyWhiteSpaceSeparatesTheNumbers)
{
    const ParameterValues expected = defaultForm();
    for (const std::string separator : {" ", "\t", "\n", "\r\n", " \t\n\v\f "}) {
        // The text also begins with white space, which must not count as an empty first number.
        const Result<ParameterValues> read = parseParameterText("\n " + rejoined(kDefaultLine, separator));
        ASSERT_TRUE(read.ok()) << read.error;
        EXPECT_EQ(*read.value, expected);
    }
    // Other spellings of the same numbers; what follows the 70th is not read.
    std::string other = kDefaultLine;
    other.replace(0, 3, "1.0E+002");
    // The first "1.5" in the line is the seventh main value; +15e-001 is 15 * 0.1 = 1.5, with an
    // explicit sign and a padded exponent.
    other.replace(other.find("1.5"), 3, "+15e-001");
    // The surrounding spaces keep the match to the whole word 40. Its new spelling has a point and
    // an exponent but a whole value, so the integer field must accept it, unlike 4.05e1 = 40.5.
    other.replace(other.find("  40  "), 6, "  4.0e1  "); // the grid subdivision too
    const Result<ParameterValues> read = parseParameterText(other + " 99 trailing words");
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(*read.value, expected);
}

TEST(ParameterFile, ShortOrGarbledTextIsRefused)
{
    // Single spaces and no trailing one make the cuts below exact. In kDefaultLine itself the last
    // space follows the 70th number, so cutting there would remove nothing.
    const std::string words = rejoined(kDefaultLine, " ");
    // Begins with the space before the second number, so a bad first word can be put directly in
    // front of it.
    const std::string tail = words.substr(words.find(' '));
    const std::string sixtyNine = words.substr(0, words.rfind(' '));
    // Returns the text up to the n-th space, which is the first n numbers. firstWords(27) followed
    // by one more word makes that word number 28, at index 27 = 15 + 11 + 1: the second field of
    // site 3.
    auto firstWords = [&](int n) {
        std::size_t end = 0;
        for (int i = 0; i < n; ++i) end = words.find(' ', end + 1);
        return words.substr(0, end);
    };
    // Some texts stop soon after the bad word and hold far fewer than 70 numbers, yet the expected
    // reason names the word. The reader must therefore report an unreadable number ahead of a
    // short count. The control character \x01 is expected as "?" in the message.
    const struct {
        std::string text;
        std::string why;
    } cases[] = {
        {"", "it holds 0 numbers where 70 are needed"},
        {" \n\t ", "it holds 0 numbers where 70 are needed"},
        {sixtyNine, "it holds 69 numbers where 70 are needed"},
        {"abc" + tail, "number 1 (Larmor) reads \"abc\", which is not a number"},
        {"1,5" + tail, "number 1 (Larmor) reads \"1,5\", which is not a number: the decimal separator is a point, "
                       "as in \"1.5\"."},
        {"100x" + tail, "number 1 (Larmor) reads \"100x\", which is not a number"},
        {"1e39" + tail, "number 1 (Larmor) reads \"1e39\", which is outside the range the field takes"},
        {"3.4028235677973367e38" + tail,
         "number 1 (Larmor) reads \"3.4028235677973367e38\", which is outside the range the field takes"},
        {"100 100 100 0 0 40.5 1.5", "number 6 (POWDER) reads \"40.5\", which is not a whole number"},
        {"100 100 100 0 0 4.05e1 1.5", "number 6 (POWDER) reads \"4.05e1\", which is not a whole number"},
        // Beyond what the field takes: the int range, the float range, the
        // float range once in Hz; and the double range, on either side.
        {"100 100 100 0 0 2147483648 1.5", "number 6 (POWDER) reads \"2147483648\", which is outside the range the "
                                           "field takes: whole numbers from -2147483648 to 2147483647."},
        {"100 100 100 0 0 -3e9 1.5", "number 6 (POWDER) reads \"-3e9\", which is outside the range the field takes"},
        {"1e35" + tail, "number 1 (Larmor) reads \"1e35\", which is outside the range the field takes: numbers from "
                        "-3.4028233e+32 to 3.4028233e+32 MHz."},
        {"3.4028235e+38" + tail,
         "number 1 (Larmor) reads \"3.4028235e+38\", which is outside the range the field takes"},
        {firstWords(27) + " -1e33", "number 28 (Larmor_3) reads \"-1e33\", which is outside the range the field takes: "
                                    "numbers from -3.4028233e+32"},
        {sixtyNine + " 1.8e308", "number 70 (Span_6) reads \"1.8e308\", which is outside the range the field takes: "
                                 "numbers from -3.4028235e+38 to 3.4028235e+38 ppm."},
        {"-1e400" + tail, "number 1 (Larmor) reads \"-1e400\", which is outside the range the field takes"},
        {std::string(5000, '7') + tail, "which is too long for a number"},
        {sixtyNine + " \x01z", "number 70 (Span_6) reads \"?z\", which is not a number"},
        // Words the number reader takes for NaN and the infinities, in any
        // field, any case and with either sign.
        {"nan" + tail, "number 1 (Larmor) reads \"nan\", which is not a number"},
        {"100 -inf" + words.substr(words.find(' ', 4)), "number 2 (Center) reads \"-inf\", which is not a number"},
        {"100 100 INFINITY" + words.substr(words.find(' ', 8)),
         "number 3 (LB) reads \"INFINITY\", which is not a number"},
        {"100 100 100 0 0 nan", "number 6 (POWDER) reads \"nan\", which is not a whole number"},
        {sixtyNine + " +Inf", "number 70 (Span_6) reads \"+Inf\", which is not a number"},
        {sixtyNine + " nan(123)", "number 70 (Span_6) reads \"nan(123)\", which is not a number"},
        {sixtyNine + " -NaN", "number 70 (Span_6) reads \"-NaN\", which is not a number"},
    };
    for (const auto& c : cases) {
        const Result<ParameterValues> read = parseParameterText(c.text);
        EXPECT_FALSE(read.ok()) << c.text.substr(0, 40);
        // Only a fragment of the message is looked for, so a case can state the part that matters
        // to it and leave out the rest.
        EXPECT_NE(read.error.find(c.why), std::string::npos) << read.error;
    }
}

// A number too small for a double reads as 0, as one too small for a float
// does; POWDER takes every int and writes it back as itself; the largest
// value of a MHz field reads.  Each word is written back as it reads.
TEST(ParameterFile, NumbersAtTheEdgesOfTheirRangesRead)
{
    // The index counts from 0, while the numbers in the reader's messages count from 1. 16777217
    // is 2^24 + 1 and 2147483584 is 2^31 - 64; neither fits a float exactly, so both would come
    // back changed if POWDER passed through one.
    const struct {
        int index;
        const char* word;
        double value;
        const char* written;
    } cases[] = {
        {0, "1e-400", 0.0, "0"},          {69, "-1e-400", -0.0, "-0"},   {2, "1e-310", 0.0, "0"},
        {3, "-1e-99999999999", -0.0, "-0"},
        {5, "2147483647", 2147483647.0, "2147483647"}, {5, "-2147483648", -2147483648.0, "-2147483648"},
        {5, "16777217", 16777217.0, "16777217"},      {5, "2.147483584e9", 2147483584.0, "2147483584"},
        {0, "3.4028233e+32", 3.4028233e+32f, "3.4028233e+32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        std::istringstream in(kDefaultLine);
        std::vector<std::string> words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
        // One word of the default line is exchanged and the other 69 stay, so a failure can only
        // come from the word under test.
        words[c.index] = c.word;
        std::string text;
        for (const std::string& w : words) text += w + ' ';
        const Result<ParameterValues> read = parseParameterText(text);
        ASSERT_TRUE(read.ok()) << read.error;
        ParameterValues expected = defaultForm();
        expected[c.index] = c.value;
        EXPECT_EQ(*read.value, expected);
        // The comparison above treats 0.0 and -0.0 as equal, so the sign of an underflowed number
        // needs a check of its own.
        EXPECT_EQ(std::signbit((*read.value)[c.index]), std::signbit(c.value));
        std::istringstream back(formatParameterLine(*read.value));
        std::vector<std::string> written{std::istream_iterator<std::string>(back), std::istream_iterator<std::string>()};
        EXPECT_EQ(written[c.index], c.written);
    }
}

// Editors on Windows begin a UTF-8 file with a byte-order mark: the file
// reads as if it were not there.  Elsewhere it is no part of a number.
TEST(ParameterFile, AByteOrderMarkBeforeTheNumbersIsSkipped)
{
    const std::string mark = "\xEF\xBB\xBF";
    const Result<ParameterValues> text = parseParameterText(mark + kDefaultLine);
    ASSERT_TRUE(text.ok()) << text.error;
    EXPECT_EQ(*text.value, defaultForm());

    const ScratchDir dir("tamris-parameter-mark");
    put(dir.path() / "windows.par", mark + kDefaultLine + "\r\n");
    const Result<ParameterValues> file = readParameterFile(dir.path() / "windows.par");
    ASSERT_TRUE(file.ok()) << file.error;
    EXPECT_EQ(*file.value, defaultForm());

    // Only the whole mark is one: a word that merely begins like it is read.
    const Result<ParameterValues> partial = parseParameterText("\xEF" "AB " + kDefaultLine);
    ASSERT_FALSE(partial.ok());
    // The literal is split after \xEF because a hex escape takes in every hex digit that follows,
    // and A and B are hex digits.
    EXPECT_NE(partial.error.find("number 1 (Larmor) reads \"\xEF" "AB\", which is not a number."), std::string::npos)
        << partial.error;

    // substr(5) drops the first "100" and its two spaces, so the mark lands directly before the
    // second number and becomes part of that word.
    const Result<ParameterValues> inside = parseParameterText("100 " + mark + kDefaultLine.substr(5));
    ASSERT_FALSE(inside.ok());
    EXPECT_NE(inside.error.find("number 2 (Center) reads \"" + mark + "100\", which is not a number."), std::string::npos)
        << inside.error;
}

TEST(ParameterFile, FilesAreWrittenWholeAndReadBack)
{
    const ScratchDir dir("tamris-parameters");
    // A name of any script, in a path longer than 255 bytes.
    fs::path folder = dir.path();
    // Three folder names of 100 bytes carry the path past 255 bytes while each single name stays
    // below the 255 bytes that common file systems allow.
    for (int i = 0; i < 3; ++i) folder /= std::string(100, static_cast<char>('a' + i));
    fs::create_directories(folder);
    const fs::path file = folder / "Parameter \xc3\xa4\xc3\xb6\xc3\xbc \xce\xbb.txt";
    ASSERT_GT(file.native().size(), 255u);

    ASSERT_TRUE(writeParameterFile(file, defaultForm()).ok());
    // The file holds exactly the formatted line, with no newline added.
    EXPECT_EQ(contents(file), kDefaultLine);
    const Result<ParameterValues> read = readParameterFile(file);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(*read.value, defaultForm());

    // The parent folder does not exist, and writing is expected to fail and name the path, not to
    // create the folder.
    const Status unwritable = writeParameterFile(dir.path() / "missing" / "p.txt", defaultForm());
    EXPECT_FALSE(unwritable.ok());
    EXPECT_NE(unwritable.error.find("missing"), std::string::npos);

    for (const fs::path& bad : {dir.path() / "absent.txt", dir.path()}) {
        const Result<ParameterValues> r = readParameterFile(bad);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(bad.string()), std::string::npos) << r.error;
    }

    // The unnamed stream is destroyed at the end of this statement, which closes the file, so its
    // content is on disk before the reader opens it.
    std::ofstream(dir.path() / "short.txt") << "1 2 3";
    const Result<ParameterValues> shortFile = readParameterFile(dir.path() / "short.txt");
    EXPECT_FALSE(shortFile.ok());
    EXPECT_NE(shortFile.error.find("short.txt is not a TAMRIS parameter file: it holds 3 numbers"), std::string::npos)
        << shortFile.error;
}

// A file at the path limit (4095 bytes) is written and read back; one byte
// more and it could be made, through its folder, but never opened again: it
// is refused before anything is made.
TEST(ParameterFile, APathBeyondTheLimitIsRefusedBeforeAnythingIsWritten)
{
    const ScratchDir dir("tamris-parameter-limit");
    const fs::path fits = pathOfLength(dir.path(), 4095);
    ASSERT_TRUE(writeParameterFile(fits, defaultForm()).ok());
    const Result<ParameterValues> read = readParameterFile(fits);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(*read.value, defaultForm());

    const fs::path tooLong = fits.string() + "x";
    // Counted after the file at the limit has been written and before the refused attempt, so an
    // equal count afterwards means that the attempt left no new entry, not even a temporary one.
    const std::size_t entries = treeContents(dir.path()).size();
    EXPECT_EQ(writeParameterFile(tooLong, defaultForm()).error,
              "The parameters are not saved: the path " + pathForMessage(tooLong) +
                  " would be 4096 bytes long, more than the 4095 bytes a path may have.");
    EXPECT_EQ(treeContents(dir.path()).size(), entries);
}

// A reader's refusal of a path of many lines shows it shortened, with the
// file's name and the reason after it in sight.
TEST(ParameterFile, RefusalsOfALongPathKeepTheirReasonInSight)
{
    const ScratchDir dir("tamris-parameter-long-path");
    // Two names of 200 bytes push the path over kLongestWholePath, though either alone is a valid
    // folder name. The ASSERT in the loop confirms the length, without which the test would say
    // nothing about shortening.
    const fs::path folder = dir.path() / std::string(200, 'a') / std::string(200, 'b');
    fs::create_directories(folder);
    put(folder / "garbled.par", "1 2 x");
    const struct {
        const char* name;
        const char* before;  // the path in the message
        const char* after;
    } cases[] = {
        {"absent.par", "The parameter file ", " could not be found."},
        {"garbled.par", "The file ",
         " is not a TAMRIS parameter file: number 3 (LB) reads \"x\", which is not a number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / c.name;
        ASSERT_GT(path.native().size(), kLongestWholePath);
        const std::string shown = pathForMessage(path);
        EXPECT_LE(shown.size(), kLongestWholePath);
        EXPECT_EQ(shown.substr(shown.size() - std::strlen(c.name) - 1), "/" + std::string(c.name));
        // The whole message is compared, so the path must be shortened exactly as pathForMessage
        // does it, with the full reason behind it.
        EXPECT_EQ(readParameterFile(path).error, c.before + shown + c.after);
    }
}

// Nothing but a regular file is opened, so nothing blocks or floods the
// reader, and a file larger than any parameter file is not read whole.
TEST(ParameterFile, OnlyARegularFileOfBoundedSizeIsRead)
{
    const ScratchDir dir("tamris-parameter-kinds");
    const fs::path fifo = dir.path() / "fifo.par";
    ASSERT_TRUE(makeFifo(fifo));
    // The expected message speaks of a character device, so the reader has to judge what the link
    // points to, not the link itself. Reading /dev/zero would never reach an end.
    fs::create_symlink("/dev/zero", dir.path() / "zero.par");
    fs::create_directory(dir.path() / "folder.par");
    // Padded with spaces to 1048577 bytes, one more than 1 MiB; the next file has exactly 1048576.
    // Spaces after the 70th number do not affect parsing, so size alone decides between the two.
    put(dir.path() / "large.par", kDefaultLine + std::string((1u << 20) + 1 - kDefaultLine.size(), ' '));
    put(dir.path() / "largest.par", kDefaultLine + std::string((1u << 20) - kDefaultLine.size(), ' '));

    const struct {
        const char* name;
        const char* says; // nullptr: read
    } cases[] = {
        {"fifo.par", " could not be read: it is a FIFO (named pipe)."},
        {"zero.par", " could not be read: it is a character device."},
        {"folder.par", " could not be read: it is a folder."},
        {"absent.par", " could not be found."},
        {"large.par", " could not be read: it holds 1048577 bytes, and a parameter file (one line of 70 numbers) "
                      "is never larger than 1 MiB."},
        {"largest.par", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.path() / c.name;
        // Opening a FIFO for reading normally blocks until a writer appears. This object is made
        // before the read, and released() afterwards tells whether the reader had waited for one.
        const FifoRelease release(fifo);
        const Result<ParameterValues> r = readParameterFile(path);
        EXPECT_FALSE(release.released()) << "the reader waited for a writer";
        if (!c.says) {
            ASSERT_TRUE(r.ok()) << r.error;
            EXPECT_EQ(*r.value, defaultForm());
            continue;
        }
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, "The parameter file " + path.string() + c.says);
    }
}

// Cut, extended and byte-flipped copies of a good file: each is read or
// refused with a reason, never anything else; what is read is 70 numbers that
// write and read back as themselves.  Some go through a file on disk too.
TEST(ParameterFile, MutatedFilesAreReadOrRefused)
{
    const ScratchDir dir("tamris-parameters");
    // The fixed seed lets a failing mutation come up again on the next run.
    std::mt19937 random(20240611u);
    ParameterValues varied = defaultForm();
    // The values run from -20 to about 74.5 and are rounded to float first, so they have long
    // fractions that the text must carry. Index 5 keeps its whole number.
    for (int i = 0; i < kParameterCount; ++i)
        if (!kParameterFileFields[i].integer()) varied[i] = static_cast<float>(i * 1.37 - 20);
    const std::string seeds[] = {kDefaultLine, formatParameterLine(varied)};
    // Characters that numbers, separators and the words inf and nan are made of keep many
    // mutations close to valid text. The array also holds a terminating null, which sizeof noise -
    // 1 leaves out of the draw.
    const char noise[] = " \t\n0123456789.+-eE,xinf\xff";
    int read = 0, refused = 0;
    for (int n = 0; n < 4000; ++n) {
        std::string text = seeds[n % 2];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (random() % 4) {
            // The + 1 allows the full length as a result and avoids a division by zero once an
            // earlier edit has emptied the text.
            case 0: text.resize(random() % (text.size() + 1)); break;
            case 1: text.insert(random() % (text.size() + 1), std::string(1 + random() % 8, noise[random() % (sizeof noise - 1)])); break;
            // An empty text has no byte to replace, and the remainder by its size would be
            // undefined.
            case 2: if (!text.empty()) text[random() % text.size()] = static_cast<char>(random() % 256); break;
            default: if (!text.empty()) text[random() % text.size()] = noise[random() % (sizeof noise - 1)]; break;
            }
        }
        const Result<ParameterValues> r = parseParameterText(text);
        // Every twentieth text, 200 in all, is also written to disk. The file must be accepted or
        // refused just as the same text in memory is.
        if (n % 20 == 0) {
            const fs::path file = dir.path() / ("mutated-" + std::to_string(n));
            // Binary mode keeps the bytes as they are, and the temporary stream closes the file
            // before it is read.
            std::ofstream(file, std::ios::binary) << text;
            const Result<ParameterValues> fromFile = readParameterFile(file);
            ASSERT_EQ(fromFile.ok(), r.ok()) << fromFile.error;
            if (r.ok()) {
                EXPECT_EQ(formatParameterLine(*fromFile.value), formatParameterLine(*r.value));
            }
        }
        if (r.ok()) {
            ++read;
            EXPECT_TRUE(r.error.empty());
            // A mutated text may spell its numbers in unusual ways, so the comparison starts from
            // the formatted line: writing, reading and writing again must leave it unchanged.
            const Result<ParameterValues> again = parseParameterText(formatParameterLine(*r.value));
            ASSERT_TRUE(again.ok()) << again.error;
            EXPECT_EQ(formatParameterLine(*again.value), formatParameterLine(*r.value));
        } else {
            ++refused;
            EXPECT_FALSE(r.error.empty());
        }
    }
    // Both outcomes must be frequent among the 4000 texts. If nearly all were refused or nearly
    // all were read, one branch above would hardly be tested.
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 100);
}
