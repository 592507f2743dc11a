#include "parameter_file.h"

#include "atomic_write.h"
#include "number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <climits>
#include <fstream>
#include <istream>
#include <optional>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

const std::array<ParameterFileField, kParameterCount> kParameterFileFields = {{
    // Main tab.
    {"Larmor", false}, {"Center", false}, {"LB", false}, {"GB", false}, {"Diso", false},
    {"POWDER", true}, {"Spin", false}, {"Width", false}, {"CQ", false}, {"Alpha", false},
    {"Beta", false}, {"Gamma", false}, {"Eta", false}, {"Skew", false}, {"Span", false},
    // Site 2.
    {"REL_2", false}, {"Larmor_2", false}, {"Diso_2", false}, {"Spin_2", false}, {"CQ_2", false},
    {"Alpha_2", false}, {"Beta_2", false}, {"Gamma_2", false}, {"Eta_2", false}, {"Skew_2", false},
    {"Span_2", false},
    // Site 3.
    {"REL_3", false}, {"Larmor_3", false}, {"Diso_3", false}, {"Spin_3", false}, {"CQ_3", false},
    {"Alpha_3", false}, {"Beta_3", false}, {"Gamma_3", false}, {"Eta_3", false}, {"Skew_3", false},
    {"Span_3", false},
    // Site 4.
    {"REL_4", false}, {"Larmor_4", false}, {"Diso_4", false}, {"Spin_4", false}, {"CQ_4", false},
    {"Alpha_4", false}, {"Beta_4", false}, {"Gamma_4", false}, {"Eta_4", false}, {"Skew_4", false},
    {"Span_4", false},
    // Site 5.
    {"REL_5", false}, {"Larmor_5", false}, {"Diso_5", false}, {"Spin_5", false}, {"CQ_5", false},
    {"Alpha_5", false}, {"Beta_5", false}, {"Gamma_5", false}, {"Eta_5", false}, {"Skew_5", false},
    {"Span_5", false},
    // Site 6.
    {"REL_6", false}, {"Larmor_6", false}, {"Diso_6", false}, {"Spin_6", false}, {"CQ_6", false},
    {"Alpha_6", false}, {"Beta_6", false}, {"Gamma_6", false}, {"Eta_6", false}, {"Skew_6", false},
    {"Span_6", false},
}};

namespace {

// No number is this long; a longer word is refused without being held whole.
constexpr std::size_t kLongestWord = 4096;

std::string integerText(double value)
{
    const int n = std::isfinite(value) && value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : 0;
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    return std::string(buffer, end);
}

std::optional<int> parseInteger(std::string_view word)
{
    if (word.size() > 1 && word.front() == '+' && word[1] != '-') word.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The word as a message can quote it: short, without control bytes.
std::string quotedWord(const std::string& word)
{
    std::string shown;
    for (char c : word.substr(0, 24)) {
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
    int c = buffer->sgetc();
    while (c != std::char_traits<char>::eof() && isSpace(c)) c = buffer->snextc();
    if (c == std::char_traits<char>::eof()) return false;
    while (c != std::char_traits<char>::eof() && !isSpace(c)) {
        if (word.size() < kLongestWord)
            word += static_cast<char>(c);
        else
            tooLong = true;
        c = buffer->snextc();
    }
    return true;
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
        const std::string where = "number " + std::to_string(i + 1) + " (" + field.name + ") reads " + quotedWord(word);
        if (tooLong) return Result<ParameterValues>::failure(where + ", which is too long for a number");
        if (field.integer) {
            const std::optional<int> n = parseInteger(word);
            if (!n) return Result<ParameterValues>::failure(where + ", which is not a whole number");
            values[i] = *n;
        } else {
            const std::optional<double> x = parseNumber(word);
            if (!x) return Result<ParameterValues>::failure(where + ", which is not a number");
            // The form holds single-precision values.
            if (std::isfinite(*x) && std::abs(*x) > FLT_MAX)
                return Result<ParameterValues>::failure(where + ", which is too large");
            values[i] = static_cast<float>(*x);
        }
    }
    return Result<ParameterValues>::success(values);
}

} // namespace

std::string formatParameterLine(const ParameterValues& values)
{
    std::string line;
    auto text = [&](int i) {
        return kParameterFileFields[i].integer ? integerText(values[i]) : numberTextG(values[i]);
    };
    for (int i = 0; i < kParameterMainCount; ++i) {
        if (i > 0) line += "  ";
        line += text(i);
    }
    for (int block = kParameterMainCount; block < kParameterCount; block += kParameterSiteCount) {
        for (int i = block; i < block + kParameterSiteCount; ++i) line += "  " + text(i);
        line += ' ';
    }
    return line;
}

Result<ParameterValues> parseParameterText(std::string_view text)
{
    std::istringstream in{std::string(text)};
    Result<ParameterValues> r = parseParameters(in);
    if (!r.ok()) r.error = "This is not a TAMRIS parameter file: " + r.error + ".";
    return r;
}

Status writeParameterFile(const fs::path& path, const ParameterValues& values)
{
    return writeFileAtomically(path, formatParameterLine(values));
}

Result<ParameterValues> readParameterFile(const fs::path& path)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return Result<ParameterValues>::failure("The parameter file " + path.string() + " is a folder.");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Result<ParameterValues>::failure("The parameter file " + path.string() + " could not be opened.");
    Result<ParameterValues> r = parseParameters(in);
    if (!r.ok()) r.error = "The file " + path.string() + " is not a TAMRIS parameter file: " + r.error + ".";
    return r;
}
