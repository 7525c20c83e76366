#pragma once

#include "engine/detection/Fingerprint.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hoopvane
{
/** Names shown to the user are kept to this many code points wherever the registry stores them. */
constexpr int maxNameCodePoints = 28;
constexpr int nameBufferBytes = maxNameCodePoints * 4 + 1; // UTF-8, terminated
constexpr int idBufferBytes = 33; // 32 hex digits + terminator

/** Copies UTF-8 text cut to at most maxCodePoints code points, never inside a sequence, and
    terminates it. [audio thread] */
void copyName (char (&dest)[nameBufferBytes], std::string_view text, int maxCodePoints = maxNameCodePoints) noexcept;

/** The same into any buffer of `destBytes` (at least 1): as many whole code points as fit. [audio thread] */
void copyText (char* dest, std::size_t destBytes, std::string_view text, int maxCodePoints) noexcept;

/** The same cut for the registry's own strings. [message thread] */
std::string cutToCodePoints (std::string_view text, int maxCodePoints);

/** A value copy of one registry entry. Plain data with fixed buffers, so the engine can keep
    arrays of them and refresh them without allocating. */
struct EntrySnapshot
{
    char id[idBufferBytes] {};
    char name[nameBufferBytes] {};
    std::int32_t mode = 2;
    Fingerprint publishedFingerprint;
    bool linkEnabled = false;
    std::int32_t idHash = 0;
    std::int32_t snarePosition = 0;
    char sameSourcePartner[nameBufferBytes] {};
    std::int32_t sessionGroupID = 0;
    std::int32_t fingerprintVersion = 0;
    bool autoNamed = true;
    double lowCentroidHz = 0.0;
};

/** The key of a pair of instances: their hashes as unsigned numbers, the smaller first, so
    both instances name the same pair whichever asks. */
struct PairKey
{
    std::uint32_t lo = 0, hi = 0;

    static PairKey of (std::int32_t a, std::int32_t b) noexcept
    {
        const auto ua = (std::uint32_t) a, ub = (std::uint32_t) b;
        return ua < ub ? PairKey { ua, ub } : PairKey { ub, ua };
    }

    bool contains (std::int32_t hash) const noexcept { return lo == (std::uint32_t) hash || hi == (std::uint32_t) hash; }

    /** The other end of a pair that contains `hash`. */
    std::int32_t partnerOf (std::int32_t hash) const noexcept
    {
        return (std::int32_t) (lo == (std::uint32_t) hash ? hi : lo);
    }

    bool operator<(const PairKey& other) const noexcept { return lo != other.lo ? lo < other.lo : hi < other.hi; }
    bool operator== (const PairKey& other) const noexcept { return lo == other.lo && hi == other.hi; }
    bool operator!= (const PairKey& other) const noexcept { return ! (*this == other); }
};

/** Instances of one project share a session group; 0 means none and fits every group. */
inline bool groupCompatible (std::int32_t a, std::int32_t b) noexcept
{
    return a == b || a == 0 || b == 0;
}
} // namespace hoopvane
