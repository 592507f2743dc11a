#include "max_array.h"

float max_array(const double* a, int num_elements)
{
    double max = 0.0;
    for (int i = 0; i < num_elements; ++i)
        if (a[i] > max) max = a[i];
    return static_cast<float>(max);
}
