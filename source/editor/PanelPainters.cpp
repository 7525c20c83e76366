/*
 * Stateless drawing helpers for the panel's push switches, choice rows and status lamps. Each
 * draws straight into the given Graphics with palette colours and fixed corner radii, and keeps
 * nothing between calls.
 */
#include "PanelPainters.h"

#include "EditorPalette.h"

namespace hoopvane
{
namespace
{
    constexpr float pillCorner = 3.0f;
    constexpr float choiceCorner = 2.0f;
    constexpr float lampSize = 8.0f;

    // Grows r by amount on every side without letting width or height go negative. For example, 20
    // x 10 at (5, 5) grown by 3 gives 26 x 16 at (2, 2).
    juce::Rectangle<float> expandedClamped (juce::Rectangle<float> r, float amount) noexcept
    {
        return { r.getX() - amount, r.getY() - amount, juce::jmax (0.0f, r.getWidth() + 2 * amount), juce::jmax (0.0f, r.getHeight() + 2 * amount) };
    }
} // namespace

void paintPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, juce::Colour colour, PillStyle style)
{
    // The glow is a translucent halo 3 px wider on each side. It is drawn before the body, so only
    // its rim shows, and only an active pill glows.
    if (style.active && style.glow)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x26));
        g.fillRoundedRectangle (expandedClamped (r, 3.0f), 5.0f);
    }

    juce::Colour fill = palette::bgDeep, outline = palette::shadow, textColour = palette::textDim;
    // When both outlined and filled are set, outlined wins. An inactive pill keeps the dim
    // defaults whatever its other flags say.
    if (style.active && style.outlined)
        fill = palette::bgDeep.brighter (0.08f), outline = colour, textColour = colour;
    else if (style.active && style.filled)
        fill = colour.darker (0.25f), outline = colour, textColour = colour;
    else if (style.active)
        fill = palette::surface, outline = palette::line, textColour = palette::textBright;

    g.setColour (fill);
    g.fillRoundedRectangle (r, pillCorner);
    g.setColour (outline);
    // The thicker stroke follows the outlined flag alone, so an inactive outlined pill also gets
    // it.
    g.drawRoundedRectangle (r, pillCorner, style.outlined ? 1.5f : 1.0f);

    // With no text only the shape is drawn, and the font is never set.
    if (text.isEmpty())
        return;
    g.setColour (textColour);
    g.setFont (style.active ? textHeight::bold (textHeight::small) : textHeight::plain (textHeight::small));
    g.drawText (text, r, juce::Justification::centred, false);
}

void paintChoice (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool selected)
{
    g.setColour (selected ? palette::green.withAlpha ((juce::uint8) 0x26) : palette::bgDeep.brighter (0.05f));
    g.fillRoundedRectangle (r, choiceCorner);
    g.setColour (selected ? palette::green.withAlpha ((juce::uint8) 0x99) : palette::shadow);
    g.drawRoundedRectangle (r, choiceCorner, 0.8f);
    g.setColour (selected ? palette::green : palette::textMuted);
    g.setFont (selected ? textHeight::bold (textHeight::tiny) : textHeight::plain (textHeight::tiny));
    g.drawText (label, r, juce::Justification::centred, false);
}

void paintLamp (juce::Graphics& g, float x, float y, juce::Colour c, bool lit, float level)
{
    // The dark bezel is 1 px larger on every side and is drawn in both lit and unlit states.
    g.setColour (juce::Colour (0xff080808));
    g.fillRoundedRectangle (x - 1.0f, y - 1.0f, lampSize + 2.0f, lampSize + 2.0f, 2.0f);

    const juce::Rectangle<float> body { x, y, lampSize, lampSize };
    // An unlit lamp ignores level: it gets a dim gradient of its colour and a faint highlight
    // stripe.
    if (! lit)
    {
        g.setGradientFill (juce::ColourGradient::vertical (c.darker (0.85f).withAlpha ((juce::uint8) 0x80), y, c.darker (0.95f).withAlpha ((juce::uint8) 0x4c), y + lampSize));
        g.fillRoundedRectangle (body, 1.5f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
        g.fillRoundedRectangle (x + 1.0f, y + 0.5f, 6.0f, 1.5f, 0.5f);
        return;
    }

    // The halo grows with level, from 2 px at level 0 to 4.5 px at level 1. Its alpha runs from
    // 0.15 to 0.5 and is clamped, but the halo size is not.
    const float halo = 2.5f * level + 2.0f;
    g.setColour (c.withAlpha (juce::jlimit (0.0f, 1.0f, 0.35f * level + 0.15f)));
    g.fillRoundedRectangle (x - halo, y - halo, lampSize + 2 * halo, lampSize + 2 * halo, 3.5f);

    // c is the by-value parameter, so brightening it leaves the caller's colour alone. Below level
    // 0.1 the body keeps the plain colour.
    if (level > 0.1f)
        c = c.brighter (0.5f * level);
    g.setGradientFill (juce::ColourGradient::vertical (c.brighter (0.2f), y, c.darker (0.25f), y + lampSize));
    g.fillRoundedRectangle (body, 1.5f);
    // The highlight's alpha runs from 0.4 at level 0 to 0.65 at level 1, clamped to 0 … 1.
    g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, 0.25f * level + 0.4f)));
    g.fillRoundedRectangle (x + 1.5f, y + 1.0f, 5.0f, 2.0f, 0.5f);
}
} // namespace hoopvane
