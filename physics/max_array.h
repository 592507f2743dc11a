#pragma once
// The largest of num_elements doubles, never below 0 (NaN is passed over):
// as it is, and rounded to single precision.
double largestValue(const double* a, int num_elements);
float max_array(const double* a, int num_elements);
