/*
 * Copies the engine's learned state to the message thread without locks. On the audio thread,
 * collectPublishedData fills a plain PublishedEngineData from the learning stage, the active bleed
 * profiles and the peer link, and looks up each profile's source name in ProfileSourceNames.
 * EngineDataPublisher::publish then writes that struct into an array of atomic 64-bit words, with
 * a sequence counter that is odd while the write is under way. On the message thread, read copies
 * the words back and keeps the copy only if the counter was even and stayed the same throughout.
 */
#include "PublishedEngineData.h"

#include "engine/detection/Learning.h"
#include "engine/exchange/PeerLink.h"
#include "engine/profiles/BleedProfiles.h"

#include <algorithm>
#include <thread>

namespace hoopvane
{
namespace
{
    // Each failed try yields first, so a reader that keeps meeting publishes gives up after 1000
    // yields instead of spinning for ever.
    constexpr int maximumReadTries = 1000;
    // The struct is moved in 8-byte words, so the last word may be only partly used.
    constexpr std::size_t wordBytes = sizeof (std::uint64_t);
} // namespace

void ProfileSourceNames::remember (std::int32_t hash, const char* name) noexcept
{
    // A peer without a name never overwrites a name remembered for its hash earlier.
    if (name == nullptr || name[0] == '\0')
        return;

    auto* end = entries.begin() + count;
    auto* entry = std::find_if (entries.begin(), end, [hash] (const Entry& e)
                                { return e.hash == hash; });
    if (entry == end)
    {
        // Free slots are filled first; once all are full, slots are overwritten in turn from slot
        // 0. With 4 slots, a fifth new hash goes to slot 0 and a sixth to slot 1.
        if (count < (int) entries.size())
            entry = &entries[(std::size_t) count++];
        else
        {
            entry = &entries[(std::size_t) nextReplaced];
            nextReplaced = (nextReplaced + 1) % (int) entries.size();
        }
    }
    // A hash already known keeps its slot, and only its name is refreshed.
    entry->hash = hash;
    copyName (entry->name, name);
}

const char* ProfileSourceNames::find (std::int32_t hash) const noexcept
{
    for (int i = 0; i < count; ++i)
        if (entries[(std::size_t) i].hash == hash)
            return entries[(std::size_t) i].name;
    return nullptr;
}

void collectPublishedData (PublishedEngineData& out,
                           const Learning& learning,
                           DrumMode mode,
                           const BleedProfiles& profiles,
                           const PeerLink& peerLink,
                           ProfileSourceNames& names) noexcept
{
    out.learned = learning.isLearned();
    out.fingerprintComplete = learning.isFingerprintComplete();
    out.snareBottom = learning.isSnareBottom();
    out.mode = mode;
    out.fingerprint = learning.getFingerprint();
    out.statistics = learning.getStatistics();

    const auto& view = peerLink.getView();
    // The count is clamped to 0 … maxPeers, so a count out of range can never index past the peers
    // array.
    for (int i = 0; i < std::clamp (view.count, 0, (int) PeerView::maxPeers); ++i)
        names.remember (view.peers[i].idHash, view.peers[i].name);

    // Only active table entries are counted, so numProfiles never exceeds the table's capacity,
    // which is also the size of out.profiles; entries past numProfiles keep what out held before.
    out.numProfiles = 0;
    const auto& table = profiles.getTable();
    for (int i = 0; i < BleedProfileTable::capacity; ++i)
    {
        const auto& p = table[i];
        if (! p.active)
            continue;

        auto& entry = out.profiles[(std::size_t) out.numProfiles++];
        entry.sourceHash = p.sourceHash;
        entry.data = p.data();
        // Names from this call's peer view are already remembered, so a source seen now names its
        // profile; a source never seen gets an empty name.
        const char* name = names.find (p.sourceHash);
        copyName (entry.sourceName, name != nullptr ? name : "");
    }

    const auto& peers = peerLink.getPeerSet();
    // The count is clamped before the copy; slots past it keep what out held before.
    out.numLockedPartners = std::clamp (peers.numLockedPartners, 0, (int) PeerSet::maxPartners);
    std::copy (peers.lockedPartners, peers.lockedPartners + out.numLockedPartners, out.lockedPartners);
}

void EngineDataPublisher::publish (const PublishedEngineData& data) noexcept
{
    // Between learnings and profile changes the data stays as it is, and comparing costs far
    // less than storing every word again.
    if (anyPublished && std::memcmp (&data, &lastPublished, sizeof (data)) == 0)
        return;
    std::memcpy (&lastPublished, &data, sizeof (data)); // padding too, for the next comparison
    anyPublished = true;

    const auto* bytes = reinterpret_cast<const unsigned char*> (&data);

    // Only this writer changes sequence, so a relaxed load of its own value is enough.
    const auto start = sequence.load (std::memory_order_relaxed);
    sequence.store (start + 1, std::memory_order_relaxed); // odd: a write is under way
    // The release fence keeps the odd store ahead of the word stores. A reader that sees any new
    // word will then also see the counter move, and reject its copy.
    std::atomic_thread_fence (std::memory_order_release);
    for (std::size_t i = 0; i < numWords; ++i)
    {
        std::uint64_t word = 0;
        // The last word takes only the bytes that remain and is zero beyond them. For a 1003-byte
        // struct, 126 words are written and the last one holds 3 bytes.
        std::memcpy (&word, bytes + i * wordBytes, std::min (wordBytes, sizeof (data) - i * wordBytes));
        words[i].store (word, std::memory_order_relaxed);
    }
    // The even value is stored with release, so a reader that acquires it sees every word of this
    // write.
    sequence.store (start + 2, std::memory_order_release);
}

bool EngineDataPublisher::read (PublishedEngineData& out) const noexcept
{
    auto* bytes = reinterpret_cast<unsigned char*> (&out);

    for (int attempt = 0; attempt < maximumReadTries; ++attempt)
    {
        // An odd value means a publish is under way, so this try skips the copy.
        const auto before = sequence.load (std::memory_order_acquire);
        if ((before & 1u) == 0)
        {
            for (std::size_t i = 0; i < numWords; ++i)
            {
                const auto word = words[i].load (std::memory_order_relaxed);
                std::memcpy (bytes + i * wordBytes, &word, std::min (wordBytes, sizeof (out) - i * wordBytes));
            }
            // The acquire fence keeps the word loads ahead of the second counter load. An
            // unchanged even counter therefore proves that no publish overlapped the copy.
            std::atomic_thread_fence (std::memory_order_acquire);
            if (sequence.load (std::memory_order_relaxed) == before)
                return true;
        }
        std::this_thread::yield();
    }
    // After all tries out may hold a torn copy, so it must not be used.
    return false;
}
} // namespace hoopvane
