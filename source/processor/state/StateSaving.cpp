/*
 * Decides what a save writes. It combines the engine's published data, a restore still waiting in
 * the engine, the restored profiles and a snapshot of the shared registry. The registry's entry
 * for this instance takes precedence over the processor's own copies of the name and the partner.
 * A stored partner is dropped only when storedPartnerReleased proves that the pair was undone.
 * SaveDecision reports that release so the caller can clear its stored partner.
 */
#include "StateSaving.h"

#include "engine/profiles/SourceName.h"

#include <algorithm>

namespace hoopvane::state
{
namespace
{
    /** Profiles with fewer updates than this are not worth keeping. */
    constexpr int minimumSavedUpdates = 5;

    using Entries = std::vector<EntrySnapshot>;

    juce::String toString (const char* utf8) { return juce::String::fromUTF8 (utf8); }

    SourceName sourceNameOf (const juce::String& name)
    {
        return SourceName::of ({ name.toRawUTF8(), name.getNumBytesAsUTF8() });
    }

    const EntrySnapshot* findById (const Entries& entries, std::string_view id)
    {
        for (const auto& e : entries)
            if (! id.empty() && id == e.id)
                return &e;
        return nullptr;
    }

    /** The first entry with the hash and a name, in the registry's key order. */
    const EntrySnapshot* findNamedByHash (const Entries& entries, juce::int32 hash)
    {
        for (const auto& e : entries)
            if (e.idHash == hash && e.name[0] != '\0')
                return &e;
        return nullptr;
    }

    std::vector<juce::int32> lockedPartnerHashes (const SaveSources& s, const EntrySnapshot* own, SharedInstanceRegistry& registry)
    {
        std::vector<juce::int32> hashes (s.published->lockedPartners, s.published->lockedPartners + s.published->numLockedPartners);
        // The engine's list is as old as its last refresh; the registry knows a lock made since.
        if (own != nullptr)
            for (const auto& key : registry.lockedPairsForMode (own->mode))
                if (key.contains (s.idHash))
                    hashes.push_back (key.partnerOf (s.idHash));
        return hashes;
    }

    /** The stored partner stays unless its claim was used and the user then unlocked or erased
        the pair: a claim still waiting, or a partner not loaded yet, keeps it. */
    bool storedPartnerReleased (const SaveSources& s, const EntrySnapshot* own, const Entries& entries, SharedInstanceRegistry& registry)
    {
        // No stored partner, no registry entry for this instance, or a partner the registry still
        // holds for it (a claim still waiting) all keep the stored one.
        if (s.storedPartner.isEmpty() || own == nullptr || own->sameSourcePartner[0] != '\0')
            return false;

        for (const auto& e : entries)
        {
            if (e.idHash == s.idHash || s.storedPartner != toString (e.name))
                continue;
            const auto pair = registry.findPair (s.idHash, e.idHash);
            // Only the first other entry with the stored name decides. If no entry has that name,
            // the partner is not loaded and stays.
            return ! pair.has_value() || pair->userUnlocked;
        }
        return false;
    }

    std::optional<SavedFingerprint> fingerprintToSave (const SaveSources& s)
    {
        SavedFingerprint saved;
        // A restore the engine has not applied yet takes precedence, because the published data
        // still describes the state from before the restore. An invalid waiting fingerprint saves
        // none and does not fall back to the published data.
        if (s.waitingRestore != nullptr)
        {
            const auto& r = *s.waitingRestore;
            if (! r.fingerprint.valid)
                return std::nullopt;
            saved = { r.fingerprint, toIndex (r.mode), r.snareBottom, r.statistics };
            return saved;
        }

        const auto& p = *s.published;
        if (! p.fingerprintComplete || ! p.fingerprint.valid)
            return std::nullopt;
        saved = { p.fingerprint, toIndex (p.mode), p.snareBottom, p.statistics };
        return saved;
    }

    std::vector<SavedProfile> profilesToSave (const SaveSources& s, const Entries& entries)
    {
        std::vector<SavedProfile> profiles;
        const auto& p = *s.published;
        for (int i = 0; i < p.numProfiles; ++i)
        {
            const auto& profile = p.profiles[(std::size_t) i];
            // For example, a profile with 4 updates is dropped, while one with 5 is kept.
            if (profile.data.updateCount < minimumSavedUpdates)
                continue;

            // The registry's name is the current one; a source that left keeps the name it had.
            const auto* source = findNamedByHash (entries, profile.sourceHash);
            const auto name = source != nullptr ? toString (source->name) : toString (profile.sourceName);
            if (name.isNotEmpty())
                profiles.push_back ({ name, profile.data.sourceMode, profile.data });
        }

        const auto alreadySaved = [&profiles] (const juce::String& name)
        {
            return std::any_of (profiles.begin(), profiles.end(), [&] (const SavedProfile& saved)
                                { return sourceNameOf (saved.sourceName) == sourceNameOf (name); });
        };

        // Restored profiles the engine has not published yet are carried over without the
        // update-count filter.
        if (s.restoredProfiles != nullptr)
            for (const auto& waiting : *s.restoredProfiles)
                if (! alreadySaved (waiting.sourceName))
                    profiles.push_back (waiting);
        return profiles;
    }
} // namespace

SaveDecision collectSavedState (const SaveSources& s, SharedInstanceRegistry& registry)
{
    SaveDecision decision;
    auto& state = decision.state;

    const auto entries = registry.snapshotEntries (0);
    const auto* own = findById (entries, s.instanceId);
    // The registry's name and auto-naming flag take precedence. The processor's copies are used
    // only when this instance has no entry.
    state.instanceName = own != nullptr ? toString (own->name) : s.instanceName;
    state.userNamed = own != nullptr ? ! own->autoNamed : s.userNamed;

    const auto partners = lockedPartnerHashes (s, own, registry);
    for (const auto& e : entries)
    {
        // The first named entry in snapshot order that is not this instance and holds one of the
        // locked hashes becomes the partner.
        if (e.idHash != s.idHash && e.name[0] != '\0' && std::find (partners.begin(), partners.end(), e.idHash) != partners.end())
        {
            state.sameSourcePartner = toString (e.name);
            break;
        }
    }

    // Only without a live locked partner does the stored partner come into play, and only if it
    // was not released.
    if (state.sameSourcePartner.isEmpty())
    {
        decision.storedPartnerReleased = storedPartnerReleased (s, own, entries, registry);
        if (! decision.storedPartnerReleased)
            state.sameSourcePartner = s.storedPartner;
    }

    state.fingerprint = fingerprintToSave (s);
    state.profiles = profilesToSave (s, entries);
    return decision;
}
} // namespace hoopvane::state
