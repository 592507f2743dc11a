#include "processed_data.h"

#include "form_fields.h"
#include "grid_memory.h"
#include "message_path.h"
#include "number_text.h"
#include "parameter_validation.h"
#include "regular_file.h"

#include <algorithm>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The first two white-space-delimited tokens of a line (either may be empty).
std::pair<std::string_view, std::string_view> firstTwoTokens(std::string_view line)
{
    std::string_view tokens[2];
    for (std::string_view& token : tokens) {
        while (!line.empty() && isBlankChar(line.front())) line.remove_prefix(1);
        std::size_t n = 0;
        while (n < line.size() && !isBlankChar(line[n])) ++n;
        token = line.substr(0, n);
        line.remove_prefix(n);
    }
    return {tokens[0], tokens[1]};
}

std::string quoted(std::string_view label)
{
    return "\"" + std::string(label) + "\"";
}

// A value read from the file, in the fewest digits that give it back.
std::string exactText(double value)
{
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Point i of the axis: point 0 at OFFSET, then one spacing SW_p / SF / SI
// lower each, evaluated in this order.
double shiftOf(const ProcsRecords& r, double i)
{
    return r.OFFSET - (i * (r.SW_p / r.SF)) / r.SI;
}

// The centre at which a calculation of SI points over the same width puts
// the centres of its bins onto these points: its highest bin, point 0, ends
// half a bin above point 0, so the centre lies (SI + 1) / 2 points below it.
double centreOf(const ProcsRecords& r)
{
    const double vII = r.SF * 1000000.0;
    return shiftOf(r, (r.SI + 1.0) / 2.0) * vII / 1000000.0 + vII;
}

// The points from..to, each finite and apart from the one before it, in the
// double precision in which the overlay holds and draws them.
std::string pointsRefusal(const ProcsRecords& r, const std::string& where, int from, int to)
{
    double previous = shiftOf(r, from);
    bool apart = std::isfinite(previous);
    for (int i = from + 1; apart && i <= to; ++i) {
        const double x = shiftOf(r, i);
        apart = std::isfinite(x) && x != previous;
        previous = x;
    }
    if (apart) return {};
    return where + " gives OFFSET = " + exactText(r.OFFSET) + ", SW_p = " + exactText(r.SW_p) + " and SF = " +
           exactText(r.SF) + ": its points do not lie at distinct, finite shifts.";
}

// A value as the import writes it into a field (the text of its float) and
// a calculation then reads it back (times the field's factor); nullopt: no
// number.
std::optional<float> asFieldReadsIt(double value, FormField field)
{
    const float scale = formField(field).scale;
    const std::optional<float> read = parseFloatText(floatText(value), scale);
    if (!read) return std::nullopt;
    return *read * scale;
}

// Why the window that the import writes into Center, Width and Larmor is
// one no calculation takes; empty when every calculation takes it.
std::string windowRefusal(const ProcsRecords& r, const std::string& where)
{
    const double centreMHz = centreOf(r) / 1000000.0;
    const std::optional<float> larmor = asFieldReadsIt(r.SF, FormField::Larmor);
    const std::optional<float> centre = asFieldReadsIt(centreMHz, FormField::Center);
    const std::optional<float> width = asFieldReadsIt(r.SW_p, FormField::Width);
    const std::string cannot = ", which no calculation can use.";
    if (!larmor || *larmor == 0.0f)
        return where + " gives SF = " + exactText(r.SF) + ": the Larmor field would read " + floatText(r.SF) +
               " MHz" + cannot;
    if (!centre)
        return where + " gives OFFSET = " + exactText(r.OFFSET) + ": the Center field would read " +
               floatText(centreMHz) + " MHz" + cannot;
    if (!width || !isUsableWidth(*width, *centre))
        return where + " gives SW_p = " + exactText(r.SW_p) + ": the Width field would read " + floatText(r.SW_p) +
               " Hz at a Center of " + floatText(centreMHz) + " MHz" + cannot;
    return {};
}

} // namespace

std::optional<std::string_view> jcampRecordValue(std::string_view text, std::string_view label)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const auto [first, second] = firstTwoTokens(line);
        if (first == label) return second;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return std::nullopt;
}

Result<ProcsRecords> parseProcsText(std::string_view text, const std::string& fileName)
{
    using R = Result<ProcsRecords>;
    const std::string where = "The procs file " + fileName;
    ProcsRecords records;

    auto integerRecord = [&](std::string_view label, bool required, int& into) -> std::string {
        const std::optional<std::string_view> token = jcampRecordValue(text, label);
        if (!token) return required ? where + " has no " + quoted(label) + " record." : std::string();
        const std::optional<int> value = parseWholeNumber(*token);
        if (value) {
            into = *value;
            return {};
        }
        // Sign and digits only: a whole number, but none that an int holds.
        const std::string_view digits = trimmed(*token);
        const std::size_t first = !digits.empty() && (digits.front() == '-' || digits.front() == '+') ? 1 : 0;
        if (digits.size() > first && digits.find_first_not_of("0123456789", first) == std::string_view::npos)
            return where + " gives " + std::string(label) + " " + std::string(digits) + ", which is out of range.";
        return where + " holds no whole number after " + quoted(label) + ".";
    };
    // inForm: the value goes into a field of the form (SW_p into Width, SF
    // into Larmor), which holds single precision.
    auto realRecord = [&](std::string_view label, bool inForm, double& into) -> std::string {
        const std::optional<std::string_view> token = jcampRecordValue(text, label);
        if (!token) return where + " has no " + quoted(label) + " record.";
        const DoubleText value = readDoubleText(*token);
        const std::string gives = where + " gives " + std::string(label) + " " + std::string(*token);
        // A number all the same, only beyond what a double holds (1e400).
        if (value.fault == NumberFault::TooLarge) return gives + ", which lies beyond double precision.";
        if (value.fault != NumberFault::None) return where + " holds no number after " + quoted(label) + ".";
        if (!std::isfinite(value.value)) return gives + ", which is not a finite number.";
        if (inForm && !(std::fabs(value.value) < kFloatOverflow))
            return gives + ", which lies beyond single precision.";
        into = value.value;
        return {};
    };

    std::string error = integerRecord("##$SI=", true, records.SI);
    if (error.empty()) error = realRecord("##$OFFSET=", false, records.OFFSET);
    if (error.empty()) error = realRecord("##$SW_p=", true, records.SW_p);
    if (error.empty()) error = realRecord("##$SF=", true, records.SF);
    if (error.empty()) error = integerRecord("##$BYTORDP=", false, records.BYTORDP);
    if (error.empty()) error = integerRecord("##$DTYPP=", false, records.DTYPP);
    if (!error.empty()) return R::failure(error);

    if (records.SI < 2)
        return R::failure(where + " gives SI = " + std::to_string(records.SI) + ": a spectrum needs at least 2 points.");
    if (!(records.SF > 0))
        return R::failure(where + " gives SF = " + exactText(records.SF) +
                          ": the spectrometer frequency must be above 0.");
    // 0 puts every point at one shift, a negative width turns the axis round.
    if (!(records.SW_p > 0))
        return R::failure(where + " gives SW_p = " + exactText(records.SW_p) +
                          ": the spectral width must be above 0.");
    if (records.BYTORDP != 0 && records.BYTORDP != 1)
        return R::failure(where + " gives BYTORDP = " + std::to_string(records.BYTORDP) +
                          ": only 0 (little-endian) and 1 (big-endian) can be read.");
    if (records.DTYPP != 0 && records.DTYPP != 2)
        return R::failure(where + " gives DTYPP = " + std::to_string(records.DTYPP) +
                          ": only 0 (32-bit integers) and 2 (64-bit floats) can be read.");
    // The ends of the axis, where its values are largest, at once; all of it
    // once 1r is known to hold SI points.
    error = pointsRefusal(records, where, 0, 1);
    if (error.empty()) error = pointsRefusal(records, where, records.SI - 2, records.SI - 1);
    if (error.empty()) error = windowRefusal(records, where);
    if (!error.empty()) return R::failure(error);
    return R::success(records);
}

Status checkProcsPoints(const ProcsRecords& records, const std::string& fileName)
{
    std::string refusal = pointsRefusal(records, "The procs file " + fileName, 0, records.SI - 1);
    return refusal.empty() ? Status::success() : Status::failure(std::move(refusal));
}

Result<std::vector<double>> decodeOneR(std::string_view bytes, const ProcsRecords& records, const std::string& fileName)
{
    using R = Result<std::vector<double>>;
    const int width = records.bytesPerPoint();
    const std::uintmax_t needed = static_cast<std::uintmax_t>(records.SI) * static_cast<std::uintmax_t>(width);
    if (records.SI < 0 || bytes.size() < needed)
        return R::failure("The 1r file " + fileName + " holds " + std::to_string(bytes.size()) + " bytes, fewer than the " +
                          std::to_string(needed) + " that SI = " + std::to_string(records.SI) + " points need.");

    std::vector<double> values(static_cast<std::size_t>(records.SI));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < values.size(); ++i, p += width) {
        std::uint64_t word = 0;
        for (int b = 0; b < width; ++b) {
            const int shift = records.BYTORDP == 1 ? 8 * (width - 1 - b) : 8 * b;
            word |= static_cast<std::uint64_t>(p[b]) << shift;
        }
        if (width == 4) {
            values[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(word));
        } else {
            double v;
            std::memcpy(&v, &word, sizeof v);
            const std::string point = " (point " + std::to_string(i) + ").";
            if (!std::isfinite(v))
                return R::failure("The 1r file " + fileName + " holds a value that is not a finite number" + point);
            // The overlay is normalised in single precision, as the calculated curve is.
            if (!(std::fabs(v) < kFloatOverflow))
                return R::failure("The 1r file " + fileName + " holds a value that lies beyond single precision" +
                                  point);
            values[i] = v;
        }
    }
    return R::success(std::move(values));
}

ProcessedSpectrum spectrumFrom(const ProcsRecords& rec, std::vector<double> values)
{
    ProcessedSpectrum s;
    s.records = rec;
    s.values = std::move(values);
    s.ppm.resize(static_cast<std::size_t>(rec.SI));
    for (int i = 0; i < rec.SI; ++i) s.ppm[static_cast<std::size_t>(i)] = shiftOf(rec, i);
    s.vII = rec.SF * 1000000.0;
    s.expmid = centreOf(rec);
    s.expwidth = rec.SW_p;
    return s;
}

namespace {

// A file of the spectrum that is not there, or not a readable regular file.
std::string unreadableMessage(const char* name, const fs::path& path, const FileRead& file)
{
    if (file.missing) return "The " + std::string(name) + " file could not be found: " + pathForMessage(path);
    return "The " + std::string(name) + " file could not be read: " + pathForMessage(path) + " " + file.problem + ".";
}

// An amount of memory in bytes, KB, MB or GB with one decimal, rounded up
// (a need) or down (what is there), so that a need above what is there never
// reads as the same amount.
std::string memoryText(double bytes, bool roundUp)
{
    if (!(bytes > 0.0)) return "0 bytes";
    const char* const units[] = {"bytes", "KB", "MB", "GB", "TB"};
    int unit = 0;
    double amount = bytes;
    while (unit < 4 && amount >= 1024.0) {
        amount /= 1024.0;
        ++unit;
    }
    const double scale = unit == 0 ? 1.0 : 10.0;
    amount = (roundUp ? std::ceil(amount * scale) : std::floor(amount * scale)) / scale;
    return floatText(amount) + " " + units[unit];
}

} // namespace

double readerBytesPerPoint(const ProcsRecords& records)
{
    return records.bytesPerPoint() + 2.0 * sizeof(double);
}

Result<ProcessedSpectrum> readProcessedSpectrum(const fs::path& oneR, const ImportMemory& memory)
{
    using R = Result<ProcessedSpectrum>;
    // The parameters are those of the directory that holds the chosen file,
    // whatever the file and the folders above it are called.
    const fs::path procsPath = oneR.parent_path() / "procs";
    // A procs file is a few kilobytes of text; anything far larger is not one,
    // and is not read into memory whole.
    constexpr std::uintmax_t kLargestProcs = 16u << 20;
    const FileRead procs = readRegularFile(procsPath, kLargestProcs + 1);
    if (!procs.bytes) return R::failure(unreadableMessage("procs", procsPath, procs));
    const std::uintmax_t procsSize = std::max<std::uintmax_t>(procs.size, procs.bytes->size());
    if (procsSize > kLargestProcs)
        return R::failure("The procs file " + pathForMessage(procsPath) + " holds " + std::to_string(procsSize) +
                          " bytes, far more than a procs file does.");
    Result<ProcsRecords> records = parseProcsText(*procs.bytes, pathForMessage(procsPath));
    if (!records.ok()) return R::failure(records.error);
    const ProcsRecords& rec = *records.value;

    // Only the points that procs declares are read; what follows them is not
    // ours.  The file is looked at first, and the memory checked before
    // anything is allocated for the points, as the calculation checks its
    // grid: a valid but huge SI would otherwise run the program out of
    // memory half-way.  A file too short for SI is read as it is, and refused.
    const std::uintmax_t pointBytes =
        static_cast<std::uintmax_t>(rec.SI) * static_cast<std::uintmax_t>(rec.bytesPerPoint());
    const FileRead look = readRegularFile(oneR, 0);
    if (!look.bytes) return R::failure(unreadableMessage("1r", oneR, look));
    const double needed = look.size >= pointBytes ? rec.SI * (readerBytesPerPoint(rec) + memory.callerBytesPerPoint)
                                                  : static_cast<double>(look.size);
    if (!(needed <= memory.availableBytes)) {
        return R::failure("The spectrum " + pathForMessage(oneR) + " has SI = " + std::to_string(rec.SI) +
                          " points; reading and drawing them needs " + memoryText(needed, true) +
                          " of memory, more than the " + memoryText(memory.availableBytes, false) +
                          " available now.");
    }
    const FileRead points = readRegularFile(oneR, pointBytes);
    if (!points.bytes) return R::failure(unreadableMessage("1r", oneR, points));
    Result<std::vector<double>> values = decodeOneR(*points.bytes, rec, pathForMessage(oneR));
    if (!values.ok()) return R::failure(values.error);
    const Status axis = checkProcsPoints(rec, pathForMessage(procsPath));
    if (!axis.ok()) return R::failure(axis.error);

    return R::success(spectrumFrom(rec, std::move(*values.value)));
}

Result<ProcessedSpectrum> readProcessedSpectrum(const fs::path& oneR)
{
    return readProcessedSpectrum(oneR, ImportMemory{0.0, availableMemoryBytes()});
}

std::string encodeOneR(const std::vector<std::int32_t>& points)
{
    std::string bytes(points.size() * 4, '\0');
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto word = static_cast<std::uint32_t>(points[i]);
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<char>((word >> (8 * b)) & 0xFFu);
    }
    return bytes;
}
