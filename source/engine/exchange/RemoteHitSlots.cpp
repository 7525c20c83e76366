/*
 * Keeps a small table of the other instances' recent hits for each of three groups, each hit aged
 * in samples. place() merges a new hit into the slot of the same source, or into a slot held by a
 * source locked as a pair with it, or else into a free slot or the oldest one. ageBy() moves every
 * active slot on by a block and clears those past their group's window. The queries then find each
 * group's youngest hit, or any recent confident one. prepare() must run first, because it turns
 * the seconds into sample counts.
 */
#include "RemoteHitSlots.h"

#include <algorithm>

namespace hoopvane
{
namespace
{
    // At 48 kHz these give windows of 3840, 2400 and 2880 samples, and recentSamples becomes 1536.
    constexpr double groupWindowSeconds[RemoteHitSlots::numGroups] { 0.08, 0.05, 0.06 };
    constexpr double recentHitSeconds = 0.032;
    constexpr double confidentHit = 0.6;
} // namespace

bool RemoteHitSlots::LockedPairs::contains (std::int32_t a, std::int32_t b) const noexcept
{
    const auto key = PairKey::of (a, b);
    return std::any_of (pairs, pairs + count, [&] (const PairKey& p) { return p == key; });
}

void RemoteHitSlots::prepare (double sampleRate) noexcept
{
    for (int g = 0; g < numGroups; ++g)
        windows[(size_t) g] = (int) (groupWindowSeconds[g] * sampleRate);
    recentSamples = (int) (recentHitSeconds * sampleRate);
    clear();
}

void RemoteHitSlots::clear() noexcept
{
    for (auto& g : groups)
        g.fill (Slot {});
    hasActiveSlot = false;
}

void RemoteHitSlots::place (int group, std::int32_t sourceHash, int age, double confidence, double level, const LockedPairs& locked) noexcept
{
    // A group outside 0 to numGroups - 1 is ignored.
    if (group < 0 || group >= numGroups)
        return;

    auto& g = groups[(size_t) group];
    if (auto* same = findSource (g, sourceHash))
    {
        // A repeat from the same source takes the new age but keeps the larger confidence and
        // level, so a weaker repeat never lowers them.
        same->age = age;
        same->confidence = std::max (same->confidence, confidence);
        same->level = std::max (same->level, level);
        return;
    }

    // The other microphone of the same drum: one drum hit, not two.
    if (auto* partner = findLockedPartner (g, sourceHash, locked))
    {
        // The pair counts as one hit: it takes the younger age and the louder level, and the more
        // confident source supplies the hash and confidence.
        partner->age = std::min (partner->age, age);
        partner->level = std::max (partner->level, level);
        if (confidence > partner->confidence)
        {
            partner->confidence = confidence;
            partner->sourceHash = sourceHash;
        }
        return;
    }

    // When the group is full, the new hit replaces the oldest one.
    freeOrOldest (g) = Slot { sourceHash, age, confidence, level, true };
    hasActiveSlot = true;
}

RemoteHitSlots::Slot* RemoteHitSlots::findSource (Group& g, std::int32_t sourceHash) noexcept
{
    for (auto& s : g)
        if (s.active && s.sourceHash == sourceHash)
            return &s;
    return nullptr;
}

RemoteHitSlots::Slot* RemoteHitSlots::findLockedPartner (Group& g, std::int32_t sourceHash, const LockedPairs& locked) noexcept
{
    if (locked.count == 0)
        return nullptr;
    for (auto& s : g)
        if (s.active && locked.contains (s.sourceHash, sourceHash))
            return &s;
    return nullptr;
}

RemoteHitSlots::Slot& RemoteHitSlots::freeOrOldest (Group& g) noexcept
{
    for (auto& s : g)
        if (! s.active)
            return s;

    // Equal ages keep the lowest slot number.
    auto* oldest = &g[0];
    for (auto& s : g)
        if (s.age > oldest->age)
            oldest = &s;
    return *oldest;
}

void RemoteHitSlots::ageBy (int numSamples) noexcept
{
    for (int gi = 0; gi < numGroups; ++gi)
        for (auto& s : groups[(size_t) gi])
            if (s.active)
            {
                s.age += numSamples;
                // A hit is cleared once its age exceeds the window. In group 1 (2400 samples at 48
                // kHz), a hit placed at age 100 survives four 512-sample blocks (age 2148) and is
                // cleared on the fifth (2660).
                if (s.age > windows[(size_t) gi])
                    s = Slot {};
            }
    // hasActiveSlot is recomputed from every slot, since the clearing above may have emptied all
    // groups.
    updateAnyActive();
}

void RemoteHitSlots::updateAnyActive() noexcept
{
    hasActiveSlot = false;
    for (const auto& g : groups)
        for (const auto& s : g)
            hasActiveSlot = hasActiveSlot || s.active;
}

int RemoteHitSlots::youngestAge (int group) const noexcept
{
    // A group with no active slot returns noHit.
    int youngest = noHit;
    for (const auto& s : groups[(size_t) group])
        if (s.active)
            youngest = std::min (youngest, s.age);
    return youngest;
}

bool RemoteHitSlots::hasRecentConfidentHit() const noexcept
{
    for (const auto& g : groups)
        for (const auto& s : g)
            if (s.active && s.age < recentSamples && s.confidence > confidentHit)
                return true;
    return false;
}
} // namespace hoopvane
