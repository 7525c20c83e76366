#pragma once

#include "EditorLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>

namespace hoopvane
{
struct EngineExports;

inline constexpr int lampsPerMode = 4;

/** The link strip's lamps: how many instances of each drum mode are linked, their activity and
    whether they are locked to this one. Fixed size, so refreshing and painting allocate nothing. */
struct LinkStripLamps
{
    std::array<int, numModes> count {};
    std::array<std::array<std::int32_t, lampsPerMode>, numModes> idHash {};
    std::array<std::array<float, lampsPerMode>, numModes> level {};
    std::array<std::array<bool, lampsPerMode>, numModes> paired {};

    /** Appends an instance to its mode's row; a full row ignores it. */
    void add (int mode, std::int32_t hash, bool isPaired) noexcept;
    void clear() noexcept { *this = {}; }
};

/** Everything the panel shows that can change between two repaints, read once per paint:
    parameter values, the engine's exports, the editor's smoothed meters and overlay flags. */
struct PanelView
{
    static constexpr float lowTomCentroidLimitHz = 180.0f;

    // Parameters (choices as indices)
    float sens = 0.85f, range = -18.0f, lfTight = 0.0f;
    bool bypassed = false, link = false, context = true, ghostMode = true;
    int mode = 2, snarePosition = 0, sidechainSource = 0, resMode = 0, listen = 0, hpfSlope = 0, lpfSlope = 0;

    // Engine exports
    bool learning = false, learned = false, snarePartnerAvailable = false;
    int learnHitCount = 0;
    float learnedLowCentroidHz = 0.0f;
    float inputLevel = 0.0f, inputPeakHold = 0.0f, gainReductionMeter = 0.0f, lfTightMeter = 0.0f;

    // The editor's smoothed values and overlay state
    float activityLevel = 0.0f, smoothedReduction = 0.0f, smoothedContextDb = 0.0f;
    bool managerOpen = false, helpOpen = false, ghostHover = false;
    LinkStripLamps lamps;

    /** LF FOCUS belongs to the kick, and to a tom learned as a low one. */
    bool showsLfFocus() const noexcept;
    /** Ghost notes are a snare top's feature. */
    bool showsGhost() const noexcept { return mode == 1 && snarePosition == 0; }

    void readParameters (juce::AudioProcessorValueTreeState& state);
    void readExports (const EngineExports& exports) noexcept;
};
} // namespace hoopvane
