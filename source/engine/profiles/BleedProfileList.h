#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace hoopvane
{
/** One line of the instance manager's list of bleed profiles. */
struct ProfileListEntry
{
    std::int32_t sourceHash = 0;
    std::int32_t updateCount = 0;
    bool learned = false; ///< from the 20th update on
};

/** The profile list the audio thread exports for the message thread.

    A sequence lock: the single writer makes the sequence odd, stores the entries and makes it
    even again; a reader copies and keeps the copy only when the sequence was even and unchanged
    around it, so it never sees a list half old and half new. Every field is an atomic, so the
    copy itself is no data race either. */
class BleedProfileList
{
public:
    static constexpr int capacity = 32;

    /** [audio thread] */
    void publish (const ProfileListEntry* entries, int count) noexcept;

    /** A complete list as last published; returns its length. [message thread] */
    int read (ProfileListEntry (&out)[capacity]) const noexcept;

private:
    static std::uint64_t pack (const ProfileListEntry& e) noexcept;
    static ProfileListEntry unpack (std::uint64_t bits) noexcept;

    std::atomic<std::uint32_t> sequence { 0 };
    std::atomic<int> count { 0 };
    std::array<std::atomic<std::uint64_t>, capacity> entries {};
};
} // namespace hoopvane
