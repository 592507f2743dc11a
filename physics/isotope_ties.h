#pragma once
// The isotope-pair ties: a site tied to the one below it takes that site's
// values, converted to the other isotope of the pair.

#include "calculation_form.h"

// Whether a status value (a mass number) names one of the isotope pairs.
bool isIsotopePairCode(int code);

// Writes the fields of site K+1 (and both spins) when status[K-1] ties it to
// site K (K = 1..5); lower holds site K's working values.
void applyIsotopeTies(int K, const SiteValues& lower, const CalculationModes& modes, CalculationForm& form);
