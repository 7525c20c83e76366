/*
 * Fills the per-paint PanelView snapshot from two sources. readParameters uses the parameter
 * tree's raw atomic values, and readExports uses the engine's atomic exports, both with relaxed
 * loads. LinkStripLamps::add builds the fixed-size link lamp rows. Neither reader touches the
 * smoothed values, overlay flags or lamps.
 */
#include "PanelView.h"

#include "engine/EngineExports.h"
#include "processor/ParameterIds.h"

namespace hoopvane
{
namespace
{
    float raw (juce::AudioProcessorValueTreeState& state, const char* id) noexcept
    {
        const auto* value = state.getRawParameterValue (id);
        // An unknown id reads 0, so a missing parameter shows as off or as the first choice.
        return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
    }

    int choice (juce::AudioProcessorValueTreeState& state, const char* id) noexcept
    {
        // Truncates towards zero: a choice's raw value is its index as a float, so 2.0 gives 2.
        return (int) raw (state, id);
    }

    bool isOn (juce::AudioProcessorValueTreeState& state, const char* id) noexcept
    {
        // A switch counts as on above the midpoint of its 0 … 1 raw range.
        return raw (state, id) > 0.5f;
    }
} // namespace

void LinkStripLamps::add (int mode, std::int32_t hash, bool isPaired) noexcept
{
    // An out-of-range mode or a full row is dropped silently, which keeps count within
    // lampsPerMode and every index in bounds.
    if (mode < 0 || mode >= numModes)
        return;
    auto& n = count[(size_t) mode];
    if (n >= lampsPerMode)
        return;
    idHash[(size_t) mode][(size_t) n] = hash;
    paired[(size_t) mode][(size_t) n] = isPaired;
    ++n;
}

bool PanelView::showsLfFocus() const noexcept
{
    // Mode 0 always shows it. Mode 2 shows it only once learned with a centroid above 0 and below
    // 180 Hz, so 150 Hz shows it and 0 hides it.
    if (mode == 0)
        return true;
    return mode == 2 && learned && learnedLowCentroidHz > 0.0f && learnedLowCentroidHz < lowTomCentroidLimitHz;
}

void PanelView::readParameters (juce::AudioProcessorValueTreeState& state)
{
    sens = raw (state, paramId::sens);
    range = raw (state, paramId::range);
    lfTight = raw (state, paramId::lfTight);
    bypassed = isOn (state, paramId::bypass);
    link = isOn (state, paramId::link);
    context = isOn (state, paramId::context);
    ghostMode = isOn (state, paramId::ghostMode);
    mode = choice (state, paramId::mode);
    snarePosition = choice (state, paramId::snarePos);
    sidechainSource = choice (state, paramId::scSource);
    resMode = choice (state, paramId::resMode);
    listen = choice (state, paramId::listen);
    hpfSlope = choice (state, paramId::outHpfSlope);
    lpfSlope = choice (state, paramId::outLpfSlope);
}

void PanelView::readExports (const EngineExports& e) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    learning = e.learning.load (relaxed);
    learned = e.learned.load (relaxed);
    // The export holds an integer, and any nonzero value reads as true.
    snarePartnerAvailable = e.snarePartnerAvailable.load (relaxed) != 0;
    learnHitCount = e.learnHitCount.load (relaxed);
    learnedLowCentroidHz = e.learnedLowCentroidHz.load (relaxed);
    inputLevel = e.inputLevel.load (relaxed);
    inputPeakHold = e.inputPeakHold.load (relaxed);
    gainReductionMeter = e.gainReductionMeter.load (relaxed);
    lfTightMeter = e.lfTightMeter.load (relaxed);
}
} // namespace hoopvane
