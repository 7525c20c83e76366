#pragma once

#include "engine/Bands.h"

#include <cstdint>

namespace hoopvane
{
/** The part of a bleed profile that is saved with the project, in the order of its data block. */
struct BleedProfileData
{
    BandValues bandShape {};
    double meanLevel = 0.0;
    double meanDelay = 0.0;
    std::int32_t updateCount = 0;
    std::int32_t sourceMode = 2;
    double ratioMean = 0.0;
    double ratioM2 = 0.0;
    std::int32_t ratioCount = 0;
    std::int32_t delaySamples = 144;
    bool delayLearned = false;

    /** Finite values, non-negative counts and variance: safe to judge bleed with. */
    bool isUsable() const noexcept;
};

/** A measurement of one remote hit's bleed, waiting to be folded into the profile. */
struct BleedSnapshot
{
    BandValues energy {}; ///< fast band energies at the snapshot
    double level = 0.0; ///< own envelope
    double confidence = 0.0; ///< the source hit's confidence
    std::int32_t age = 0;
    bool pending = false;
    std::int64_t eventTime = -1; ///< identifies the remote hit, so each is measured once
};

/** What this instance has learned about the bleed one other instance leaves on its microphone:
    when it arrives, how loud it is relative to the source's hit and what it sounds like. */
struct BleedProfile
{
    static constexpr int learnedUpdates = 20; ///< shape similarity, ducking and the equaliser
    static constexpr int statisticsUpdates = 10; ///< held suspicion and the consistency flag
    static constexpr int defaultDelaySamples = 144;
    static constexpr int minimumDelaySamples = 48;
    static constexpr int delayMeasurementsNeeded = 5;
    static constexpr int updateSpacingSamples = 4000;

    std::int32_t sourceHash = 0;
    BandValues bandShape {};
    double meanLevel = 0.0;
    double meanDelay = 0.0;
    std::int32_t updateCount = 0;
    std::int32_t samplesSinceUpdate = 0;
    std::int32_t sourceMode = 2;
    double ratioMean = 0.0;
    double ratioM2 = 0.0;
    std::int32_t ratioCount = 0;
    std::int32_t delaySamples = defaultDelaySamples;
    bool delayLearned = false;
    std::int32_t delayMeasures = 0;
    double delaySum = 0.0;
    BleedSnapshot snapshot;
    double lowShare = 0.0, midShare = 0.0, highShare = 0.0;
    bool active = false;

    // Kept beside the record, never saved
    std::int64_t delayEventTime = -1; ///< the remote hit last measured for the delay
    double ratioDeviation = 0.0; ///< sqrt (max (0.001, variance of the ratio)), refreshed on updates
    std::int32_t sourceVersion = 0; ///< the source's fingerprint version when known
    bool sourceVersionKnown = false;

    /** A fresh profile for a source heard through a group (0 kick, 1 snare, 2 tom). */
    static BleedProfile created (std::int32_t hash, int group) noexcept;
    /** A profile restored from saved data (the data must be usable). */
    static BleedProfile installed (std::int32_t hash, const BleedProfileData& data) noexcept;
    BleedProfileData data() const noexcept;

    /** Forgets what was learned; the source, its group and its version stay, and the next
        snapshot updates at once. */
    void resetLearning() noexcept;

    /** Records the source's fingerprint version; a change of a version already known means the
        source is another drum now, so its bleed is learned afresh. */
    void noteSourceVersion (std::int32_t version) noexcept;

    bool isLearned() const noexcept { return updateCount >= learnedUpdates; }
    bool hasStatistics() const noexcept { return updateCount >= statisticsUpdates; }

    /** How far a remote hit's age is from the expected arrival of its bleed. */
    double ageOffset (int age) const noexcept { return age - (delayLearned ? (double) delaySamples : meanDelay); }

    // Learning steps [audio thread]
    void measureDelay (int age, std::int64_t eventTime) noexcept;
    void takeSnapshot (const BandValues& fastEnergy, double level, double confidence, int age, std::int64_t eventTime) noexcept;
    /** The bleed goes on rising after it arrives: while the same remote hit's bleed is still
        near its arrival, the snapshot's level follows its peak, so the learned level ratio is
        the bleed's and the own-hit veto does not fire on the bleed itself. */
    void followSnapshotPeak (double level, std::int64_t eventTime) noexcept;
    /** Folds a pending snapshot in once enough time has passed since the last update. */
    void updateWhenDue() noexcept;
    void ageBy (int numSamples) noexcept;

private:
    void addRatio (double ratio) noexcept;
    void refreshDerived() noexcept;
};
} // namespace hoopvane
