#pragma once

// The statistics every figure of the benchmarks is given in, computed one way throughout.
#include <algorithm>
#include <chrono>
#include <vector>

namespace benchstats {

// Milliseconds of the steady clock since `start`.
inline double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The middle value, or the mean of the two middle values of an even count; 0 when empty.
template <typename T>
T median(std::vector<T> values)
{
    if (values.empty())
        return T();
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value below which `percent` of the values lie (nearest rank); 0 when empty.
inline double percentile(std::vector<double> values, double percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(percent / 100.0 * double(values.size())));
    return values[at];
}

} // namespace benchstats
