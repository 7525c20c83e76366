/*
 * Tests BleedDiscriminator and its free functions, which score how likely a sound is bleed from
 * another drum rather than this one. The raw match compares band energies with the learned
 * fingerprint, falls toward 1 for quiet or unlearned input, is recomputed on every fourth call,
 * and is cut by a spectral penalty for kicks and toms. Per-hit scoring turns window features and
 * kick coincidence into a bleed score and a confidence. effectiveMatch combines the raw match with
 * remote and held evidence, and applyDrumRules decides whether a gate value passes given what
 * other gates are doing.
 */
#include "engine/detection/BleedDiscriminator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

using namespace hoopvane;

namespace
{
// A level high enough that the quiet-sound fade does not lift the match; the quiet table shows the
// fade stops by 0.03.
constexpr double loudEnv = 0.5;

// valid is forced true, so a test has to clear it explicitly to get an unlearned fingerprint.
Fingerprint fingerprintOfShape (const BandValues& amplitudes)
{
    Fingerprint fp;
    fp.setBands (amplitudes);
    fp.valid = true;
    return fp;
}

// The discriminator takes band energies, so the amplitude shapes are squared before being passed
// in.
BandValues energiesOf (const BandValues& amplitudes)
{
    BandValues e {};
    for (std::size_t b = 0; b < numBands; ++b)
        e[b] = amplitudes[b] * amplitudes[b];
    return e;
}

/** A fingerprint in the 63 Hz band alone, and a sound whose cosine similarity with it is `sim`
    while keeping all its energy below 250 Hz (so no spectral penalty applies). */
const Fingerprint lowOnlyFingerprint = fingerprintOfShape ({ 1.0 });

BandValues soundWithSimilarity (double sim)
{
    // Energies {s², 1 - s²} have amplitudes s and √(1 - s²), a unit vector whose first component
    // is s; for example, sim 0.6 gives energies {0.36, 0.64}.
    return { sim * sim, 1.0 - sim * sim };
}

/** Energies with a given high (3.5-10 kHz) to low (63-250 Hz) ratio and equal low and mid sums. */
BandValues spectrumWithHighToLow (double ratio)
{
    // Every band from hz63 to hz2k gets energy 1 and every band from hz3k5 to hz10k gets ratio ×
    // 3/4; any band outside these two ranges stays 0.
    BandValues e {};
    for (int b = band::hz63; b <= band::hz2k; ++b)
        e[(std::size_t) b] = 1.0;
    for (int b = band::hz3k5; b <= band::hz10k; ++b)
        e[(std::size_t) b] = ratio * 3.0 / 4.0;
    return e;
}

double settledMatch (BleedDiscriminator& d, const BandValues& e, double env, const Fingerprint& fp, bool complete, DrumMode mode)
{
    // The reset makes the next update compute at once instead of returning a value held from an
    // earlier sample.
    d.reset();
    return d.updateRawMatch (e, env, fp, complete, mode);
}

/** A discriminator whose raw match is `match`. */
BleedDiscriminator withRawMatch (double match)
{
    // A newly constructed discriminator computes on its first update, so one call is enough to set
    // the raw match.
    BleedDiscriminator d;
    d.updateRawMatch (soundWithSimilarity (match), loudEnv, lowOnlyFingerprint, true, DrumMode::snare);
    return d;
}

// A cymbal-like sound: weak low bands, most energy above 3.5 kHz.
const BandValues cymbalAmplitudes { 0.02, 0.02, 0.03, 0.1, 0.2, 0.3, 0.6, 0.7, 0.6, 0.5 };
const BandValues kickAmplitudes { 0.6, 0.5, 0.3, 0.15, 0.1, 0.08, 0.06, 0.05, 0.04, 0.03 };
} // namespace

//==============================================================================
TEST (BleedMatch, IsOneBeforeLearning)
{
    BleedDiscriminator d;
    auto invalid = fingerprintOfShape (kickAmplitudes);
    invalid.valid = false;

    // Each mode is run for 8 calls, which crosses the four-call cadence twice, to show that the
    // result is 1.0 on every call and not only when it is recomputed.
    for (auto mode : { DrumMode::kick, DrumMode::snare, DrumMode::tom })
        for (int i = 0; i < 8; ++i)
        {
            // complete false means 1.0 even with a valid fingerprint; the next line shows that an
            // invalid fingerprint gives 1.0 even when complete is true.
            EXPECT_EQ (d.updateRawMatch (energiesOf (cymbalAmplitudes), loudEnv, fingerprintOfShape (kickAmplitudes), false, mode), 1.0);
            EXPECT_EQ (d.updateRawMatch (energiesOf (cymbalAmplitudes), loudEnv, invalid, true, mode), 1.0);
        }
}

TEST (BleedMatch, LearnedKickHearingCymbalsIsHalved)
{
    BleedDiscriminator d;
    const auto kick = fingerprintOfShape (kickAmplitudes);
    const auto cymbal = energiesOf (cymbalAmplitudes);

    // Snare mode applies no spectral penalty, so the snare result is the unpenalised match against
    // which the kick result is measured.
    const double asSnare = settledMatch (d, cymbal, loudEnv, kick, true, DrumMode::snare);
    const double asKick = settledMatch (d, cymbal, loudEnv, kick, true, DrumMode::kick);

    // The quotient needs a snare match that is not tiny, so the 0.5 ratio is meaningful.
    ASSERT_GT (asSnare, 0.1);
    // A ratio of 0.5 means the match is scaled by 1 minus the kick's capped penalty of 0.5.
    EXPECT_NEAR (asKick / asSnare, 0.5, 1e-12);

    // However bright the crash, the kick's penalty stops at one half.
    for (double ratio : { 2.5, 10.0, 1000.0 })
        EXPECT_DOUBLE_EQ (spectralPenalty (spectrumWithHighToLow (ratio), DrumMode::kick), 0.5) << ratio;
}

TEST (BleedMatch, LearnedSnareIsNeverPenalisedForItsSpectrum)
{
    BleedDiscriminator d;

    for (const auto& shape : { cymbalAmplitudes, kickAmplitudes, BandValues { 0.01, 0.01, 0.01, 1.0, 1.0, 1.0 } })
    {
        EXPECT_EQ (spectralPenalty (energiesOf (shape), DrumMode::snare), 0.0);
        // With no penalty, a sound scored against its own fingerprint matches fully.
        EXPECT_NEAR (settledMatch (d, energiesOf (shape), loudEnv, fingerprintOfShape (shape), true, DrumMode::snare), 1.0, 1e-12);
    }
}

struct QuietCase
{
    double env, expectedMatch;
};

class BleedMatchQuiet : public ::testing::TestWithParam<QuietCase>
{
};

TEST_P (BleedMatchQuiet, QuietSoundsFadeTowardsOne)
{
    BleedDiscriminator d;
    const auto [env, expected] = GetParam();
    EXPECT_NEAR (settledMatch (d, soundWithSimilarity (0.2), env, lowOnlyFingerprint, true, DrumMode::kick), expected, 1e-12);
}

// Below an envelope of 0.03 the match moves linearly from 1 toward the raw 0.2: 0.015 is halfway,
// so 1 - 0.8 × 0.5 = 0.6; from 0.03 up the raw 0.2 stands.
INSTANTIATE_TEST_SUITE_P (Table, BleedMatchQuiet, ::testing::Values (QuietCase { 0.0, 1.0 }, QuietCase { 0.015, 0.6 }, QuietCase { 0.03, 0.2 }, QuietCase { 0.3, 0.2 }));

TEST (BleedMatch, IsRecomputedOnlyEveryFourthSample)
{
    BleedDiscriminator d;
    std::vector<double> fresh, held;

    for (int i = 0; i < 12; ++i)
    {
        const double sim = 0.1 + 0.05 * i;
        fresh.push_back (sim);
        held.push_back (d.updateRawMatch (soundWithSimilarity (sim), loudEnv, lowOnlyFingerprint, true, DrumMode::snare));
    }

    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR (held[(std::size_t) i], fresh[(std::size_t) (i - i % 4)], 1e-12) << "sample " << i;

    // A reset restarts the cadence: the next sample is judged at once.
    d.reset();
    EXPECT_EQ (d.getRawMatch(), 1.0);
    EXPECT_NEAR (d.updateRawMatch (soundWithSimilarity (0.3), loudEnv, lowOnlyFingerprint, true, DrumMode::snare), 0.3, 1e-12);
}

//==============================================================================
class BleedPenaltyLadder : public ::testing::TestWithParam<DrumMode>
{
};

TEST_P (BleedPenaltyLadder, NeverFallsAsTheHighBandsGrow)
{
    double previous = 0.0;

    // The ratio sweeps 0 to 6 in steps of 0.001, and each penalty may not drop below the previous
    // one by more than rounding.
    for (int i = 0; i <= 6000; ++i)
    {
        const double ratio = 0.001 * i;
        const double p = spectralPenalty (spectrumWithHighToLow (ratio), GetParam());
        ASSERT_GE (p, previous - 1e-12) << "r_hl " << ratio;
        previous = p;
    }

    // The penalty tops out at 0.5 for a kick and 0.8 for a tom.
    EXPECT_DOUBLE_EQ (previous, GetParam() == DrumMode::kick ? 0.5 : 0.8);
}

INSTANTIATE_TEST_SUITE_P (KickAndTom, BleedPenaltyLadder, ::testing::Values (DrumMode::kick, DrumMode::tom), [] (const auto& testCase)
                          { return testCase.param == DrumMode::kick ? "kick" : "tom"; });

TEST (BleedPenaltyLadder, TomHearingSnareMidsIsPenalised)
{
    // Low bands a tenth of the mids, nothing above 2 kHz.
    const BandValues snareLike { 0.1, 0.1, 0.1, 1.0, 1.0, 1.0 };
    // A tom is penalised 0.5 for mids ten times the lows, while a kick ignores the same spectrum.
    EXPECT_DOUBLE_EQ (spectralPenalty (snareLike, DrumMode::tom), 0.5);
    EXPECT_EQ (spectralPenalty (snareLike, DrumMode::kick), 0.0);
}

//==============================================================================
TEST (BleedWeights, FavourTheBandsThatSetThisDrumApart)
{
    const auto own = fingerprintOfShape (kickAmplitudes);
    auto peerShape = kickAmplitudes;
    peerShape[band::hz63] = 0.1;
    const auto peer = fingerprintOfShape (peerShape);
    auto invalidPeer = fingerprintOfShape (cymbalAmplitudes);
    invalidPeer.valid = false;

    BleedDiscriminator d;
    // Invalid peers are skipped, so with no valid peer computeWeights leaves the discriminator
    // without weights.
    const Fingerprint* onlyInvalid[] { &invalidPeer };
    d.computeWeights (own, onlyInvalid, 1);
    EXPECT_FALSE (d.hasWeights());

    const Fingerprint* peers[] { &invalidPeer, &peer };
    d.computeWeights (own, peers, 2);
    ASSERT_TRUE (d.hasWeights());

    double sum = 0.0;
    for (std::size_t b = 0; b < numBands; ++b)
    {
        sum += d.getWeights()[b];
        if (b != band::hz63)
        {
            // The only band where the peer differs from this drum, hz63, must carry more weight
            // than any other band.
            EXPECT_LT (d.getWeights()[b], d.getWeights()[band::hz63]);
        }
    }
    // The weights are normalised to sum to 1.
    EXPECT_NEAR (sum, 1.0, 1e-12);

    d.reset();
    // reset keeps the weights; only invalidateWeights drops them.
    EXPECT_TRUE (d.hasWeights());
    d.invalidateWeights();
    EXPECT_FALSE (d.hasWeights());
}

//==============================================================================
namespace
{
LearnedStatistics learnedDrum()
{
    LearnedStatistics s;
    // Only the hit counts are set; the other learned values keep their defaults, against which the
    // feature values below are chosen.
    s.histogramEntries = 8;
    s.capturedHits = 8;
    return s;
}

/** Quiet, dull, soft-edged and ringing against the learned drum: bleed on every count. */
HitWindowFeatures bleedLikeHit()
{
    HitWindowFeatures f;
    f.windowHfRatio = 0.1; // a third of the learned 0.3
    f.windowCrest = 1.2;
    f.onsetLevel = 0.01; // a tenth of the learned level
    f.riseSlope = 10.0;
    f.bandRatio = 2.0;
    f.decayRate = 1.5;
    return f;
}

/** Neither bleed-like nor vetoed: the evidence sums to zero. */
HitWindowFeatures neutralHit()
{
    HitWindowFeatures f;
    f.windowHfRatio = 0.3;
    f.windowCrest = 2.5;
    f.onsetLevel = 0.07;
    f.riseSlope = 50.0;
    f.bandRatio = 0.5;
    f.decayRate = 0.5;
    return f;
}
} // namespace

struct VetoCase
{
    const char* name;
    void (*change) (HitWindowFeatures&);
};

void PrintTo (const VetoCase& c, std::ostream* os) { *os << c.name; }

class BleedHitVeto : public ::testing::TestWithParam<VetoCase>
{
};

TEST_P (BleedHitVeto, ClearlyOwnOrImplausibleHitsScoreZero)
{
    BleedDiscriminator d;
    auto f = bleedLikeHit();
    // 25.0 is the time since a kick in ms; -1.0 elsewhere means no kick coincidence.
    d.scoreHit (f, learnedDrum(), 25.0);
    // The unchanged hit must score high first, so a zero afterwards is caused by the single
    // change.
    ASSERT_GT (d.getHitBleedScore(), 0.7);

    GetParam().change (f);
    d.scoreHit (f, learnedDrum(), 25.0);
    EXPECT_EQ (d.getHitBleedScore(), 0.0) << GetParam().name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, BleedHitVeto, ::testing::Values (
    VetoCase { "crest above 5", [] (HitWindowFeatures& f) { f.windowCrest = 5.2; } },
    VetoCase { "crest below 1.1", [] (HitWindowFeatures& f) { f.windowCrest = 1.05; } },
    VetoCase { "hf ratio above 0.55", [] (HitWindowFeatures& f) { f.windowHfRatio = 0.6; } },
    VetoCase { "as loud and bright as learned", [] (HitWindowFeatures& f) { f.onsetLevel = 0.09; f.windowHfRatio = 0.28; } }),
    [] (const auto& testCase) { return "case" + std::to_string (testCase.index); });
// clang-format on

TEST (BleedHitScore, KickCoincidencePeaksAt25Ms)
{
    BleedDiscriminator d;
    auto scoreAt = [&] (double ms)
    {
        d.scoreHit (neutralHit(), learnedDrum(), ms);
        return d.getHitBleedScore();
    };

    // With neutral evidence, only coincidence adds to the score: -1 gives 0, and the score is 0.3
    // at 25 ms, lower at 10 and 40 ms, still above 0 at 50 ms and 0 at 50.5 ms.
    EXPECT_EQ (scoreAt (-1.0), 0.0);
    EXPECT_NEAR (scoreAt (25.0), 0.3, 1e-12);
    EXPECT_LT (scoreAt (10.0), scoreAt (25.0));
    EXPECT_LT (scoreAt (40.0), scoreAt (25.0));
    EXPECT_GT (scoreAt (50.0), 0.0);
    EXPECT_EQ (scoreAt (50.5), 0.0);

    // Coincidence on top of strong evidence stays within the score's range.
    d.scoreHit (bleedLikeHit(), learnedDrum(), 25.0);
    // Strong evidence plus coincidence is capped at 0.95.
    EXPECT_DOUBLE_EQ (d.getHitBleedScore(), 0.95);
}

TEST (BleedHitScore, ConfidenceIsContinuousInTheRiseSlope)
{
    BleedDiscriminator d;
    const auto learned = learnedDrum();
    auto confidenceAt = [&] (double slopeRatio, const LearnedStatistics& s)
    {
        auto f = neutralHit();
        // The slope is set as a fraction of the learned rise slope, so the ratio alone decides the
        // confidence.
        f.riseSlope = slopeRatio * s.riseSlope;
        d.scoreHit (f, s, -1.0);
        return d.getHitConfidence();
    };

    double previous = confidenceAt (0.0, learned);
    EXPECT_DOUBLE_EQ (previous, 0.1);

    for (int i = 1; i <= 1000; ++i)
    {
        const double c = confidenceAt (0.001 * i, learned);
        ASSERT_GE (c, previous) << 0.001 * i;
        // Steps of 0.001 in the ratio may raise confidence by less than 0.002, which rules out any
        // jump.
        ASSERT_LT (c - previous, 0.002) << "jump at slope ratio " << 0.001 * i;
        previous = c;
    }

    // Confidence is 0.1 at ratio 0, 0.5 at 0.3 and 1.0 from 0.6 upward.
    EXPECT_NEAR (confidenceAt (0.3, learned), 0.5, 1e-12);
    EXPECT_DOUBLE_EQ (confidenceAt (0.6, learned), 1.0);

    auto fewHits = learned;
    fewHits.capturedHits = 2;
    // With only 2 captured hits, confidence is 1.0 regardless of the slope.
    EXPECT_EQ (confidenceAt (0.1, fewHits), 1.0);
}

//==============================================================================
TEST (BleedEffectiveMatch, HeldSuspicionCutsEvenAGoodMatch)
{
    auto d = withRawMatch (1.0);

    // Remote bleed evidence alone does not shake a sound that matches this drum well …
    EXPECT_EQ (d.effectiveMatch (0.7, 0.0, true, DrumMode::kick), 1.0);
    EXPECT_EQ (d.getEffectiveMatch(), 1.0);

    // … but held suspicion does, the more the stronger it is.
    const double mild = d.effectiveMatch (0.0, 0.35, true, DrumMode::kick);
    const double strong = d.effectiveMatch (0.0, 0.7, true, DrumMode::kick);
    EXPECT_LT (mild, 1.0);
    EXPECT_LT (strong, mild);
    EXPECT_LT (strong, 0.45);

    // With no evidence of either kind the raw match passes unchanged.
    EXPECT_EQ (d.effectiveMatch (0.0, 0.0, true, DrumMode::kick), 1.0);
}

struct TomRemoteCase
{
    DrumMode mode;
    bool learned;
    double remoteBleed;
    bool zeroed;
};

class BleedEffectiveMatchTom : public ::testing::TestWithParam<TomRemoteCase>
{
};

TEST_P (BleedEffectiveMatchTom, LearnedTomDropsAWeakMatchUnderRemoteEvidence)
{
    const auto& c = GetParam();
    // A raw match of 0.5 stands for a weak match.
    auto d = withRawMatch (0.5);
    const double m = d.effectiveMatch (c.remoteBleed, 0.0, c.learned, c.mode);

    if (c.zeroed)
    {
        EXPECT_EQ (m, 0.0);
    }
    else
    {
        EXPECT_GT (m, 0.25);
    }
}

INSTANTIATE_TEST_SUITE_P (Table,
                          BleedEffectiveMatchTom,
                          ::testing::Values (TomRemoteCase { DrumMode::tom, true, 0.4, true },
                                             TomRemoteCase { DrumMode::tom, false, 0.4, false },
                                             TomRemoteCase { DrumMode::tom, true, 0.3, false },
                                             TomRemoteCase { DrumMode::kick, true, 0.4, false },
                                             TomRemoteCase { DrumMode::snare, true, 0.4, false }));

//==============================================================================
struct DrumRuleCase
{
    const char* name;
    DrumRuleInputs in;
    double expectedGate;
    bool expectedClear;
};

void PrintTo (const DrumRuleCase& c, std::ostream* os) { *os << c.name; }

class BleedDrumRules : public ::testing::TestWithParam<DrumRuleCase>
{
};

TEST_P (BleedDrumRules, GateValue)
{
    const auto& c = GetParam();
    // applyDrumRules either passes the gate value 0.8 or returns 0. The table places a tom's match
    // threshold between 0.7 and 0.72, and between 0.75 and 0.8 while a snare gate is open. A snare
    // with a tom gate open needs a match between 0.84 and 0.85, and failing it also clears the hit
    // in progress. A running hit, a snare bottom or a ghost note overrides these rules, and a kick
    // has no rules at all.
    const auto result = applyDrumRules (0.8, c.in);
    EXPECT_EQ (result.gateValue, c.expectedGate) << c.name;
    EXPECT_EQ (result.clearHitInProgress, c.expectedClear) << c.name;
}

namespace
{
DrumRuleInputs learnedAs (DrumMode mode, double match, double env = 0.2)
{
    DrumRuleInputs in;
    in.mode = mode;
    in.learned = true;
    in.match = match;
    in.env = env;
    // With a learned onset level of 0.2, the 0.09 envelope rows fall below half of it and are cut.
    in.learnedOnsetLevel = 0.2;
    return in;
}

template <typename Change>
DrumRuleInputs with (DrumRuleInputs in, Change change)
{
    change (in);
    return in;
}

const auto hitRunning = [] (DrumRuleInputs& in)
{ in.hitInProgress = true; };
const auto snareOpen = [] (DrumRuleInputs& in)
{ in.snareGateOpenElsewhere = true; };
const auto tomOpen = [] (DrumRuleInputs& in)
{ in.tomGateOpenElsewhere = true; };
} // namespace

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, BleedDrumRules, ::testing::Values (
    DrumRuleCase { "tom, weak match", learnedAs (DrumMode::tom, 0.7), 0.0, false },
    DrumRuleCase { "tom, weak match during a hit", with (learnedAs (DrumMode::tom, 0.7), hitRunning), 0.8, false },
    DrumRuleCase { "tom, good match", learnedAs (DrumMode::tom, 0.72), 0.8, false },
    DrumRuleCase { "tom, weak match, not learned", with (learnedAs (DrumMode::tom, 0.7), [] (DrumRuleInputs& in) { in.learned = false; }), 0.8, false },
    DrumRuleCase { "tom, below half the learned level", learnedAs (DrumMode::tom, 0.9, 0.09), 0.0, false },
    DrumRuleCase { "tom, snare open, fair match", with (learnedAs (DrumMode::tom, 0.75), snareOpen), 0.0, false },
    DrumRuleCase { "tom, snare open, strong match", with (learnedAs (DrumMode::tom, 0.8), snareOpen), 0.8, false },
    DrumRuleCase { "tom, snare open during a hit", with (learnedAs (DrumMode::tom, 0.75), [] (DrumRuleInputs& in) { in.snareGateOpenElsewhere = in.hitInProgress = true; }), 0.8, false },
    DrumRuleCase { "snare, tom open, weak match", with (learnedAs (DrumMode::snare, 0.84), tomOpen), 0.0, true },
    DrumRuleCase { "snare, tom open, good match", with (learnedAs (DrumMode::snare, 0.85), tomOpen), 0.8, false },
    DrumRuleCase { "snare, tom open during a hit", with (learnedAs (DrumMode::snare, 0.5), [] (DrumRuleInputs& in) { in.tomGateOpenElsewhere = in.hitInProgress = true; }), 0.8, false },
    DrumRuleCase { "snare, below half the learned level", learnedAs (DrumMode::snare, 0.9, 0.09), 0.0, false },
    DrumRuleCase { "snare bottom is exempt", with (learnedAs (DrumMode::snare, 0.5, 0.01), [] (DrumRuleInputs& in) { in.isSnareBottom = in.tomGateOpenElsewhere = true; }), 0.8, false },
    DrumRuleCase { "snare ghost note is exempt", with (learnedAs (DrumMode::snare, 0.5, 0.01), [] (DrumRuleInputs& in) { in.ghostNoteRunning = in.tomGateOpenElsewhere = true; }), 0.8, false },
    DrumRuleCase { "kick has no rules", with (learnedAs (DrumMode::kick, 0.1, 0.01), tomOpen), 0.8, false }),
    [] (const auto& testCase) { return "case" + std::to_string (testCase.index); });
// clang-format on
