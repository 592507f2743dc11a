#pragma once
// Reading a one-dimensional TopSpin processed spectrum: the records of `procs`
// that place and decode the points, and the points of `1r` beside it.  Point i
// lies at OFFSET - i * (SW_p / SF) / SI ppm, as TopSpin and its readers place
// it: point 0 sits at OFFSET itself.

#include "file_status.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What `procs` says about `1r`.  The reals are held as read, in double
// precision: near 1e6 ppm (a first overtone) a float's step is several points.
struct ProcsRecords {
    int SI = 0;          // number of points
    double OFFSET = 0;   // shift of point 0, ppm
    double SW_p = 0;     // spectral width, Hz
    double SF = 0;       // spectrometer frequency, MHz
    int BYTORDP = 0;     // 0 little-endian, 1 big-endian
    int DTYPP = 0;       // 0 32-bit integers, 2 64-bit floats

    int bytesPerPoint() const { return DTYPP == 2 ? 8 : 4; }
};

// An imported spectrum, complete: nothing of it is used unless all of it read.
struct ProcessedSpectrum {
    ProcsRecords records;
    std::vector<double> ppm;     // shift of each point, ppm
    std::vector<double> values;  // the points as stored, in file order
    double vII = 0;              // SF in Hz
    double expmid = 0;           // centre of the window, Hz
    double expwidth = 0;         // SW_p, Hz
};

// The value token of a JCAMP-DX record: the first line whose first
// white-space-delimited token is the label ("##$SI="), its value the next
// token; LF or CR LF line ends.  nullopt when no line has the label.
std::optional<std::string_view> jcampRecordValue(std::string_view text, std::string_view label);

// The records of a `procs` text, in any order.  SI, OFFSET, SW_p and SF must be
// there with finite numbers (2 <= SI, SF > 0, SW_p > 0; SW_p and SF, which go
// into the form, within single precision's range); BYTORDP and DTYPP count as
// 0 when missing.  Refused as well: an axis whose first or last two points are
// not distinct, finite shifts in double precision (checkProcsPoints looks at
// all of them), and a window whose Center, Width or Larmor, as the import
// writes them into the form, no calculation accepts.  `fileName` goes into the
// messages.
Result<ProcsRecords> parseProcsText(std::string_view text, const std::string& fileName);

// Refuses an axis of which two neighbouring points fall on one shift, or a
// point has no finite shift; the message names the records.
// It visits every point: run it once 1r is known to hold SI of them.
Status checkProcsPoints(const ProcsRecords& records, const std::string& fileName);

// The SI points of a `1r` image as `records` declare them; refused when the
// image holds fewer, or a 64-bit float that is not finite or lies beyond
// single precision.
Result<std::vector<double>> decodeOneR(std::string_view bytes, const ProcsRecords& records,
                                       const std::string& fileName);

// The axis and window of the points that `records` describe.
ProcessedSpectrum spectrumFrom(const ProcsRecords& records, std::vector<double> values);

// The memory an import may take: what the caller keeps of each point besides
// the reader's own (its curve, say), and the bytes available for all of it.
struct ImportMemory {
    double callerBytesPerPoint = 0;
    double availableBytes = 0;
};

// Bytes the reader holds of each point while it reads: the point as `1r`
// stores it, its value and its shift.
double readerBytesPerPoint(const ProcsRecords& records);

// The spectrum whose `1r` is `oneR`, with the `procs` of the same directory.
// Refused, before anything is allocated for the points, when SI points would
// not fit `memory`; the one-argument form counts the reader's bytes alone
// against the memory available now.
Result<ProcessedSpectrum> readProcessedSpectrum(const std::filesystem::path& oneR, const ImportMemory& memory);
Result<ProcessedSpectrum> readProcessedSpectrum(const std::filesystem::path& oneR);

// The 4 * points.size() bytes of a `1r` of 32-bit little-endian integers.
std::string encodeOneR(const std::vector<std::int32_t>& points);
