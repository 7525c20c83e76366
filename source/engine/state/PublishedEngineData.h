#pragma once

#include "engine/DrumMode.h"
#include "engine/detection/Fingerprint.h"
#include "engine/detection/LearnedStatistics.h"
#include "engine/exchange/PeerSet.h"
#include "engine/profiles/BleedProfile.h"
#include "engine/profiles/BleedProfileTable.h"
#include "link/EntrySnapshot.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace hoopvane
{
/** One learned bleed profile as the saved state needs it: its source, the source's name as the
    engine last saw it (empty when never seen) and the saved part of the profile. */
struct PublishedProfile
{
    std::int32_t sourceHash = 0;
    char sourceName[nameBufferBytes] {};
    BleedProfileData data;
};

/** The engine's learned data as the saved state needs it, copied on the audio thread so the
    message thread never reads live audio-thread state. Plain data. */
struct PublishedEngineData
{
    bool learned = false;
    bool fingerprintComplete = false;
    bool snareBottom = false;
    DrumMode mode = DrumMode::tom;
    Fingerprint fingerprint;
    LearnedStatistics statistics;

    std::array<PublishedProfile, BleedProfileTable::capacity> profiles {};
    int numProfiles = 0;

    std::int32_t lockedPartners[PeerSet::maxPartners] {};
    int numLockedPartners = 0;
};

/** The names of the profiles' sources as the engine last saw them among its peers, so a profile
    keeps its source's name while that source is absent. [audio thread] */
class ProfileSourceNames
{
public:
    void remember (std::int32_t hash, const char* name) noexcept;
    /** The remembered name, or null. */
    const char* find (std::int32_t hash) const noexcept;

private:
    struct Entry
    {
        std::int32_t hash = 0;
        char name[nameBufferBytes] {};
    };

    std::array<Entry, BleedProfileTable::capacity> entries {};
    int count = 0;
    int nextReplaced = 0;
};

class Learning;
class BleedProfiles;
class PeerLink;

/** Fills the published copy from the engine's stages. [audio thread, between samples] */
void collectPublishedData (PublishedEngineData& out,
                           const Learning& learning,
                           DrumMode mode,
                           const BleedProfiles& profiles,
                           const PeerLink& peerLink,
                           ProfileSourceNames& names) noexcept;

/** Publishes a PublishedEngineData from the audio thread to the message thread with a sequence
    check: the writer never waits, the reader retries while a write is under way. The data moves
    through relaxed atomic words, so a torn read is detected rather than undefined. */
class EngineDataPublisher
{
public:
    /** Does nothing when the data is what was last published: the readers already have it.
        [audio thread] */
    void publish (const PublishedEngineData& data) noexcept;
    /** False when no copy could be read untorn within a bounded number of tries. [message thread] */
    bool read (PublishedEngineData& out) const noexcept;

private:
    static constexpr std::size_t numWords = (sizeof (PublishedEngineData) + sizeof (std::uint64_t) - 1) / sizeof (std::uint64_t);
    static_assert (std::is_trivially_copyable_v<PublishedEngineData>);

    std::atomic<std::uint32_t> sequence { 0 };
    std::array<std::atomic<std::uint64_t>, numWords> words {};

    /** What the words hold, byte for byte, so a publish of the same data can leave them alone. */
    PublishedEngineData lastPublished;
    bool anyPublished = false;
};
} // namespace hoopvane
