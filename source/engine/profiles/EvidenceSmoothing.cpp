#include "EvidenceSmoothing.h"

#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr double downWeight = 0.3, upWeight = 0.02;
    constexpr double audibleDb = -0.5;
    constexpr double settledDb = -1.0e-6;
    constexpr double dbToNaturalLog = 0.11512925464970229; // ln 10 / 20
} // namespace

double DuckLimits::next (const std::array<double, numGroups>& targetsDb) noexcept
{
    double sumDb = 0.0;
    for (std::size_t g = 0; g < (std::size_t) numGroups; ++g)
    {
        auto& limit = limitsDb[g];
        const double target = targetsDb[g];
        limit += (target < limit ? downWeight : upWeight) * (target - limit);
        if (target == 0.0 && limit > settledDb)
            limit = 0.0;
        if (limit < audibleDb)
            sumDb += limit;
    }

    // One exponential for the product of the group gains, and none while nothing ducks.
    return sumDb < 0.0 ? std::exp (sumDb * dbToNaturalLog) : 1.0;
}
} // namespace hoopvane
