#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace hoopvane
{
/** The help page painted over the whole editor: one short entry per control in two columns,
    and a link to the user manual at the bottom. */
namespace quickReference
{
    struct Entry
    {
        const char* title;
        const char* description;
    };

    inline constexpr int entriesPerColumn = 8;
    inline constexpr int firstEntryY = 58;
    inline constexpr int entryPitch = 74;

    const std::array<Entry, 2 * entriesPerColumn>& entries();

    /** The rectangle of the i-th entry (0 … 15, left column first), for the given editor size. */
    juce::Rectangle<int> entryBounds (int index, int width);

    /** The "User Manual" link's rectangle, where the mouse handling looks for it. */
    juce::Rectangle<int> manualLinkBounds (int width, int height);

    /** Paints the overlay over whatever is below. */
    void paint (juce::Graphics& g, int width, int height);
} // namespace quickReference
} // namespace hoopvane
