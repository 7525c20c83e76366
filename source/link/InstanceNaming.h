#pragma once

#include "EntrySnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hoopvane
{
/** A locked pair as the naming sees it: the two hashes and the mean delay the link analysis
    measured, in the pair's key orientation (lo to hi as unsigned numbers). */
struct NamingPair
{
    PairKey key;
    double delayMeanMs = 0.0;
};

/** Everything one naming pass needs, copied from the registry under one lock, so the names are
    worked out without holding it. Entries come in the registry's key order. */
struct NamingSnapshot
{
    std::vector<EntrySnapshot> entries;
    std::vector<NamingPair> lockedPairs;

    bool connected (std::int32_t a, std::int32_t b) const noexcept;
    /** Delay from a to b (b's hit time minus a's). The link analysis measures the later
        instance in key (id) order against the earlier one, so the sign follows the ids. */
    std::optional<double> orientedDelay (std::int32_t a, std::int32_t b) const noexcept;
};

struct AutoName
{
    std::string id;
    std::string name;
};

/** The names the automatic naming gives the auto-named instances of one drum mode (0 kick,
    1 snare, 2 tom). Instances named by the user keep their names but still count in groups,
    positions and numbers. */
std::vector<AutoName> autoNamesForMode (const NamingSnapshot& snapshot, int mode);

/** What the default order reads from a name: the drum's group number, the microphone's position
    (inside / top first) and its microphone number. */
struct NameKey
{
    int groupNumber = 1;
    int position = 0;
    int micNumber = 0;
};

NameKey nameKeyOf (const std::string& name);

/** The instance manager's order before the user arranges it: by drum mode, then by what the
    names say, then by the names themselves. A strict weak order. */
bool defaultRowOrder (const EntrySnapshot& x, const EntrySnapshot& y);
} // namespace hoopvane
