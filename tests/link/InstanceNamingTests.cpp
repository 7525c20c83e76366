/*
 * Tests how linked drum-microphone instances are named automatically, how rows are ordered by
 * default, how names are parsed into keys, and how the registry builds a naming snapshot and
 * merges a manual order. Table rows of Mic values go through snapshotOf into a NamingSnapshot,
 * then through autoNamesForMode. namesOf maps each given name back to its mic's hash, so one row
 * compares a hash-to-name map. A mic that gets no name, such as a user-named one or one of another
 * mode, is simply absent from the expected map. The fixture tests work on RegistryTest's registry
 * through addLinked.
 */
#include "RegistryTestSupport.h"
#include "link/InstanceNaming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace hoopvane;

namespace
{
// Aggregate order is hash, mode, snarePosition, lowCentroidHz, autoNamed, name, so a row { 1, 0 }
// is hash 1 in mode 0 and everything else at its default.
struct Mic
{
    int hash = 0;
    // Mode 2 is the mode the tom tests use, so a mic written as { hash } alone is a tom.
    int mode = 2;
    int snarePosition = 0;
    // A value of 0.0 means the tom has no pitch; the tom tests expect no numbers once any tom in
    // the set lacks one.
    double lowCentroidHz = 0.0;
    bool autoNamed = true;
    std::string name;
};

/** Entries in key order; a mic's id is its hash in hex, so key order is hash order here. */
NamingSnapshot snapshotOf (const std::vector<Mic>& mics, std::vector<NamingPair> pairs = {})
{
    // Entries are appended in the order the mics are given, so tests that list hashes out of order
    // also change the entry order.
    NamingSnapshot snapshot;
    for (const auto& mic : mics)
    {
        auto& e = snapshot.entries.emplace_back();
        // The id is built from the hash, so key order is hash order unless a test overwrites the
        // ids afterwards, as KickSidesFollowTheAnalysisOrderOfIdsNotHashes does.
        copyText (e.id, sizeof (e.id), test::instanceId (mic.hash), 32);
        copyName (e.name, mic.name);
        e.idHash = mic.hash;
        e.mode = mic.mode;
        e.snarePosition = mic.snarePosition;
        e.lowCentroidHz = mic.lowCentroidHz;
        e.autoNamed = mic.autoNamed;
    }
    // The pairs become the snapshot's locked pairs; a mic pair that is not listed counts as apart.
    snapshot.lockedPairs = std::move (pairs);
    return snapshot;
}

// The delay defaults to zero. In the kick rows, a zero delay names the earlier key the inside
// microphone, and -0.8 flips the two sides.
NamingPair locked (int a, int b, double delayFromLowerMs = 0.0)
{
    return { PairKey::of (a, b), delayFromLowerMs };
}

/** Hash -> name, for the mics that were given one. */
std::map<int, std::string> namesOf (const NamingSnapshot& snapshot, int mode)
{
    std::map<int, std::string> result;
    // Names are matched back to entries by id, so each result lands on the hash of the entry it
    // was made for.
    for (const auto& named : autoNamesForMode (snapshot, mode))
        for (const auto& e : snapshot.entries)
            if (named.id == e.id)
                result[e.idHash] = named.name;
    return result;
}

using Names = std::map<int, std::string>;

struct NamingCase
{
    const char* what;
    std::vector<Mic> mics;
    std::vector<NamingPair> pairs;
    Names expected;
};

// The array size is deduced so a table of any length can be passed, and each failure is tagged
// with its row's description.
template <size_t N>
void expectNames (const NamingCase (&cases)[N], int mode)
{
    for (const auto& c : cases)
        EXPECT_EQ (namesOf (snapshotOf (c.mics, c.pairs), mode), c.expected) << c.what;
}
} // namespace

TEST (AutomaticNaming, KicksByCountLockAndDelay)
{
    const NamingCase cases[] = {
        { "one kick", { { 1, 0 } }, {}, { { 1, "KICK" } } },
        { "two apart, in key order", { { 1, 0 }, { 2, 0 } }, {}, { { 1, "KICK 1" }, { 2, "KICK 2" } } },
        { "locked, zero delay: the earlier is inside", { { 1, 0 }, { 2, 0 } }, { locked (1, 2) }, { { 1, "KICK KICK-IN" }, { 2, "KICK KICK-OUT" } } },
        { "locked, the later hears first", { { 1, 0 }, { 2, 0 } }, { locked (1, 2, -0.8) }, { { 1, "KICK KICK-OUT" }, { 2, "KICK KICK-IN" } } },
        { "a third locked to the pair", { { 1, 0 }, { 2, 0 }, { 3, 0 } }, { locked (1, 2), locked (2, 3) }, { { 1, "KICK KICK-IN" }, { 2, "KICK KICK-OUT" }, { 3, "KICK MIC 3" } } },
        { "two kicks, one a pair", { { 1, 0 }, { 2, 0 }, { 3, 0 } }, { locked (1, 3) }, { { 1, "KICK 1 KICK-IN" }, { 3, "KICK 1 KICK-OUT" }, { 2, "KICK 2" } } },
        { "a user-named kick keeps its name and its place", { { 1, 0, 0, 0.0, false, "Beater" }, { 2, 0 } }, { locked (1, 2) }, { { 2, "KICK KICK-OUT" } } },
        { "other modes are not named", { { 1, 0 }, { 2, 1 }, { 3, 2 } }, {}, { { 1, "KICK" } } },
    };
    // Mode 0 is the kick mode; the mode 1 and mode 2 mics in the last row get no names here.
    expectNames (cases, 0);
}

// The link analysis measures the later instance in id order against the earlier one; ids and
// hashes are unrelated orders, so the kick's sides must follow the ids, or the names flip from
// one process to the next.
TEST (AutomaticNaming, KickSidesFollowTheAnalysisOrderOfIdsNotHashes)
{
    // Hash 2 has the smaller id: the analysis measured hash 1's time minus hash 2's, +0.8 ms.
    auto snapshot = snapshotOf ({ { 2, 0 }, { 1, 0 } }, { locked (1, 2, 0.8) });
    // Both ids are overwritten after the snapshot is built, so hash 2 (entry 0) takes the smaller
    // id even though its hash is larger.
    copyText (snapshot.entries[0].id, sizeof (snapshot.entries[0].id), std::string (32, 'a'), 32);
    copyText (snapshot.entries[1].id, sizeof (snapshot.entries[1].id), std::string (32, 'b'), 32);
    // The sides follow the id order: the +0.8 ms measured for hash 1 against hash 2 makes hash 2
    // the inside microphone.
    EXPECT_EQ (namesOf (snapshot, 0), (Names { { 2, "KICK KICK-IN" }, { 1, "KICK KICK-OUT" } }));
}

TEST (AutomaticNaming, SnaresByPositionAndNumberedAmongAutoNamedOnly)
{
    // Rows read { hash, mode 1, snarePosition }, with position 0 named TOP and 1 named BOTTOM.
    // When the user names a top, the other top becomes MIC 1 because numbering counts auto-named
    // mics only, unlike the toms below, where a user-named microphone keeps its number.
    const NamingCase cases[] = {
        { "top and bottom", { { 1, 1, 0 }, { 2, 1, 1 } }, { locked (1, 2) }, { { 1, "SNARE TOP" }, { 2, "SNARE BOTTOM" } } },
        { "two tops, one bottom", { { 1, 1, 0 }, { 2, 1, 0 }, { 3, 1, 1 } }, { locked (1, 2), locked (1, 3) }, { { 1, "SNARE TOP MIC 1" }, { 2, "SNARE TOP MIC 2" }, { 3, "SNARE BOTTOM" } } },
        { "the user named a top", { { 1, 1, 0, 0.0, false, "Top A" }, { 2, 1, 0 }, { 3, 1, 1 } }, { locked (1, 2), locked (1, 3) }, { { 2, "SNARE TOP MIC 1" }, { 3, "SNARE BOTTOM" } } },
        { "two snares apart", { { 1, 1, 0 }, { 2, 1, 0 } }, {}, { { 1, "SNARE 1 TOP" }, { 2, "SNARE 2 TOP" } } },
    };
    expectNames (cases, 1);
}

TEST (AutomaticNaming, TomsByPitchAndMicrophonesByArrival)
{
    // The toms are numbered by pitch, with the higher low centroid first, and microphones of one
    // tom by arrival. In the last row the user-named mic 1 keeps the first place, so mic 2 becomes
    // MIC 2 even though it gets the only new name.
    const NamingCase cases[] = {
        { "the higher low centroid is TOM 1", { { 1, 2, 0, 90.0 }, { 2, 2, 0, 120.0 } }, {}, { { 2, "TOM 1" }, { 1, "TOM 2" } } },
        { "one tom without pitch: no numbers", { { 1, 2, 0, 0.0 }, { 2, 2, 0, 120.0 } }, {}, { { 1, "TOM" }, { 2, "TOM" } } },
        { "two microphones of one tom, no delay: key order", { { 1, 2 }, { 2, 2 } }, { locked (1, 2) }, { { 1, "TOM MIC 1" }, { 2, "TOM MIC 2" } } },
        { "a negative oriented delay goes first", { { 1, 2 }, { 2, 2 } }, { locked (1, 2, 0.5) }, { { 2, "TOM MIC 1" }, { 1, "TOM MIC 2" } } },
        // Pairwise delays that contradict each other (1 before 2, 2 before 3, 3 before 1): the
        // sums still give one order, ties in key order.
        { "a cycle of delays", { { 1, 2 }, { 2, 2 }, { 3, 2 } }, { locked (1, 2, 1.0), locked (2, 3, 1.0), locked (1, 3, -1.0) }, { { 1, "TOM MIC 1" }, { 2, "TOM MIC 2" }, { 3, "TOM MIC 3" } } },
        { "a user-named microphone still counts", { { 1, 2, 0, 0.0, false, "Rack" }, { 2, 2 } }, { locked (1, 2, -0.5) }, { { 2, "TOM MIC 2" } } },
    };
    // Mode 2 names the toms.
    expectNames (cases, 2);
}

TEST (DefaultRowOrder, ByModeThenWhatTheNameSaysThenTheName)
{
    // Each row puts `first` and `second` in the expected order. Both directions are checked, so
    // the order must be strict, and neither row may compare as equal.
    const struct
    {
        // TOM 9 before TOM 10 shows that group numbers compare as numbers; a plain text comparison
        // would put TOM 10 first.
        Mic first, second;
    } cases[] = {
        { { 1, 0, 0, 0.0, true, "ZZZ" }, { 2, 1, 0, 0.0, true, "AAA" } }, // kick before snare
        { { 1, 1, 0, 0.0, true, "SNARE" }, { 2, 2, 0, 0.0, true, "KICK" } }, // snare before tom
        { { 1, 0, 0, 0.0, true, "KICK KICK-IN" }, { 2, 0, 0, 0.0, true, "KICK KICK-OUT" } },
        { { 1, 1, 0, 0.0, true, "SNARE BOTTOM" }, { 2, 1, 0, 0.0, true, "SNARE 2 TOP" } },
        { { 1, 2, 0, 0.0, true, "TOM 9" }, { 2, 2, 0, 0.0, true, "TOM 10" } },
        { { 1, 1, 0, 0.0, true, "SNARE TOP MIC 1" }, { 2, 1, 0, 0.0, true, "SNARE TOP MIC 2" } },
        { { 1, 0, 0, 0.0, true, "kick" }, { 2, 0, 0, 0.0, true, "kick 2" } },
        { { 1, 2, 0, 0.0, true, "Floor" }, { 2, 2, 0, 0.0, true, "Rack" } },
    };
    for (const auto& c : cases)
    {
        // Both mics go into one snapshot, so entries[0] is `first` and entries[1] is `second`.
        const auto s = snapshotOf ({ c.first, c.second });
        EXPECT_TRUE (defaultRowOrder (s.entries[0], s.entries[1])) << c.first.name << " before " << c.second.name;
        EXPECT_FALSE (defaultRowOrder (s.entries[1], s.entries[0])) << c.second.name << " after " << c.first.name;
    }
}

// A name without a group number reads as group 1, as in KICK KICK-OUT, "TOM  2" and "Overhead MIC
// x". BOTTOM and KICK-OUT give position 1, and a MIC without a number gives mic 0. So SNARE
// BOTTOM, group 1, sorts before SNARE 2 TOP, group 2.
TEST (DefaultRowOrder, NameKeys)
{
    const struct
    {
        const char* name;
        int group, position, mic;
    } cases[] = {
        { "kick 2", 2, 0, 0 },
        { "SNARE 3 BOTTOM MIC 12", 3, 1, 12 },
        { "TOM  2", 1, 0, 0 }, // two spaces: the number no longer follows the word
        { "KICK KICK-OUT", 1, 1, 0 },
        { "Overhead MIC x", 1, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto key = nameKeyOf (c.name);
        EXPECT_EQ (key.groupNumber, c.group) << c.name;
        EXPECT_EQ (key.position, c.position) << c.name;
        EXPECT_EQ (key.micNumber, c.mic) << c.name;
    }
}

class NamingSnapshotTest : public test::RegistryTest
{
};

TEST_F (NamingSnapshotTest, HoldsTheOwnGroupAndItsLockedPairsWithTheirDelays)
{
    // addLinked takes hash, mode and group: a and b share group 7, other is in group 9, and loose
    // is in group 0.
    const auto a = addLinked (1, 0, 7), b = addLinked (2, 0, 7), other = addLinked (3, 0, 9), loose = addLinked (4, 0, 0);
    registry.lockPair (a.hash, b.hash);
    registry.lockPair (a.hash, other.hash);

    const auto snapshot = registry.snapshotForNaming (a.hash);
    std::vector<std::int32_t> hashes;
    for (const auto& e : snapshot.entries)
        hashes.push_back (e.idHash);
    // The snapshot for a's group holds a, b and the group-0 instance, but not the group-9 one,
    // even though a is locked to it.
    EXPECT_EQ (hashes, (std::vector<std::int32_t> { a.hash, b.hash, loose.hash }));
    EXPECT_TRUE (snapshot.connected (b.hash, a.hash));
    EXPECT_FALSE (snapshot.connected (a.hash, other.hash)) << "another project's instance is not named here";
    // Oriented delays are antisymmetric: the delay from a to b is the negative of the delay from b
    // to a.
    EXPECT_EQ (snapshot.orientedDelay (a.hash, b.hash), -*snapshot.orientedDelay (b.hash, a.hash));
}

TEST_F (NamingSnapshotTest, MergingTheOrderKeepsWhatAnotherManagerListed)
{
    registry.setManualOrder ({ 10, 20, 30, 40 });
    // This manager shows 20 and 40 (not 10 and 30, the other window's own instances) and a new 50.
    registry.mergeManualOrder ({ 40, 20, 50 }, true);
    // The slots of the listed instances 20 and 40, positions 2 and 4, are refilled in the listed
    // order 40, 20. The unlisted 10 and 30 stay where they were, and the new 50 is appended.
    EXPECT_EQ (registry.getManualOrder(), (std::vector<std::int32_t> { 10, 40, 30, 20, 50 }));
    EXPECT_TRUE (registry.isManualOrderSet());
}
