/*
 * Hands restored profiles from the message thread to the audio thread through a mutex-guarded
 * mailbox of 16 entries. add appends under the lock; clear empties the mailbox and marks that the
 * next collect must first drop the waiting list. collect, on the audio thread, only tries the lock
 * and then copies the mailbox entries into free waiting places.
 */
#include "PendingSavedProfiles.h"

#include <algorithm>

namespace hoopvane
{
void PendingSavedProfiles::clear() noexcept
{
    const std::lock_guard<std::mutex> lock (mailboxLock);
    mailboxCount = 0;
    mailboxReplaces = true;
    // Flagging the mailbox as full with zero entries makes the next collect still run, so it drops
    // the profiles already waiting.
    mailboxFull = true;
}

bool PendingSavedProfiles::add (std::string_view sourceName, const BleedProfileData& data) noexcept
{
    const auto name = SourceName::of (sourceName);
    if (name.isEmpty())
        return false;

    const std::lock_guard<std::mutex> lock (mailboxLock);
    if (mailboxCount >= capacity)
        return false;
    mailbox[(std::size_t) mailboxCount++] = { name, data, true };
    mailboxFull = true;
    return true;
}

bool PendingSavedProfiles::collect() noexcept
{
    const std::unique_lock<std::mutex> lock (mailboxLock, std::try_to_lock);
    if (! lock.owns_lock() || ! mailboxFull)
        return false;

    if (mailboxReplaces)
        for (auto& e : waiting)
            e.pending = false;

    // Sixteen wait at most; a restore clears first, so only repeated additions can overflow.
    for (int i = 0; i < mailboxCount; ++i)
    {
        // A mailbox entry that finds no free waiting place is dropped.
        const auto free = std::find_if (waiting.begin(), waiting.end(), [] (const Entry& e) { return ! e.pending; });
        if (free != waiting.end())
            *free = mailbox[(std::size_t) i];
    }

    mailboxCount = 0;
    mailboxReplaces = false;
    mailboxFull = false;
    return true;
}

bool PendingSavedProfiles::anyWaiting() const noexcept
{
    return std::any_of (waiting.begin(), waiting.end(), [] (const Entry& e) { return e.pending; });
}
} // namespace hoopvane
