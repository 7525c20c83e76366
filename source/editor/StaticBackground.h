#pragma once

#include "EditorLayout.h"

#include <juce_graphics/juce_graphics.h>

namespace hoopvane
{
/** Everything on the plate that no parameter or meter changes: brushed metal, screws, logo, the
    dial's body and scale, the RANGE arc's track and labels, the lower sections and the maker's
    mark. Rendered once per layout; the texture is seeded, so every rendering is identical. */
juce::Image renderBackground (const EditorLayout& layout);

/** The plate's parts, for painting one alone. */
namespace background
{
    void paintBrushedPlate (juce::Graphics& g, int width, int height);
    void paintScrews (juce::Graphics& g, int width, int height);
    void paintLogo (juce::Graphics& g, int width, int height);
    void paintMainDialBody (juce::Graphics& g, const EditorLayout& layout);
    void paintRangeScale (juce::Graphics& g, const EditorLayout& layout);
    void paintLowerSections (juce::Graphics& g, const EditorLayout& layout);
} // namespace background
} // namespace hoopvane
