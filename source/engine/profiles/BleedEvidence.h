#pragma once

#include "BleedProfile.h"
#include "engine/Bands.h"
#include "engine/DrumMode.h"

#include <cstdint>

namespace hoopvane
{
/** What the profiles read about this instance in one sample. */
struct BleedSampleInputs
{
    int index = 0; ///< sample index in the block (0 starts a block): a slot's age now = slot.age + index
    double env = 0.0; ///< detector envelope (own level)
    const BandValues* fastEnergy = nullptr; ///< fast band energies of the detector
    double rawMatch = 1.0; ///< the fingerprint match before remote evidence
    double hitConfidence = 1.0; ///< the last hit window's confidence c
    bool learned = false;
    DrumMode mode = DrumMode::tom;
    bool snareBottom = false; ///< judged a snare bottom: ducks the kick's bleed deeper
    bool expanderClosedOrRejecting = false;
    bool linkOn = false;
    std::int64_t samplesSinceOwnHitStart = 1 << 30;
    double levelAtOwnHitStart = 0.0; ///< env at this instance's own last hit start
    const BandValues* weights = nullptr; ///< discrimination weights when computed, else null
    /** Remote hits at most this many samples old came after the sound now sounding here began;
        -1 when no sound began recently or the drum is not judged this way. */
    int soundStartAge = -1;
};

/** What the profiles tell the discrimination and the expander in one sample. */
struct BleedEvidence
{
    double probability = 0.0; ///< P, the strongest bleed probability
    double suspicion = 0.0; ///< H, the held remote suspicion
    bool consistent = false; ///< the level fits a source's bleed while the gate is shut
    double duckGain = 1.0; ///< product of the smoothed group limits below -0.5 dB, linear
    double eqLowDb = 0.0, eqMidDb = 0.0, eqHighDb = 0.0; ///< bleed equaliser
};

/** One active remote hit with the profile of its source, as one sample sees it. */
struct RemoteHit
{
    int group = 0; ///< 0 kick, 1 snare, 2 tom
    int age = 0; ///< samples since the source's hit
    double confidence = 0.0;
    bool inArrivalWindow = false; ///< 44 < age < 80 ms: when bleed can arrive
    const BleedProfile* profile = nullptr;
};

/** The current fast band energies as a normalised amplitude shape, computed once per sample
    and only when a learned profile asks for it. */
class CurrentShape
{
public:
    void reset (const BandValues* fastEnergy) noexcept
    {
        energy = fastEnergy;
        computed = false;
    }
    /** Null without energies. */
    const BandValues* get() noexcept;

private:
    const BandValues* energy = nullptr;
    BandValues amplitude {};
    bool computed = false;
};

// Judgements of one remote hit [audio thread]

/** Cosine similarity of the learned bleed shape with the current one, both weighted like the
    fingerprint match; 0 before the profile has learned or when its shape is empty. */
double shapeSimilarity (const BleedProfile& profile, const BandValues& currentShape, const BandValues* weights) noexcept;

/** The probability that the current sound is this hit's bleed (0 when the own-hit veto holds). */
double bleedProbability (const RemoteHit& hit, const BleedSampleInputs& in, double similarity) noexcept;

/** The suspicion a hit raises when the own level sits where its bleed is expected. */
double remoteSuspicion (const RemoteHit& hit, double env) noexcept;

/** The own level lies where the bleed of a source playing at `sourceLevel` would put it. */
bool levelFitsSourceBleed (const BleedProfile& profile, double env, double sourceLevel) noexcept;

/** How deep a group's bleed is ducked on this instance, in dB. */
double duckDepthDb (int group, DrumMode mode, bool snareBottom) noexcept;

/** The duck limit a hit asks for in dB (0 when it does not duck): its depth faded out over the
    80 ms after the hit. `fadePerSample` is 1 / (0.08 fs). */
double duckLimitDb (const RemoteHit& hit, const BleedSampleInputs& in, double fadePerSample) noexcept;
} // namespace hoopvane
