#pragma once
// The largest of num_elements doubles, never below 0 (NaN is passed over).
float max_array(const double* a, int num_elements);
