#pragma once
// The TopSpin processed-data tree that a calculated spectrum is exported as:
// root/1/{acqus,acqu} and root/1/pdata/1/{1r,procs,proc}, the parameter files
// in JCAMP-DX 5.0 text from fixed templates with a few values filled in.

#include "file_status.h"
#include "spectrum_result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The nucleus written into NUC1 and AXNUC for the main site's spin; a spin
// that is not here gets no acquisition files and no block of axis records.
struct ExportNucleus {
    float spin;
    const char* nucleus;
};
extern const std::array<ExportNucleus, 6> ExportNucleusTable;

// The row's nucleus, or an empty text when the spin has no row.
std::string exportNucleusFor(float spin);

// The axis is the calculated one: point i (of NP) at offset - i * width /
// (BF * NP) ppm.  Two readers rebuild it: TopSpin's from procs (point i at
// OFFSET - i * SW_p / (SF * SI)) and the one that takes acqus (the carrier
// (SFO1 - SF) * 1e6 Hz at point SI / 2, points SW_h / SI apart).
struct ProcessedTreeInput {
    std::vector<std::int32_t> points;  // NP values, point 0 the highest frequency
    std::string nucleus;               // from ExportNucleusTable; empty: none
    double BF = 0;                     // reference frequency, MHz
    double width = 0;                  // spectral width, Hz
    double offset = 0;                 // shift of point 0, ppm
    std::string owner;                 // "user@host"
};

// The tree of a calculated spectrum: its points, the shift of its point 0
// (ppm) and the settings of the run that made it, so that the files describe
// the axis of their own points.
ProcessedTreeInput processedTreeInputFor(std::vector<std::int32_t> points, double offset, const SpectrumRun& run);

// Refuses a tree whose procs file the import would refuse, or whose axis, as
// either reader rebuilds it from the numbers as written, would lie more than
// 1/100 of a point off the calculated one or off the other reader's, on the
// ppm scale or, for procs, in the absolute frequencies SF * (1e6 + ppm) Hz
// that Open Spectrum's Hz axis draws.
Status checkProcessedTreeInput(const ProcessedTreeInput& in);

// The texts of the parameter files.  `pathText` is what their path line
// names; a control character of it (a line break, say) is written as "?", so
// that no path becomes a record.
std::string acqusText(const ProcessedTreeInput& in, const std::string& pathText);
std::string procsText(const ProcessedTreeInput& in, const std::string& pathText, bool withAxisBlock);

// The numbers of the axis as the files write them: OFFSET, SW_p (and SW_h),
// SF (and BF1), each with the fewest decimals, six at least, that put
// TopSpin's axis within 1/100 of a point of the calculated one, in ppm and in
// Hz; and SFO1, the frequency of point SI / 2 that procs gives, with as many
// decimals (six at least) as put the acqus reader's axis on the calculated one
// and on TopSpin's.
struct AxisTexts {
    std::string OFFSET, SW_p, SF, SFO1;
};
AxisTexts axisTexts(const ProcessedTreeInput& in);

// Checks the input and the root's path, makes root and its three
// sub-directories (existing ones are reused) and writes the tree's files, all
// of them or none: on failure an earlier tree is left as it was and the
// folders this call made are removed.  `root` must be a root whose parent
// exists.  The message of a failure names the folder or file.
Status writeProcessedTree(const std::filesystem::path& root, const ProcessedTreeInput& in);

// The user and machine that write the files, as "user@host".
std::string ownerIdentifier();
