#pragma once

#include "HitEventRing.h"
#include "InstanceSlotTable.h"
#include "PeerSet.h"
#include "RemoteHitSlots.h"
#include "SharedClock.h"
#include "engine/Bands.h"
#include "engine/DrumMode.h"

#include <array>
#include <cstdint>

namespace hoopvane
{
/** What the exchange needs to know about this instance for one block. */
struct ExchangeBlock
{
    bool linkOn = false;
    bool learned = false;
    DrumMode mode = DrumMode::tom;
    bool snareJudgedBottom = false; ///< the learning (or the snare partner) judged it a bottom
    bool snareSetBottom = false; ///< "SNARE_POS" is bottom
    double learnedOnsetLevel = 0.0;
    std::int64_t playheadSamples = -1; ///< -1 when the host is not playing
    int numSamples = 0;
};

/** The per-sample facts the exchange reads after the expander and the drum rules. */
struct ExchangeGateSample
{
    int index = 0;
    std::int64_t sampleClock = 0;
    double env = 0.0;
    double gateValue = 0.0; ///< Gf after the drum rules
    bool hitStarted = false; ///< the expander accepted a hit at this sample
    double acceptMatch = 0.0;
    bool hitInProgress = false;
    bool hitConfirmed = false; ///< the hit in progress passed its check: the gate is open for it
    double match = 0.0; ///< the effective match now
    const BandValues* slowEnergy = nullptr;
};

/** One engine's side of the lock-free traffic between instances: it reads the other
    instances' hit events from the ring into the remote hit slots, publishes its own gate,
    level and claims in its slot of the slot table, posts its hits and claims to the ring,
    records hit times for the link analysis and advances the shared clock.

    Real-time contract: everything but prepare() runs on the audio thread; nothing allocates
    or waits. The one registry call (recordHitTime) is a single try-lock. */
class HitExchange
{
public:
    static constexpr int maxEventsPerBlock = 32;
    static constexpr int maxKickSources = 4, maxTomSources = 8, maxSources = 16;

    HitExchange() = default;
    ~HitExchange();
    HitExchange (const HitExchange&) = delete;
    HitExchange& operator= (const HitExchange&) = delete;

    void prepare (double sampleRate, std::int32_t idHash) noexcept;
    /** Clears the traffic state and gives the slot back; a later block claims one again. */
    void reset() noexcept;

    /** The peers to listen to; the set must outlive its use (the engine owns both). */
    void setPeers (const PeerSet* peerSet) noexcept { peers = peerSet; }

    //==============================================================================
    /** Reads the new hit events (when "LINK" is on or the instance has learned). [audio thread] */
    void beginBlock (const ExchangeBlock& block) noexcept;

    /** Claims and claim events at the envelope's peak, before the expander. [audio thread] */
    void claimAtPeak (int index, std::int64_t sampleClock, double env, double envPrev, double match, bool hitInProgress) noexcept;

    /** Slot writes and hit times after the drum rules. [audio thread] */
    void publishGate (const ExchangeGateSample& s) noexcept;

    /** Posts the block's hit event, ages the remote hits and advances the shared clock. [audio thread] */
    void endBlock() noexcept;

    /** The instance is fully bypassed: its slot reads silent. [audio thread] */
    void publishSilence() noexcept;

    //==============================================================================
    /** Another instance reported a confident hit within the last 32 ms (block value). */
    bool isRemoteHitRecent() const noexcept { return remoteHitRecent; }
    /** The youngest remote hit of a group (0 kick, 1 snare, 2 tom) at `index` in the block. */
    int groupHitAge (int group, int index) const noexcept
    {
        const int youngest = youngestAges[(size_t) group];
        return youngest == RemoteHitSlots::noHit ? RemoteHitSlots::noHit : youngest + index;
    }
    const RemoteHitSlots& getRemoteHits() const noexcept { return remoteHits; }

    /** A peer in snare (tom) mode has its gate open; refreshed every 32 samples. */
    bool isSnareGateOpenElsewhere() const noexcept { return snareGateOpenElsewhere; }
    bool isTomGateOpenElsewhere() const noexcept { return tomGateOpenElsewhere; }

    int getSlot() const noexcept { return slot; }
    std::int32_t getIdHash() const noexcept { return idHash; }
    std::int64_t getClockAtBlockStart() const noexcept { return clockAtBlockStart; }

    struct HeardSource
    {
        std::int32_t hash = 0;
        double smoothedMatch = 0.0;
    };
    const std::array<HeardSource, maxSources>& getHeardSources() const noexcept { return heard; }
    int getNumHeardSources() const noexcept { return numHeard; }

    /** Kick and tom sources heard, with their published envelope levels. */
    struct LevelSource
    {
        std::int32_t hash = 0;
        int slot = InstanceSlotTable::noSlot;
        double smoothedLevel = 0.0;
    };
    /** The largest envelope level the kick and tom sources publish now. */
    double loudestKickOrTomLevel() const noexcept;

private:
    bool isActive() const noexcept { return block.linkOn || block.learned; }
    void readRing() noexcept;
    void acceptEvent (const HitEvent& event) noexcept;
    void hearSource (std::int32_t hash, double match) noexcept;
    static void addLevelSource (LevelSource* list, int& count, int capacity, std::int32_t hash) noexcept;
    void smoothSourceLevels() noexcept;
    bool anySourceRising() const noexcept;
    double sourceLevel (const LevelSource& source) const noexcept;
    static void locateSlot (LevelSource& source) noexcept;
    void refreshPeerGates() noexcept;
    void writeEnvelope (const ExchangeGateSample& s) noexcept;
    void writeGateState (const ExchangeGateSample& s) noexcept;
    void recordHitTime (const ExchangeGateSample& s) noexcept;
    void rememberHitStart (const ExchangeGateSample& s) noexcept;
    void followPendingHit (const ExchangeGateSample& s) noexcept;
    void postConfirmedHit() noexcept;
    void post (HitEvent::Type type, std::int64_t time, double match, double level) noexcept;
    bool ensureSlot() noexcept;

    static std::uint8_t toByte (double x) noexcept;

    //==============================================================================
    double sampleRate = 44100.0;
    std::int32_t idHash = 0;
    const PeerSet* peers = nullptr;

    // Constants of the rate
    int staleSlotSamples = 0;
    int hitTimeDelaySamples = 0;
    int matchSettleSamples = 0;
    int claimQuietSamples = 3839;
    double sourceLevelCoefficient = 0.0;

    // Block state
    ExchangeBlock block;
    std::int64_t clockAtBlockStart = 0;
    bool remoteHitRecent = false;
    int hitEventSpacingSamples = 0;

    // Lock-free traffic
    int slot = InstanceSlotTable::noSlot;
    HitEventReader reader;
    bool readerStarted = false;
    SharedClock::Watch clockWatch;
    RemoteHitSlots remoteHits;
    /** Each group's youngest slot age: the slots change only between blocks, so it is looked up
        there rather than for every sample. */
    std::array<int, RemoteHitSlots::numGroups> youngestAges = []
    {
        std::array<int, RemoteHitSlots::numGroups> none {};
        none.fill (RemoteHitSlots::noHit);
        return none;
    }();
    void rememberYoungestAges() noexcept;
    std::array<HeardSource, maxSources> heard {};
    int numHeard = 0;
    LevelSource kickSources[maxKickSources] {};
    int numKickSources = 0;
    LevelSource tomSources[maxTomSources] {};
    int numTomSources = 0;
    bool snareGateOpenElsewhere = false, tomGateOpenElsewhere = false;
    int peerGateCounter = 0;

    // Own traffic
    int envelopeCounter = 0;
    bool gatePublishedOpen = false;
    int samplesGateOpen = 0;
    double lastEnvRise = 0.0;
    std::int64_t lastEventClock = -1;
    std::int64_t lastOwnHitStartClock = -1;
    bool hitTimesFromPlayhead = false;
    bool hitTimeBaseChanged = false;
    double hitPeakEnvelope = 0.0;

    /** The latest own hit, told to the others once its check has confirmed it and its match,
        within its analysis window, says it is this drum: an opening that the check rejects was
        bleed, and reporting it would make the other instances take their own hits for bleed. */
    struct PendingHit
    {
        bool active = false, confirmed = false;
        std::int64_t time = 0; ///< shared clock at the hit start
        std::int64_t startClock = 0; ///< own sample clock at the hit start
        double match = 0.0; ///< the best match within the analysis window
    } pendingHit;
    std::int64_t lastSampleClock = 0;
};
} // namespace hoopvane
