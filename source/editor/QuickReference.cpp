/*
 * Lays out and paints the help overlay. entryBounds places the sixteen fixed entries in a
 * two-column grid computed from the editor width, and manualLinkBounds gives the link's rectangle.
 * paint draws the card, title, entries and link from those same functions, so mouse handling that
 * calls them hits exactly what was painted. All geometry is recomputed from width and height on
 * every call.
 */
#include "QuickReference.h"

#include "EditorPalette.h"

namespace hoopvane::quickReference
{
namespace
{
    constexpr int margin = 22;
    constexpr int columnGap = 16;
    constexpr int titleHeight = 16;
    constexpr int descriptionOffset = 18;
    constexpr int descriptionHeight = 46;
    constexpr int descriptionLines = 4;
    // The divider sits 68 px below an entry's top. entryBounds makes each box one pixel taller
    // than this, so the box includes its divider.
    constexpr int dividerOffset = 68;

    int contentWidth (int width) noexcept
    {
        // Content spans the width less 32, floored at 0; a width of 600 gives 568.
        return juce::jmax (0, width - 32);
    }

    int columnWidth (int width) noexcept
    {
        // The two columns share the content width less the gap, so 600 gives (568 - 16) / 2 = 276.
        // Narrow widths give zero or less, which is why paint draws dividers only when this is
        // positive.
        return (contentWidth (width) - columnGap) / 2;
    }

    // Order is layout: index / entriesPerColumn picks the column, so the first eight entries fill
    // the left column top to bottom and the last eight the right.
    const std::array<Entry, 2 * entriesPerColumn> allEntries { {
        { "LEARN", "Hit LEARN, then play 8 normal hits. Hoopvane learns your drum to separate it from bleed. Auto-links when locked. Click LOCKED to reset." },
        { "LINK", "Connects instances so they work together to reduce bleed even further. Manager allows for naming and shows learned bleed profiles." },
        { "LF FOCUS", "Kick and low toms only. Tightens low-end buildup during fast playing, useful for double kick work or floor tom rolls." },
        { "SIDECHAIN", "Routes external audio into the detector. Modes: OFF, CONTEXT (music bus), SNARE/HAT, CYMBAL (overhead)." },
        { "ATTACK", "Adds transient attack and harmonic bite for natural clarity and air with minimal bleed increase." },
        { "GHOST", "Enables ghost note detection via snare bottom pairing. Snare top only." },
        { "SUSTAIN", "Controls the decay time of the expander release." },
        { "HPF / LPF", "Click the icon to enable, choose slope (6/12/18/24 dB/oct), and set the frequency." },
        { "MODE", "Select your drum type: KICK, SNARE, or TOM. Adapts detection filters and timing to the selected drum." },
        { "SENSITIVITY", "Expander threshold. Lower values catch quieter hits, while higher allows for greater isolation." },
        { "RANGE", "How far the expansion closes between hits (0 to -30 dB)." },
        { "CONTEXT", "Allows the expander to follow the playing of the drummer, so that it opens whether they are playing quietly or loudly." },
        { "BODY", "Wider dynamic boost of the fundamental frequency of the drum." },
        { "RING", "Narrow cut for removing a drum tuning overtone." },
        { "TONE", "How much BODY/RING EQ is applied. TILT mode is directional, while DUAL dynamically boosts the body while cutting the ring." },
        { "LISTEN", "Solos the BODY or RING band so you can dial in the frequency by ear." },
    } };
} // namespace

const std::array<Entry, 2 * entriesPerColumn>& entries()
{
    return allEntries;
}

juce::Rectangle<int> entryBounds (int index, int width)
{
    const int c = columnWidth (width);
    // For example, index 10 at width 600 gives column 1 and row 2, so the box is x = 22 + 292 =
    // 314, y = 58 + 148 = 206, sized 276 x 69.
    const int column = index / entriesPerColumn, row = index % entriesPerColumn;
    const int x = margin + column * (c + columnGap);
    return { x, firstEntryY + row * entryPitch, c, dividerOffset + 1 };
}

juce::Rectangle<int> manualLinkBounds (int width, int height)
{
    // Anchored to the bottom edge, so the link follows the editor's height rather than the entry
    // grid.
    return { 14, height - 22, width - 16, 28 };
}

void paint (juce::Graphics& g, int width, int height)
{
    // Near-opaque black hides the panel underneath before the card is drawn.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xf5));

    // The card is inset 6 px on every side, with its size floored at 0 for tiny editors.
    const juce::Rectangle<float> card { 6.0f, 6.0f, (float) juce::jmax (0, width - 12), (float) juce::jmax (0, height - 12) };
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x08));
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (palette::accent.withAlpha ((juce::uint8) 0x4c));
    g.drawRoundedRectangle (card, 8.0f, 1.0f);

    g.setColour (palette::textBright);
    g.setFont (textHeight::bold (textHeight::title));
    // The title's height is limited to 28 and shrinks towards 0 as the height drops below 44.
    g.drawText ("Hoopvane - Quick Reference", margin, 16, contentWidth (width), juce::jmin (28, juce::jmax (0, height - 16)), juce::Justification::centred, false);

    // The header rule is drawn only when the width leaves room past the margin; its length matches
    // contentWidth.
    if (width - 10 > margin)
    {
        g.setColour (palette::accent.withAlpha ((juce::uint8) 0x40));
        g.fillRect (margin, 50, width - 32, 1);
    }

    const int c = columnWidth (width);
    for (int i = 0; i < (int) allEntries.size(); ++i)
    {
        const auto box = entryBounds (i, width);
        g.setColour (palette::accent);
        g.setFont (textHeight::bold (textHeight::body));
        // Titles are clipped to one line with an ellipsis. Descriptions are wrapped into at most
        // four lines within 46 px, and a minimum horizontal scale of 1.0 means text is never
        // squeezed narrower.
        g.drawText (allEntries[(size_t) i].title, box.getX(), box.getY(), c, titleHeight, juce::Justification::topLeft, true);

        g.setColour (palette::textDim);
        g.setFont (textHeight::plain (textHeight::body));
        g.drawFittedText (allEntries[(size_t) i].description, box.getX(), box.getY() + descriptionOffset, c, descriptionHeight, juce::Justification::topLeft, descriptionLines, 1.0f);

        if (c > 0)
        {
            g.setColour (palette::line.withAlpha ((juce::uint8) 0x4c));
            g.fillRect (box.getX(), box.getY() + dividerOffset, c, 1);
        }
    }

    g.setColour (palette::accent.withAlpha ((juce::uint8) 0x99));
    g.setFont (textHeight::plain (textHeight::label));
    // Uses the same rectangle that manualLinkBounds reports to the mouse handling, so the painted
    // link and the clickable area stay aligned.
    g.drawText ("User Manual", manualLinkBounds (width, height), juce::Justification::centred, false);
}
} // namespace hoopvane::quickReference
