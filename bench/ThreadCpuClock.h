#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

namespace hoopvane::bench
{
/** CPU time of the calling thread in nanoseconds: what one block costs this thread, whatever else
    the shared machine runs meanwhile (it still moves with cache and frequency effects). */
inline std::int64_t threadCpuNanoseconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (std::int64_t) t.tv_sec * 1000000000 + t.tv_nsec;
}

inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + (long) values.size() / 2;
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}
} // namespace hoopvane::bench
