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

struct ProcessedTreeInput {
    std::vector<std::int32_t> points;  // NP values, point 0 the highest frequency
    std::string nucleus;               // from ExportNucleusTable; empty: none
    double BF = 0;                     // reference frequency, MHz
    double SFO1 = 0;                   // centre frequency, MHz
    double width = 0;                  // spectral width, Hz
    double offset = 0;                 // shift of point 0, ppm
    std::string owner;                 // "user@host"
};

// The tree of a calculated spectrum: its points, the shift of its point 0
// (ppm) and the settings of the run that made it, so that the files describe
// the axis of their own points.
ProcessedTreeInput processedTreeInputFor(std::vector<std::int32_t> points, double offset, const SpectrumRun& run);

// Refuses a tree whose procs file the import would refuse, or whose axis, as a
// reader rebuilds it from the numbers as written (six decimals), would not lie
// on the calculated one.
Status checkProcessedTreeInput(const ProcessedTreeInput& in);

// The texts of the parameter files.  `pathText` is what their path line names.
std::string acqusText(const ProcessedTreeInput& in, const std::string& pathText);
std::string procsText(const ProcessedTreeInput& in, const std::string& pathText, bool withAxisBlock);

// Checks the input, makes root and its three sub-directories (existing ones
// are reused) and writes the tree's files, all of them or none: on failure an
// earlier tree is left as it was and the folders this call made are removed.
// `root` must be a root whose parent exists.  The message of a failure names
// the folder or file.
Status writeProcessedTree(const std::filesystem::path& root, const ProcessedTreeInput& in);

// The user and machine that write the files, as "user@host".
std::string ownerIdentifier();
