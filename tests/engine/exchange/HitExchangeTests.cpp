/*
 * Exercises the process-wide pieces that engines share: the hit-event ring and its reader, the
 * shared sample clock, the instance slot table, the remote-hit slots and HitExchange itself. Some
 * cases also run whole DetectionEngines side by side. A remote hit is simulated by advancing
 * SharedClock and writing a HitEvent to the ring; a HitExchange picks it up at its next
 * beginBlock. Engine cases interleave many engines inside one block loop, as a host would.
 */
#include "SharedExchangeReset.h"
#include "engine/DetectionEngine.h"
#include "engine/exchange/HitExchange.h"
#include "link/InstanceHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace hoopvane;

namespace
{
constexpr double rate = 48000.0;

class SharedExchangeTest : public ::testing::Test
{
protected:
    // The shared parts are reached through get() and keep their state for the life of the process,
    // so they are reset both before and after each case.
    void SetUp() override { resetSharedExchange(); }
    void TearDown() override { resetSharedExchange(); }
};

// match and level are byte-sized fields; 230 is what a later case calls confidence 230/255.
HitEvent kickHitFrom (std::int32_t source, std::int64_t time)
{
    HitEvent e;
    e.sourceHash = source;
    e.time = time;
    e.type = HitEvent::hit;
    e.mode = (std::uint8_t) toIndex (DrumMode::kick);
    e.match = 230;
    e.level = 200;
    return e;
}

// Link is switched on so that beginBlock reads the ring; blocks default to 256 samples.
ExchangeBlock linkedBlock (int numSamples = 256)
{
    ExchangeBlock b;
    b.linkOn = true;
    b.numSamples = numSamples;
    return b;
}

void advanceClockTo (std::int64_t target)
{
    // Advances the clock under id 99, then releases id 99 so it is not left as the clock's owner
    // for the exchanges used afterwards.
    SharedClock::Watch watch;
    auto& clock = SharedClock::get();
    while (clock.now() < target)
        clock.advance (99, (int) std::min<std::int64_t> (target - clock.now(), 1 << 20), watch);
    clock.release (99);
}
} // namespace

//==============================================================================
using HitEventRingTest = SharedExchangeTest;

TEST_F (HitEventRingTest, IdleReaderSkipsToTheNewest64InWriteOrder)
{
    auto& ring = HitEventRing::get();
    HitEventReader reader;
    // Starting at the newest makes the 100 writes below all new to the reader.
    reader.startAtNewest (ring);

    for (int i = 0; i < 100; ++i)
        ring.write (kickHitFrom (7, i));

    std::vector<std::int64_t> times;
    for (int call = 0; call < 3; ++call)
        reader.readNew (ring, 32, [&] (const HitEvent& e) { times.push_back (e.time); });

    // Calls of up to 32 give 32, 32, then none. The reader keeps only the newest 64 of 100, in
    // write order, so the times run 36 to 99.
    ASSERT_EQ (times.size(), 64u);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ (times[i], 36 + (std::int64_t) i);
}

TEST_F (HitEventRingTest, OverwrittenTicketIsNeverAcceptedAndUnwrittenOneWaits)
{
    auto& ring = HitEventRing::get();
    // capacity + 1 writes: the last write reuses the entry of ticket 0.
    for (int i = 0; i < HitEventRing::capacity + 1; ++i)
        ring.write (kickHitFrom (7, 1000 + i));

    HitEvent e;
    EXPECT_EQ (ring.read (0, e), HitEventRing::ReadResult::overwritten); // the next lap took its entry
    EXPECT_EQ (ring.read (HitEventRing::capacity, e), HitEventRing::ReadResult::accepted);
    EXPECT_EQ (e.time, 1000 + HitEventRing::capacity);
    EXPECT_EQ (ring.read (HitEventRing::capacity + 1, e), HitEventRing::ReadResult::notYetWritten);
}

//==============================================================================
using SharedClockTest = SharedExchangeTest;

TEST_F (SharedClockTest, AdvancesOncePerCycleWhateverTheNumberOfEngines)
{
    auto& clock = SharedClock::get();
    SharedClock::Watch a, b;

    for (int cycle = 1; cycle <= 10; ++cycle)
    {
        // Both engines advance once per cycle, but the clock moves 512 samples only once, so it
        // reads 512 times the cycle number.
        clock.advance (11, 512, a);
        clock.advance (22, 512, b);
        EXPECT_EQ (clock.now(), 512 * cycle);
    }
}

TEST_F (SharedClockTest, AnotherEngineTakesOverWhenTheOwnerStops)
{
    auto& clock = SharedClock::get();
    SharedClock::Watch a, b;
    clock.advance (11, 512, a);
    clock.advance (22, 512, b);

    // 11 stops processing without releasing; 22 takes over once the clock has stood still for
    // two of its own blocks.
    clock.advance (22, 512, b);
    EXPECT_EQ (clock.now(), 512);
    // From here on, 22 moves the clock with each call.
    clock.advance (22, 512, b);
    EXPECT_EQ (clock.now(), 1024);
    clock.advance (22, 512, b);
    EXPECT_EQ (clock.now(), 1536);

    clock.advance (11, 512, a); // the old owner is back: it follows, it does not advance twice
    EXPECT_EQ (clock.now(), 1536);
}

//==============================================================================
using InstanceSlotTableTest = SharedExchangeTest;

TEST_F (InstanceSlotTableTest, SixteenInstancesGetSlotsTheSeventeenthNone)
{
    auto& table = InstanceSlotTable::get();
    std::vector<int> slots;
    // Hashes 1000 to 17000. The first sixteen get slots 0 to 15 in order, and the seventeenth gets
    // noSlot.
    for (std::int32_t hash = 1; hash <= 17; ++hash)
        slots.push_back (table.acquire (hash * 1000));

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (slots[(size_t) i], i);
    EXPECT_EQ (slots[16], InstanceSlotTable::noSlot);
    // Hash 3000 was the third to acquire, so it gets slot 2 back.
    EXPECT_EQ (table.acquire (3000), 2) << "an owner finds its own slot again";

    // Slot 5 belongs to hash 6000; once it is released, hash 17000 takes it.
    table.release (5, 6000);
    EXPECT_EQ (table.acquire (17000), 5) << "a released slot is free for the next instance";
}

// A host with more instances than slots: the seventeenth shares nothing but gates its own track.
TEST_F (InstanceSlotTableTest, TheSeventeenthEngineHasNoSlotAndStillGatesAlone)
{
    std::vector<std::unique_ptr<DetectionEngine>> engines;
    for (int i = 1; i <= 17; ++i)
    {
        engines.push_back (std::make_unique<DetectionEngine>());
        // Each engine gets a distinct hash, i × 7919.
        engines.back()->prepare (rate, 256, i * 7919);
    }

    ParameterSnapshot parameters;
    parameters.link = true;
    std::vector<float> block (256);
    float quietTail = 1.0f;
    // 400 blocks: a sine for the first 20 blocks, then 380 blocks of silence, so the gates should
    // close.
    for (int b = 0; b < 400; ++b)
        for (auto& engine : engines)
        {
            // A hit at the start, then silence: the gate must close by itself.
            for (int n = 0; n < 256; ++n)
                block[(size_t) n] = b < 20 ? 0.5f * (float) std::sin (0.02 * (b * 256 + n)) : 0.0f;
            float* channels[] = { block.data() };
            engine->setParameters (parameters);
            engine->process (channels, 1, nullptr, 0, 256, -1);
            // Keeps the final sample of the seventeenth engine's last block.
            if (engine == engines.back() && b == 399)
                quietTail = block.back();
        }

    for (int i = 0; i < 16; ++i)
        EXPECT_NE (engines[(size_t) i]->getExchange().getSlot(), InstanceSlotTable::noSlot);
    EXPECT_EQ (engines.back()->getExchange().getSlot(), InstanceSlotTable::noSlot);
    EXPECT_TRUE (std::isfinite (quietTail));
    EXPECT_EQ (engines.back()->getExpander().getHitState(), HitState::Closed);

    // Destroying the first engine frees its slot, and the seventeenth engine's hash, which had
    // none, can now acquire one.
    engines.front().reset(); // a destroyed engine frees its slot for the next one
    EXPECT_NE (InstanceSlotTable::get().acquire (17 * 7919), InstanceSlotTable::noSlot);
}

TEST_F (InstanceSlotTableTest, ReleasedSlotReadsClosedAndSilent)
{
    auto& table = InstanceSlotTable::get();
    const int slot = table.acquire (42);
    table.writeGateOpened (slot, 1, true, 0.3f, 0.5f, 100);
    // The envelope write comes after the gate write, so the reading reports clock 120.
    table.writeEnvelope (slot, 0.4f, 120);

    SlotReading r;
    ASSERT_TRUE (table.read (slot, r));
    EXPECT_TRUE (r.gateOpen && r.snareBottomActive);
    EXPECT_EQ (r.lastWriteClock, 120);

    table.release (slot, 42);
    // After release, the slot no longer reads, and its envelope reads as 0.
    EXPECT_FALSE (table.read (slot, r));
    EXPECT_EQ (table.envelopeOf (slot), 0.0f);
}

//==============================================================================
struct GroupWindowCase
{
    DrumMode mode;
    // The event's age in milliseconds when the receiver reads it; placed is whether it should land
    // in the mode's group.
    double ageMs;
    bool placed;
};

class RemoteHitWindowTest : public SharedExchangeTest, public ::testing::WithParamInterface<GroupWindowCase>
{
};

TEST_P (RemoteHitWindowTest, HitsOlderThanTheGroupWindowAreIgnored)
{
    const auto c = GetParam();
    constexpr std::int32_t sender = 501, receiver = 502;
    PeerSet peers;
    peers.peers[peers.numPeers++] = sender;

    HitExchange exchange;
    exchange.prepare (rate, receiver);
    exchange.setPeers (&peers);
    // This first block positions the reader past everything already in the ring, so only the event
    // written below is new.
    exchange.beginBlock (linkedBlock()); // starts reading at the newest event

    advanceClockTo (48000);
    // For example, 70 ms is 3360 samples, giving a stamp of 44640.
    auto event = kickHitFrom (sender, 48000 - (std::int64_t) (c.ageMs * rate / 1000.0));
    event.mode = (std::uint8_t) toIndex (c.mode);
    HitEventRing::get().write (event);

    exchange.beginBlock (linkedBlock());
    // The result is noHit when no hit was placed for the mode.
    const bool placed = exchange.groupHitAge (toIndex (c.mode), 0) != RemoteHitSlots::noHit;
    EXPECT_EQ (placed, c.placed);
}

// Each pair brackets a mode's group window: kick between 70 and 90 ms, snare between 40 and 60,
// tom between 50 and 70.
INSTANTIATE_TEST_SUITE_P (GroupWindows,
                          RemoteHitWindowTest,
                          ::testing::Values (GroupWindowCase { DrumMode::kick, 70.0, true },
                                             GroupWindowCase { DrumMode::kick, 90.0, false },
                                             GroupWindowCase { DrumMode::snare, 40.0, true },
                                             GroupWindowCase { DrumMode::snare, 60.0, false },
                                             GroupWindowCase { DrumMode::tom, 50.0, true },
                                             GroupWindowCase { DrumMode::tom, 70.0, false }));

TEST_F (SharedExchangeTest, OnlyListenedToPeersAreHeard)
{
    PeerSet peers;
    peers.peers[peers.numPeers++] = 601;

    HitExchange exchange;
    exchange.prepare (rate, 600);
    exchange.setPeers (&peers);
    exchange.beginBlock (linkedBlock());

    advanceClockTo (10000);
    // The events are stamped 100 samples before the clock, about 2.08 ms at 48 kHz.
    HitEventRing::get().write (kickHitFrom (602, 9900)); // not a peer: another project, or switched off
    HitEventRing::get().write (kickHitFrom (600, 9900)); // its own
    exchange.beginBlock (linkedBlock());
    // 602 is not in the peer set and 600 is the exchange's own hash, so neither is heard.
    EXPECT_EQ (exchange.getNumHeardSources(), 0);
    EXPECT_FALSE (exchange.isRemoteHitRecent());

    HitEventRing::get().write (kickHitFrom (601, 9900));
    exchange.beginBlock (linkedBlock());
    EXPECT_EQ (exchange.getNumHeardSources(), 1);
    EXPECT_TRUE (exchange.isRemoteHitRecent()) << "confidence 230/255 and 2 ms old";
}

//==============================================================================
TEST (RemoteHitSlots, PlacingFollowsSourceLockedPartnerFreeSlotThenOldest)
{
    RemoteHitSlots slots;
    slots.prepare (rate);
    // Locking 10 and 11 as a pair makes their hits count as one kick.
    const PairKey kickMics = PairKey::of (10, 11);
    const RemoteHitSlots::LockedPairs locked { &kickMics, 1 };
    constexpr int kick = 0;

    slots.place (kick, 10, 500, 0.7, 0.4, locked);
    // The refresh takes the newer age and level but keeps the confidence of 0.7 rather than 0.6.
    slots.place (kick, 10, 300, 0.6, 0.5, locked); // the same source: refreshed
    EXPECT_EQ (slots.group (kick)[0].age, 300);
    EXPECT_DOUBLE_EQ (slots.group (kick)[0].confidence, 0.7);
    EXPECT_DOUBLE_EQ (slots.group (kick)[0].level, 0.5);

    // The partner merges into slot 0: it takes the hash and the confidence of 0.9, keeps the
    // younger age of 300, and leaves slot 1 unused.
    slots.place (kick, 11, 320, 0.9, 0.2, locked); // the other microphone of the same kick: merged
    EXPECT_EQ (slots.group (kick)[0].sourceHash, 11);
    EXPECT_EQ (slots.group (kick)[0].age, 300);
    EXPECT_DOUBLE_EQ (slots.group (kick)[0].confidence, 0.9);
    EXPECT_FALSE (slots.group (kick)[1].active);

    for (std::int32_t source = 20; source < 23; ++source)
        slots.place (kick, source, 100 + source, 0.8, 0.3, locked);
    slots.place (kick, 30, 10, 0.8, 0.3, locked); // full: the oldest (slot 0, age 300) makes room
    EXPECT_EQ (slots.group (kick)[0].sourceHash, 30);

    // 80 ms is 3840 samples, so even the youngest age of 10 becomes 3850, past the window.
    slots.ageBy ((int) (0.08 * rate));
    EXPECT_EQ (slots.youngestAge (kick), RemoteHitSlots::noHit) << "all past the 80 ms window";
}

// The others hear of a hit only once its check confirmed it, stamped with its start: an opening
// that the check rejected was bleed, and reporting it would make them drop their own hits.
TEST_F (SharedExchangeTest, OnlyConfirmedHitsAreReportedAtTheirStart)
{
    HitExchange exchange;
    exchange.prepare (rate, 700);
    auto& ring = HitEventRing::get();

    // A hit starts at sample 10. Without confirmation it stops at sample 40 and is never
    // confirmed; with confirmation it runs on and is confirmed from sample 60.
    const auto playBlock = [&] (bool confirm)
    {
        exchange.beginBlock (linkedBlock());
        for (int i = 0; i < 256; ++i)
        {
            ExchangeGateSample s;
            s.index = i;
            s.sampleClock = SharedClock::get().now() + i;
            s.env = 0.3;
            s.hitStarted = i == 10;
            s.acceptMatch = 0.6;
            s.match = 0.9;
            s.hitInProgress = i >= 10 && (confirm || i < 40);
            s.hitConfirmed = confirm && i >= 60;
            exchange.publishGate (s);
        }
        exchange.endBlock();
    };

    playBlock (false);
    // This exchange has no peers set; the ring's write count shows what it published.
    EXPECT_EQ (ring.getWriteCount(), 0) << "a rejected opening is not reported";

    const auto clockAtStart = SharedClock::get().now();
    playBlock (true);
    ASSERT_EQ (ring.getWriteCount(), 1);
    HitEvent e;
    ASSERT_EQ (ring.read (0, e), HitEventRing::ReadResult::accepted);
    EXPECT_EQ (e.type, HitEvent::hit);
    // The stamp is the hit's start, 10 samples into the block, not the sample at which it was
    // confirmed.
    EXPECT_EQ (e.time, clockAtStart + 10);
    EXPECT_EQ (e.match, 229) << "the match once the hit was heard, not the stale one at its start";
}

//==============================================================================
using ManyPeersTest = SharedExchangeTest;

// More linked, learned instances than a peer view holds: every engine copies sixteen peers,
// counts the seventeenth, and its weights, profiles and published data stay within those sixteen.
TEST_F (ManyPeersTest, EighteenLearnedLinkedEnginesEachSeeSixteenPeersAndCountSeventeen)
{
    // Two more engines than a view holds: each engine has maxPeers + 1 others, so its view is full
    // and one is left only counted.
    constexpr int numEngines = PeerView::maxPeers + 2;
    constexpr int blockSize = 256;
    const DrumMode modes[] = { DrumMode::kick, DrumMode::snare, DrumMode::tom };

    std::vector<std::unique_ptr<DetectionEngine>> engines;
    std::vector<ParameterSnapshot> parameters (numEngines);
    for (int i = 0; i < numEngines; ++i)
    {
        const auto mode = modes[i % 3];
        // Thirty-one 'a' characters plus a letter, so the ids differ only in their last character.
        const auto id = std::string (31, 'a') + (char) ('A' + i);
        auto& engine = *engines.emplace_back (std::make_unique<DetectionEngine>());
        // The id and prepared mode are set and the instance registered before prepare, which is
        // then given the hash of that same id.
        engine.setInstanceId (id);
        engine.setPreparedMode (mode);
        SharedInstanceRegistry::get().registerInstance (id, "MIC", toIndex (mode), 0);
        engine.prepare (rate, blockSize, hashInstanceId (id));

        RestoredEngineData learned;
        learned.mode = mode;
        learned.fingerprint.setBands ({ 0.4, 0.3, 0.1, 0.05, 0.05, 0.03, 0.03, 0.02, 0.01, 0.01 });
        // band63 and the centroid vary with i, so no two learned profiles match.
        learned.fingerprint.band63 = 0.01 * (i + 1); // a shape of its own per instance
        learned.fingerprint.centroidHz = 200.0 + 50.0 * i;
        learned.fingerprint.hitLevel = 0.4;
        learned.fingerprint.valid = true;
        engine.requestRestore (learned);

        parameters[(size_t) i].mode = toIndex (mode);
        parameters[(size_t) i].link = true;
    }

    std::vector<float> block (blockSize);
    bool finite = true;
    // 200 blocks of 256 samples is about 1.07 s, so each engine sees about four hits, one every
    // 0.25 s.
    for (int b = 0; b < 200; ++b)
        for (int i = 0; i < numEngines; ++i)
        {
            // A decaying hit every quarter of a second, so hits are reported and bleed is learned.
            for (int n = 0; n < blockSize; ++n)
            {
                const double t = std::fmod ((b * blockSize + n) / rate, 0.25);
                // Each engine plays its own pitch, 80 + 20i Hz, decaying with a 30 ms time
                // constant.
                block[(size_t) n] = (float) (0.6 * std::exp (-t / 0.03) * std::sin (2.0 * 3.14159 * (80.0 + 20.0 * i) * t));
            }
            float* channels[] = { block.data() };
            engines[(size_t) i]->setParameters (parameters[(size_t) i]);
            // The last argument is the block's start in samples.
            engines[(size_t) i]->process (channels, 1, nullptr, 0, blockSize, (std::int64_t) b * blockSize);
            for (const float s : block)
                finite = finite && std::isfinite (s);
        }

    EXPECT_TRUE (finite);
    for (const auto& engine : engines)
    {
        EXPECT_TRUE (engine->getLearning().isLearned());
        const auto& view = engine->getPeerLink().getView();
        EXPECT_EQ (view.count, PeerView::maxPeers);
        // total counts every other engine, while count stops at the view's capacity.
        EXPECT_EQ (view.total, numEngines - 1);
        PublishedEngineData published;
        EXPECT_TRUE (engine->readPublishedData (published));
    }
}
