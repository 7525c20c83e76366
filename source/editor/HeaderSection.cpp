/*
 * Paints the panel header: the bypass button, the three mode buttons, the link button with the
 * manager toggle and lamp strip, the snare position selector, the learn button and the help
 * button. Each painter takes a PanelPaint, reads rectangles from its layout and state from its
 * view, and only draws. Colours and text heights come from the palette. Private helpers draw the
 * mode icons and pick each mode's colour. The bypass painter reuses the shared scratch path and
 * clears it first.
 */
#include "EditorPalette.h"
#include "PanelPainters.h"
#include "PanelSections.h"

namespace hoopvane
{
namespace
{
    // Denominator of the learn progress bar, matching the "/8" shown beside the count.
    constexpr float learnHits = 8.0f;
    constexpr float lampSpacing = 11.0f;
    // Horizontal start of each mode's lamp row, measured from the link strip's left edge.
    constexpr float lampRowOffset[numModes] = { 0.0f, 58.0f, 116.0f };
    const char* const modeCaptions[numModes] = { "KICK", "SNARE", "TOM" };

    // Mode 0 is accent, mode 1 is yellow and any other mode is green.
    juce::Colour modeColour (int mode)
    {
        return mode == 0 ? palette::accent : (mode == 1 ? palette::yellow : palette::green);
    }

    void paintKickIcon (juce::Graphics& g, float cx, float y)
    {
        g.drawEllipse (cx - 7.0f, y + 6.0f, 14.0f, 12.6f, 1.5f);
        g.fillEllipse (cx - 2.1f, y + 10.2f, 4.2f, 4.2f);
    }

    // The head ellipse sits 6 pixels below y, and the shell starts at the head's mid-height. Lugs
    // are evenly spaced vertical lines: with 4 lugs they fall at 1/5 to 4/5 of the shell width.
    // Feet are two short outward strokes from the shell's bottom corners.
    void paintShellIcon (juce::Graphics& g, float cx, float y, float shellWidth, float shellHeight, float headWidth, int lugs, bool feet)
    {
        const float headHeight = 4.9f;
        const float shellTop = y + 6.0f + headHeight * 0.5f;
        const juce::Rectangle<float> shell { cx - shellWidth * 0.5f, shellTop, shellWidth, shellHeight };
        g.drawRoundedRectangle (shell, 2.0f, 1.5f);
        g.drawEllipse (cx - headWidth * 0.5f, y + 6.0f, headWidth, headHeight, 1.5f);

        for (int i = 0; i < lugs; ++i)
        {
            const float x = shell.getX() + shell.getWidth() * (float) (i + 1) / (float) (lugs + 1);
            g.drawLine (x, shell.getY() + 1.5f, x, shell.getBottom() - 1.0f, 0.8f);
        }
        if (feet)
        {
            g.drawLine (shell.getX() + 2.0f, shell.getBottom(), shell.getX() + 0.5f, shell.getBottom() + 2.0f, 1.0f);
            g.drawLine (shell.getRight() - 2.0f, shell.getBottom(), shell.getRight() - 0.5f, shell.getBottom() + 2.0f, 1.0f);
        }
    }
} // namespace

void paintBypassButton (PanelPaint& p)
{
    auto& g = p.g;
    const auto r = p.layout.bypassButton.toFloat();
    const bool running = ! p.view.bypassed;

    // Filled green while running, and dark with a shadow ring when bypassed.
    g.setColour (running ? palette::green.darker (0.3f) : palette::bgDeep);
    g.fillEllipse (r);
    g.setColour (running ? palette::green : palette::shadow);
    g.drawEllipse (r.reduced (1.0f), 2.0f);

    const auto c = r.getCentre();
    g.setColour (running ? palette::textBright : palette::textMuted);
    g.drawLine (c.x, c.y - 6.0f, c.x, c.y - 2.0f, 2.0f);
    p.scratch.clear();
    // The arc runs from -2.3 to 2.3 radians, leaving a gap at the top where the vertical line
    // stands.
    p.scratch.addCentredArc (c.x, c.y, 6.0f, 6.0f, 0.0f, -2.3f, 2.3f, true);
    g.strokePath (p.scratch, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void paintModeButtons (PanelPaint& p)
{
    auto& g = p.g;
    for (int i = 0; i < numModes; ++i)
    {
        const auto r = p.layout.modeButtons[(size_t) i].toFloat();
        const bool selected = p.view.mode == i;

        // A selected button gets a glow 3 pixels wider, then every button gets a shadow offset 2
        // pixels down.
        if (selected)
        {
            g.setColour (palette::accentLight.withAlpha ((juce::uint8) 0x26));
            g.fillRoundedRectangle (r.expanded (3.0f), 5.0f);
        }
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
        g.fillRoundedRectangle (r.translated (0.0f, 2.0f), 4.0f);

        // A selected button's gradient runs high to low. An unselected one runs from low to a
        // darker low.
        const auto top = selected ? palette::buttonHigh : palette::buttonLow;
        const auto bottom = selected ? palette::buttonLow : palette::buttonLow.darker (0.3f);
        g.setGradientFill (juce::ColourGradient::vertical (top, r.getY(), bottom, r.getBottom()));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (selected ? palette::accent : palette::shadow);
        g.drawRoundedRectangle (r, 4.0f, selected ? 1.5f : 1.0f);

        g.setColour (selected ? palette::accent : palette::textMuted);
        const float cx = r.getCentreX();
        // Each icon gets its own upward offset from the button's top.
        if (i == 0)
            paintKickIcon (g, cx, r.getY() - 4.0f);
        else if (i == 1)
            paintShellIcon (g, cx, r.getY() - 2.0f, 14.0f, 6.3f, 16.0f, 4, false);
        else
            paintShellIcon (g, cx, r.getY() - 3.0f, 12.0f, 7.7f, 14.0f, 0, true);

        g.setColour (selected ? palette::textBright : palette::textDim);
        g.setFont (textHeight::bold (textHeight::tiny));
        // The caption sits in the button's bottom 14 pixels.
        g.drawText (modeCaptions[i], juce::Rectangle<float> (r.getX(), r.getBottom() - 14.0f, r.getWidth(), 12.0f), juce::Justification::centred, false);
    }
}

void paintLinkControls (PanelPaint& p)
{
    auto& g = p.g;
    const auto& v = p.view;
    paintPill (g, p.layout.linkButton.toFloat(), "LINK", palette::accent, { v.link, v.link, false, false });

    const auto m = p.layout.managerButton.toFloat();
    g.setColour (palette::bgDeep.brighter (0.08f));
    g.fillRoundedRectangle (m, 3.0f);
    g.setColour (v.managerOpen ? palette::accent.withAlpha ((juce::uint8) 0x80) : palette::shadow);
    g.drawRoundedRectangle (m, 3.0f, 1.0f);
    g.setColour (v.managerOpen ? palette::accent : palette::textDim);
    g.setFont (textHeight::bold (textHeight::managerSign));
    // Shows "-" while the manager is open and "+" while it is closed.
    g.drawText (v.managerOpen ? "-" : "+", m, juce::Justification::centred, false);

    const auto strip = p.layout.linkStrip.toFloat();
    for (int mode = 0; mode < numModes; ++mode)
    {
        for (int k = 0; k < lampsPerMode; ++k)
        {
            const float x = strip.getX() + lampRowOffset[mode] + lampSpacing * (float) k;
            const float y = strip.getY();
            // A lamp is lit when k < count; unlit lamps get level 0.
            const bool lit = v.lamps.count[(size_t) mode] > k;
            const float level = lit ? v.lamps.level[(size_t) mode][(size_t) k] : 0.0f;
            auto colour = modeColour (mode);
            // Brightens with level, but only above 0.1.
            if (level > 0.1f)
                colour = colour.brighter (0.5f * level);
            paintLamp (g, x, y, colour, lit, level);

            // A locked partner gets a bar under its lamp.
            if (lit && v.lamps.paired[(size_t) mode][(size_t) k])
            {
                g.setColour (modeColour (mode));
                g.fillRect (x, y + 11.0f, 8.0f, 2.0f);
            }
        }
    }
}

void paintSnarePosition (PanelPaint& p)
{
    // Drawn only in snare mode (mode 1).
    if (p.view.mode != 1)
        return;
    auto& g = p.g;
    const auto r = p.layout.snarePosButton.toFloat();
    g.setColour (palette::bgDeep.brighter (0.05f));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (palette::shadow);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    g.setFont (textHeight::bold (textHeight::label));
    g.setColour (palette::textDim);
    g.drawText ("<", r.withWidth (18.0f), juce::Justification::centred, false);
    g.drawText (">", r.withTrimmedLeft (r.getWidth() - 18.0f), juce::Justification::centred, false);
    g.setColour (palette::yellow);
    // Position 0 reads TOP; any other value reads BOTTOM.
    g.drawText (p.view.snarePosition == 0 ? "TOP" : "BOTTOM", r, juce::Justification::centred, false);
}

void paintLearnButton (PanelPaint& p)
{
    auto& g = p.g;
    const auto& v = p.view;
    const auto r = p.layout.learnButton.toFloat();

    if (v.learning)
    {
        paintPill (g, r, {}, palette::accent, { true, true, false, false });
        // The fill is clamped to the inner width: 4 hits give 0.5, so 28 of the 56 inner pixels on
        // a 60-wide button.
        const float progress = juce::jlimit (0.0f, 1.0f, (float) v.learnHitCount / learnHits);
        g.setColour (palette::accent.withAlpha ((juce::uint8) 0x99));
        g.fillRect (r.getX() + 2.0f, r.getY() + 2.0f, (r.getWidth() - 4.0f) * progress, r.getHeight() - 4.0f);
        g.setColour (palette::textBright);
        g.setFont (textHeight::bold (textHeight::learnCount));
        g.drawText (juce::String (v.learnHitCount) + "/8", r, juce::Justification::centred, false);
    }
    else if (v.learned)
    {
        g.setColour (palette::green.darker (0.2f));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (palette::green);
        g.drawRoundedRectangle (r, 3.0f, 1.5f);
        g.setColour (palette::textBright);
        g.setFont (textHeight::bold (textHeight::tiny));
        g.drawText ("LOCKED", r, juce::Justification::centred, false);
    }
    else
    {
        // Idle, neither learning nor learned.
        paintPill (g, r, "LEARN", palette::accent, {});
    }
}

void paintHelpButton (PanelPaint& p)
{
    auto& g = p.g;
    const auto r = p.layout.helpButton.toFloat();
    g.setColour (palette::textMuted);
    // Drawn in the muted colour whether or not help is open.
    g.drawEllipse (r, 1.0f);
    g.setFont (textHeight::bold (textHeight::body));
    g.drawText ("?", r, juce::Justification::centred, false);
}
} // namespace hoopvane
