#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace hoopvane
{
/** 2^octaves within 3e-10 of it (relative), inline instead of a call into the maths library,
    which costs several times as much: for values that only shape the audio and feed no
    decision. octaves is at most 1020; below -1020 it is taken as -1020. */
inline double exp2Approx (double octaves) noexcept
{
    constexpr double ln2 = 0.69314718055994530942;
    // Adding 1.5 * 2^52 rounds to a whole number, which then sits in the low bits of the mantissa.
    constexpr double roundingShift = 0x1.8p52;

    octaves = std::max (octaves, -1020.0);
    const double shifted = octaves + roundingShift;
    const auto whole = std::bit_cast<std::int64_t> (shifted) - std::bit_cast<std::int64_t> (roundingShift);
    const double y = (octaves - (shifted - roundingShift)) * ln2; // |y| <= ln2 / 2

    // e^y by its Taylor series to degree 8: the rest is below 3e-10 of it.
    double p = 1.0 / 40320.0;
    p = p * y + 1.0 / 5040.0;
    p = p * y + 1.0 / 720.0;
    p = p * y + 1.0 / 120.0;
    p = p * y + 1.0 / 24.0;
    p = p * y + 1.0 / 6.0;
    p = p * y + 0.5;
    p = p * y + 1.0;
    p = p * y + 1.0;
    // Times 2^whole, straight into the exponent bits.
    return std::bit_cast<double> (std::bit_cast<std::int64_t> (p) + whole * (std::int64_t { 1 } << 52));
}

/** tanh within 2e-10 of it, inline: for a saturation that only shapes the audio. */
inline double tanhApprox (double x) noexcept
{
    constexpr double twoLog2e = 2.8853900817779268147; // 2 / ln 2
    // tanh |x| = 1 - 2 / (e^(2|x|) + 1), where e^(2|x|) is capped while it is still finite.
    const double e = exp2Approx (std::min (twoLog2e * std::abs (x), 1020.0));
    return std::copysign (1.0 - 2.0 / (e + 1.0), x);
}
} // namespace hoopvane
