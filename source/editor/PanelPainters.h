#pragma once

#include <juce_graphics/juce_graphics.h>

namespace hoopvane
{
struct PillStyle
{
    bool active = false;
    bool filled = false;
    bool glow = false;
    bool outlined = false;
};

/** A rounded push button with centred text, in the look every switch on the panel shares. */
void paintPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, juce::Colour colour, PillStyle style);

/** One entry of a row of choices (the filter slopes): green when selected. */
void paintChoice (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool selected);

/** An 8 x 8 status lamp at (x, y); `level` 0 … 1 drives its halo and brightness. */
void paintLamp (juce::Graphics& g, float x, float y, juce::Colour colour, bool lit, float level);
} // namespace hoopvane
