#pragma once
// The TopSpin processed-data tree that a calculated spectrum is exported as:
// root/1/{acqus,acqu} and root/1/pdata/1/{1r,procs,proc}, the parameter files
// in JCAMP-DX 5.0 text from fixed templates with a few values filled in.

#include "file_status.h"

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

// The texts of the parameter files.  `pathText` is what their path line names.
std::string acqusText(const ProcessedTreeInput& in, const std::string& pathText);
std::string procsText(const ProcessedTreeInput& in, const std::string& pathText, bool withAxisBlock);

// Makes root and its three sub-directories (existing ones are reused) and
// writes the tree's files, each whole or not at all.  `root` must be a root
// whose parent exists.  On failure the message names the folder or file.
Status writeProcessedTree(const std::filesystem::path& root, const ProcessedTreeInput& in);

// The user and machine that write the files, as "user@host".
std::string ownerIdentifier();
