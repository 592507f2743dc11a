#include "parameter_file.h"

#include "atomic_write.h"
#include "message_path.h"
#include "number_fault_words.h"
#include "number_text.h"
#include "path_limit.h"
#include "regular_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <climits>
#include <istream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The main tab interleaves the spectrum settings with the site values.
constexpr FormField kMainTabOrder[kParameterMainCount] = {
    FormField::Larmor, FormField::Center, FormField::LB,    FormField::GB,   FormField::Diso,
    FormField::POWDER, FormField::Spin,   FormField::Width, FormField::CQ,   FormField::Alpha,
    FormField::Beta,   FormField::Gamma,  FormField::Eta,   FormField::Skew, FormField::Span,
};
// Each site block begins with its relative intensity.
constexpr FormField kSiteBlockOrder[kParameterSiteCount] = {
    FormField::REL,   FormField::Larmor, FormField::Diso, FormField::Spin, FormField::CQ,   FormField::Alpha,
    FormField::Beta,  FormField::Gamma,  FormField::Eta,  FormField::Skew, FormField::Span,
};

constexpr std::array<ParameterFileField, kParameterCount> fileOrder()
{
    // The main tab fills indices 0 to 14 as site 1, then sites 2 to 6 take 11 entries each. Larmor
    // of site 3 thus lands at 15 + 11 + 1 = 27. The counts must keep adding up to the array size,
    // 15 + 5 * 11 = 70, since the index is not checked.
    std::array<ParameterFileField, kParameterCount> fields{};
    int i = 0;
    for (FormField f : kMainTabOrder) fields[i++] = {f, 1};
    for (int site = 2; site <= 6; ++site)
        for (FormField f : kSiteBlockOrder) fields[i++] = {f, site};
    return fields;
}

} // namespace

const std::array<ParameterFileField, kParameterCount> kParameterFileFields = fileOrder();

namespace {

// No number is this long; a longer word is refused without being held whole.
constexpr std::size_t kLongestWord = 4096;

std::string integerText(double value)
{
    // The range is tested before the cast because converting NaN or an out-of-range double to int
    // is undefined; such values are written as 0. A fraction is cut toward zero, so 2.9 gives 2.
    const int n = std::isfinite(value) && value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : 0;
    // The longest int, -2147483648, takes 11 characters, so the conversion cannot run out of room.
    // It writes no terminator, hence the string is built from the end pointer.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    return std::string(buffer, end);
}

// The word as a message can quote it: short, without control bytes.
std::string quotedWord(const std::string& word)
{
    std::string shown;
    for (char c : word.substr(0, 24)) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control bytes.
        const auto u = static_cast<unsigned char>(c);
        shown += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    if (word.size() > 24) shown += "...";
    return "\"" + shown + "\"";
}

// The next white-space separated word; false at the end of the input.
bool nextWord(std::istream& in, std::string& word, bool& tooLong)
{
    word.clear();
    tooLong = false;
    std::streambuf* buffer = in.rdbuf();
    // Reading straight from the buffer leaves the stream's state flags alone, so the end of input
    // shows only in the return value.
    int c = buffer->sgetc();
    while (c != std::char_traits<char>::eof() && isBlankChar(c)) c = buffer->snextc();
    if (c == std::char_traits<char>::eof()) return false;
    while (c != std::char_traits<char>::eof() && !isBlankChar(c)) {
        // The excess is dropped but still consumed, up to the next blank or the end.
        if (word.size() < kLongestWord)
            word += static_cast<char>(c);
        else
            tooLong = true;
        c = buffer->snextc();
    }
    return true;
}

// Editors on Windows begin a UTF-8 file with a byte-order mark, which is no
// part of its numbers.
std::string withoutByteOrderMark(std::string_view text)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (text.substr(0, kMark.size()) == kMark) text.remove_prefix(kMark.size());
    return std::string(text);
}

// The 70 values, or why the input is refused (a clause that follows "...: ").
Result<ParameterValues> parseParameters(std::istream& in)
{
    ParameterValues values{};
    std::string word;
    for (int i = 0; i < kParameterCount; ++i) {
        bool tooLong = false;
        if (!nextWord(in, word, tooLong)) {
            const std::string count = std::to_string(i);
            return Result<ParameterValues>::failure("it holds " + count + (i == 1 ? " number" : " numbers") +
                                                    " where " + std::to_string(kParameterCount) + " are needed");
        }
        const ParameterFileField& field = kParameterFileFields[i];
        const std::string where = "number " + std::to_string(i + 1) + " (" + field.name() + ") reads " + quotedWord(word);
        if (tooLong) return Result<ParameterValues>::failure(where + ", which is too long for a number");
        const FormFieldInfo& info = formField(field.field);
        auto refused = [&](NumberFault fault) {
            return Result<ParameterValues>::failure(where + ", which is " + numberFaultWords(fault, word, &info));
        };
        if (field.integer()) {
            // As the calculation reads the field: 40, 40.0 and 4e1 alike.
            const IntegerText n = parseIntegerText(word);
            if (n.fault == NumberFault::TooLarge) return refused(NumberFault::TooLarge);
            if (n.fault != NumberFault::None) return refused(NumberFault::NotWhole);
            values[i] = n.value;
        } else {
            // As the calculation reads the field: "nan" and "inf" are no
            // number it can use, nor a value that rounds to no finite float
            // (the largest float itself is one), in Hz for the MHz fields.
            const FloatText f = readFloatText(word, info.scale);
            if (f.fault != NumberFault::None) return refused(f.fault);
            values[i] = f.value;
        }
    }
    return Result<ParameterValues>::success(values);
}

} // namespace

std::string formatParameterLine(const ParameterValues& values)
{
    std::string line;
    auto text = [&](int i) {
        return kParameterFileFields[i].integer() ? integerText(values[i]) : floatText(values[i]);
    };
    for (int i = 0; i < kParameterMainCount; ++i) {
        if (i > 0) line += "  ";
        line += text(i);
    }
    // Blocks start at 15, 26, 37, 48 and 59. The space closing each one makes three between blocks
    // and leaves one at the end of the line; the parser accepts runs of blanks of any length.
    for (int block = kParameterMainCount; block < kParameterCount; block += kParameterSiteCount) {
        for (int i = block; i < block + kParameterSiteCount; ++i) line += "  " + text(i);
        line += ' ';
    }
    return line;
}

Result<ParameterValues> parseParameterText(std::string_view text)
{
    std::istringstream in{withoutByteOrderMark(text)};
    Result<ParameterValues> r = parseParameters(in);
    if (!r.ok()) r.error = "This is not a TAMRIS parameter file: " + r.error + ".";
    return r;
}

Status writeParameterFile(const fs::path& path, const ParameterValues& values)
{
    // Checked first, so a refused path leaves an existing file untouched.
    const Status fits = checkPathLength(path, "The parameters are not saved: ");
    if (!fits.ok()) return fits;
    return writeFileAtomically(path, formatParameterLine(values));
}

Result<ParameterValues> readParameterFile(const fs::path& path)
{
    using R = Result<ParameterValues>;
    // One line of 70 numbers: a file larger than this is no parameter file,
    // and is not read into memory whole.
    constexpr std::uintmax_t kLargestParameterFile = 1u << 20;
    const std::string where = "The parameter file " + pathForMessage(path);
    const FileRead file = readRegularFile(path, kLargestParameterFile + 1);
    if (file.missing) return R::failure(where + " could not be found.");
    if (!file.bytes) return R::failure(where + " could not be read: it " + file.problem + ".");
    const std::uintmax_t size = std::max<std::uintmax_t>(file.size, file.bytes->size());
    if (size > kLargestParameterFile)
        return R::failure(where + " could not be read: it holds " + std::to_string(size) +
                          " bytes, and a parameter file (one line of 70 numbers) is never larger than 1 MiB.");
    std::istringstream in{withoutByteOrderMark(*file.bytes)};
    Result<ParameterValues> r = parseParameters(in);
    if (!r.ok()) r.error = "The file " + pathForMessage(path) + " is not a TAMRIS parameter file: " + r.error + ".";
    return r;
}
