// The fuzz targets' assertion: a broken property aborts, which the fuzzer reports with its input.
#pragma once

#include <cstdlib>

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}
