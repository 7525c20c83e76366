#pragma once

#include "BleedProfile.h"
#include "SourceName.h"

#include <array>
#include <mutex>
#include <string_view>

namespace hoopvane
{
/** Saved bleed profiles restored before their source instance is linked: they wait, by the
    source's name, until a peer of that name appears.

    The message thread fills a mailbox; the audio thread takes it over at a block start with a
    single try-lock (a busy mailbox is taken at a later block), so a restore never races a
    running block. */
class PendingSavedProfiles
{
public:
    static constexpr int capacity = 16;

    struct Entry
    {
        SourceName name;
        BleedProfileData data;
        bool pending = false;
    };

    // [message thread]
    /** Drops every waiting profile, those already handed over included. */
    void clear() noexcept;
    /** False when the name is empty or 16 profiles already wait in the mailbox. */
    bool add (std::string_view sourceName, const BleedProfileData& data) noexcept;

    /** Takes the mailbox over into the waiting list; true when something new arrived. [audio thread] */
    bool collect() noexcept;

    /** Calls install (hash, data) for each waiting profile whose name matches a peer, and stops
        waiting for it. [audio thread] */
    template <typename Install>
    void matchPeers (const SourceName* peerNames, const std::int32_t* peerHashes, int numPeers, Install&& install) noexcept
    {
        for (auto& e : waiting)
            for (int i = 0; e.pending && i < numPeers; ++i)
                if (peerNames[i] == e.name)
                {
                    install (peerHashes[i], e.data);
                    e.pending = false;
                }
    }

    bool anyWaiting() const noexcept;

private:
    std::mutex mailboxLock;
    std::array<Entry, capacity> mailbox {};
    int mailboxCount = 0;
    bool mailboxReplaces = false; // the waiting list is dropped before the mailbox's entries join it
    bool mailboxFull = false; // something to collect

    std::array<Entry, capacity> waiting {}; // audio thread only
};
} // namespace hoopvane
