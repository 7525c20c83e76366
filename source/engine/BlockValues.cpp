/*
 * Turns one parameter snapshot into the double-precision values a block runs on. Most fields are
 * copied as they are; a few are derived or clamped here, once per block.
 */
#include "BlockValues.h"

#include <algorithm>

namespace hoopvane
{
namespace
{
    // "SENS" 0 … 1 spans a threshold of -60 … -14 dB.
    constexpr double thresholdSpanDb = 46.0;
    constexpr double thresholdFloorDb = -60.0;

} // namespace

BlockValues BlockValues::derive (const ParameterSnapshot& p, std::int64_t playheadSamples) noexcept
{
    BlockValues v;
    v.sens = p.sens;
    // SENS maps linearly onto the threshold: 0 gives -60 dB, 0.5 gives 0.5 × 46 − 60 = -37 dB and
    // 1 gives -14 dB.
    v.thresholdDb = v.sens * thresholdSpanDb + thresholdFloorDb;
    v.rangeDb = p.rangeDb;
    v.sustainMs = p.sustainMs;
    v.attack = p.attack;
    v.boostFreq = p.boostFreq;
    v.cutFreq = p.cutFreq;
    v.resGainDb = p.resGainDb;
    v.resDual = p.resMode != 0;
    // In DUAL a negative RESO gain is raised to 0, so -3 dB becomes 0. TILT keeps the sign.
    v.resGain = v.resDual ? std::max (v.resGainDb, 0.0) : v.resGainDb;
    v.listen = std::clamp (p.listen, 0, 2);
    v.scSource = std::clamp (p.scSource, 0, 3);
    v.lfTightDb = p.lfTightDb;
    v.hpfFreq = p.hpfFreq;
    v.lpfFreq = p.lpfFreq;
    v.playheadSamples = playheadSamples;
    return v;
}
} // namespace hoopvane
