#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace hoopvane
{
/** The ten knob components, in construction and attachment order. */
enum class Knob
{
    sens,
    range,
    sustain,
    attack,
    boostFreq,
    cutFreq,
    resGain,
    lfTight,
    outHpfFreq,
    outLpfFreq
};

inline constexpr int numKnobs = 10;
inline constexpr int numSlopeChoices = 4;
inline constexpr int numSidechainRows = 4;
inline constexpr int numListenRows = 3;
inline constexpr int numModes = 3;

/** Every region the panel paints into and the mouse handling hit-tests, computed from the
    window width alone. Regions never change while the size stays the same. */
struct EditorLayout
{
    using Rect = juce::Rectangle<int>;

    static constexpr int defaultWidth = 440;
    static constexpr int defaultHeight = 745;

    static EditorLayout forSize (int width, int height) noexcept;

    int width = defaultWidth, height = defaultHeight;

    Rect bypassButton, helpButton;
    std::array<Rect, numModes> modeButtons {};
    Rect learnButton, linkStrip, linkButton, managerButton, managerAnchor, snarePosButton, sensKnobArea;
    juce::Point<int> rangeArc, lfArc;
    int lowerPanelLeft = 0;
    Rect sidechainSection, dynamicsSection, toneSection, listenSection, hpfSection, lpfSection;
    std::array<Rect, numSidechainRows> sidechainRows {};
    std::array<Rect, numListenRows> listenRows {};
    Rect ghostButton, resModeButton, hpfIcon, lpfIcon;
    std::array<Rect, numSlopeChoices> hpfSlopeButtons {}, lpfSlopeButtons {};
    Rect manualLink;

    std::array<Rect, numKnobs> knobBounds {};

    const Rect& knob (Knob k) const noexcept { return knobBounds[(size_t) k]; }
};

/** Centre x with the integer division the layout uses everywhere. */
inline int centreXOf (const juce::Rectangle<int>& r) noexcept
{
    return r.getX() + r.getWidth() / 2;
}
} // namespace hoopvane
