#pragma once

#include <atomic>
#include <cstdint>

namespace hoopvane
{
/** One instance's published state, as a reader copies it. */
struct SlotReading
{
    std::int32_t ownerHash = 0;
    std::int32_t mode = 0;
    bool gateOpen = false;
    bool snareBottomActive = false;
    float hfLfRatio = 0.0f;
    float env = 0.0f;
    std::int32_t claimCounter = 0;
    float claimLevel = 0.0f;
    std::int64_t claimTime = 0;
    float envelopeLevel = 0.0f;
    std::int64_t lastWriteClock = 0; ///< shared clock of the owner's last write
    /** Shared clock of the gate's last opening; notOpened when it has not opened since the
        owner took the slot. The flag above tells only how a block ended. */
    std::int64_t gateOpenedAt = notOpened;

    static constexpr std::int64_t notOpened = -1;
};

/** The process-wide table in which each instance publishes, sample by sample, whether its gate
    is open, how loud its drum is and when it last claimed a hit.

    Sixteen slots in static storage, zero at load. A slot is claimed by compare-and-swap of its
    owner hash; every other field is a relaxed atomic written on its own, so a reader may see
    fields of two consecutive writes (a stale flag or level lasts one sample). Readers ignore
    slots whose last write is older than a tenth of a second: the owner has stopped. */
class InstanceSlotTable
{
public:
    static constexpr int numSlots = 16;
    static constexpr int noSlot = -1;

    static InstanceSlotTable& get() noexcept;

    /** The slot owned by this hash, else the first free one claimed now; noSlot when all are
        taken. [audio thread] */
    int acquire (std::int32_t ownerHash) noexcept;
    /** Frees the slot if this hash owns it; its gate reads closed from then on. */
    void release (int slot, std::int32_t ownerHash) noexcept;

    // Writers: the owner only. [audio thread]
    void writeEnvelope (int slot, float envelopeLevel, std::int64_t clock) noexcept;
    void writeGateOpened (int slot, int mode, bool snareBottom, float hfLfRatio, float env, std::int64_t clock) noexcept;
    void writeGateClosed (int slot, int mode, bool snareBottom, std::int64_t clock) noexcept;
    void writeClaim (int slot, float level, std::int64_t claimTime, std::int64_t clock) noexcept;
    /** A fully bypassed instance neither sounds nor gates. */
    void writeSilent (int slot, std::int64_t clock) noexcept;

    /** Copies a slot; false when it is free. [any thread] */
    bool read (int slot, SlotReading& out) const noexcept;
    std::int32_t ownerOf (int slot) const noexcept;
    /** The slot owned by this hash, or noSlot. */
    int find (std::int32_t ownerHash) const noexcept;
    float envelopeOf (int slot) const noexcept;
    std::int64_t lastWriteOf (int slot) const noexcept;

    /** Tests only. */
    void resetForTests() noexcept;

private:
    struct Slot
    {
        std::atomic<std::int32_t> ownerHash;
        std::atomic<std::int32_t> mode;
        std::atomic<std::uint8_t> gateOpen;
        std::atomic<std::uint8_t> snareBottomActive;
        std::atomic<float> hfLfRatio;
        std::atomic<float> env;
        std::atomic<std::int32_t> claimCounter;
        std::atomic<float> claimLevel;
        std::atomic<std::int64_t> claimTime;
        std::atomic<float> envelopeLevel;
        std::atomic<std::int64_t> lastWriteClock;
        std::atomic<std::int64_t> gateOpenedAtPlusOne; ///< 0: not opened (the slots start at zero)
    };

    static bool isValid (int slot) noexcept { return slot >= 0 && slot < numSlots; }

    Slot slots[numSlots];
};
} // namespace hoopvane
