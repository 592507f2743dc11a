/*
 * One scan whose running maximum starts at 0, so an empty array yields 0.
 */
#include "max_array.h"

double largestValue(const double* a, int num_elements)
{
    double max = 0.0;
    for (int i = 0; i < num_elements; ++i)
        if (a[i] > max) max = a[i];
    return max;
}

float max_array(const double* a, int num_elements)
{
    return static_cast<float>(largestValue(a, num_elements));
}
