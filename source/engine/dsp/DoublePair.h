#pragma once

#include "Biquad.h"

#include <cstring>

namespace hoopvane
{
/** Two doubles processed as one SSE2 register (GCC vector extension). Every operation works
    lane by lane exactly as the scalar code would, so results stay bit for bit the same. */
using DoublePair = double __attribute__ ((vector_size (16)));

inline DoublePair loadPair (const double* p) noexcept
{
    DoublePair v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void storePair (double* p, DoublePair v) noexcept { std::memcpy (p, &v, sizeof (v)); }

inline DoublePair splat (double x) noexcept { return DoublePair { x, x }; }

/** flushTiny() for both lanes; an overload, so templates serve one lane and two alike. */
inline DoublePair flushTiny (DoublePair x) noexcept
{
    // |x| < floor is the scalar test, two-sided, in one comparison; NaN passes through alike.
    using Bits = long long __attribute__ ((vector_size (16)));
    constexpr long long magnitudeBits = 0x7fffffffffffffffLL;
    const auto magnitude = (DoublePair) ((Bits) x & Bits { magnitudeBits, magnitudeBits });
    return magnitude < denormalFloor ? DoublePair {} : x;
}
} // namespace hoopvane
