// The LINK MANAGER overlay's look. Painting only reads the rows the timer refreshed.

#include "EditorPalette.h"
#include "HoopvaneEditor.h"
#include "InstanceManager.h"
#include "ParameterWrites.h"
#include "processor/HoopvaneAudioProcessor.h"
#include "processor/ParameterIds.h"

namespace hoopvane
{
namespace
{
    namespace pal = palette;
    using juce::Colour;
    using juce::Justification;

    // The alpha is a byte from 0 (clear) to 255 (opaque), so 0x80 is about half and 0xcc about
    // four fifths.
    Colour alpha (Colour c, int a) { return c.withAlpha ((juce::uint8) a); }

    // Mode 0 maps to accent, mode 1 to yellow, and any other value to green; modeWord below uses
    // the same split, so a badge's colour and word always agree.
    Colour modeColour (int mode) { return mode == 0 ? pal::accent : (mode == 1 ? pal::yellow : pal::green); }
    const char* modeWord (int mode) { return mode == 0 ? "KICK" : (mode == 1 ? "SNARE" : "TOM"); }

    void fill (juce::Graphics& g, juce::Rectangle<int> r, Colour c, float corner = 3.0f)
    {
        g.setColour (c);
        g.fillRoundedRectangle (r.toFloat(), corner);
    }

    void outline (juce::Graphics& g, juce::Rectangle<int> r, Colour c, float thickness, float corner = 3.0f)
    {
        g.setColour (c);
        g.drawRoundedRectangle (r.toFloat(), corner, thickness);
    }

    void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> r, Colour c, juce::Font f, Justification j = Justification::centred)
    {
        g.setColour (c);
        g.setFont (f);
        g.drawText (s, r, j, true);
    }

    // Draws a one-pixel rule inset 10 px from each side of the panel. For example, with w = 300 it
    // starts at x0 + 10 and is 280 px wide. When the panel is 20 px wide or less, nothing is
    // drawn, so fillRect never gets a zero or negative width.
    void separator (juce::Graphics& g, const InstanceManager::Geometry& geo, int y, Colour c)
    {
        if (geo.right() - 10 > geo.x0 + 10)
        {
            g.setColour (c);
            g.fillRect (geo.x0 + 10, y, geo.right() - 10 - (geo.x0 + 10), 1);
        }
    }

    // A translucent fill of the mode's colour, with the word in the same colour at full strength.
    void modeBadge (juce::Graphics& g, juce::Rectangle<int> r, int mode)
    {
        fill (g, r, alpha (modeColour (mode), 0x40));
        text (g, modeWord (mode), r, modeColour (mode), textHeight::bold (textHeight::small));
    }
} // namespace

// The order of steps sets what lies on top: first the editor behind is dimmed, then comes a shadow
// offset 5 px down and right, then the gradient panel and its outline, and last the header, rows
// and footer. Row data comes only from rows, which refresh filled; the processor is read only for
// this instance's own state.
void InstanceManager::paint (juce::Graphics& g) const
{
    const auto geo = geometry();
    const auto panel = geo.panel();
    g.fillAll (alpha (juce::Colours::black, 0x80));
    fill (g, panel.translated (5, 5), alpha (juce::Colours::black, 0xcc), 8.0f);
    // Both gradient points share x0, so the gradient runs straight down from top() to bottom(),
    // lighter at the top.
    g.setGradientFill (juce::ColourGradient (pal::bgDeep.brighter (0.1f), (float) geo.x0, (float) geo.top(), pal::bgDeep.darker (0.2f), (float) geo.x0, (float) geo.bottom(), false));
    g.fillRoundedRectangle (panel.toFloat(), 8.0f);
    outline (g, panel, pal::accent, 2.0f, 8.0f);

    paintHeader (g, geo);
    // With no rows, the hint lines take the row area; the footer below is still painted.
    if (rows.empty())
    {
        text (g, "No other Hoopvane instances found", { geo.x0, geo.d + 164, geo.w, 24 }, pal::textMuted, textHeight::plain (textHeight::body));
        const auto hint = pal::textMuted.darker (0.2f);
        text (g, "Add Hoopvane to other drum tracks", { geo.x0, geo.d + 192, geo.w, 20 }, hint, textHeight::plain (textHeight::nameEditor));
        text (g, "Enable LINK to share fingerprints", { geo.x0, geo.d + 212, geo.w, 20 }, hint, textHeight::plain (textHeight::nameEditor));
    }
    // At most maxDrawnRows rows are painted. With 14 rows, only indices 0 to 9 appear.
    for (int k = 0; k < std::min ((int) rows.size(), maxDrawnRows); ++k)
        paintRow (g, geo, k);
    paintFooter (g, geo);
}

void InstanceManager::paintHeader (juce::Graphics& g, const Geometry& geo) const
{
    const int x0 = geo.x0, d = geo.d, top = geo.top();
    fill (g, { x0 + 2, top + 2, geo.w - 4, 30 }, alpha (pal::accent, 0x26), 6.0f);
    const auto titleFont = textHeight::bold (textHeight::managerSign);
    text (g, "LINK MANAGER", { x0 + 14, top + 11, geo.w - 100, 20 }, pal::textBright, titleFont, Justification::centredLeft);
    // A single closing glyph drawn in the title font, 30 px in from the panel's right edge.
    text (g, juce::String::charToString ((juce::juce_wchar) 0x00d7), { x0 + geo.w - 30, top + 9, 22, 24 }, pal::textMuted, titleFont);
    separator (g, geo, d + 38, pal::shadow);

    text (g, "THIS INSTANCE", { x0 + 10, d + 42, 120, 14 }, pal::accent, textHeight::bold (textHeight::label), Justification::centredLeft);
    auto& state = processor.getParameterState();
    modeBadge (g, { x0 + 10, d + 60, 48, 19 }, parameterWrites::rawIndex (state, paramId::mode));

    const auto pair = geo.pairButton();
    // The PAIR button is lit in accentLight with an outline while pairingMode is on; otherwise it
    // is flat with muted text.
    if (pairingMode)
    {
        fill (g, pair, alpha (pal::accentLight, 0x4c));
        outline (g, pair, pal::accentLight, 1.0f);
        text (g, "PAIR", pair, pal::accentLight, textHeight::bold (textHeight::small));
    }
    else
    {
        fill (g, pair, pal::surface.brighter (0.08f));
        text (g, "PAIR", pair, pal::textMuted, textHeight::plain (textHeight::small));
    }

    const auto field = geo.thisNameField();
    fill (g, field, pal::surface.brighter (0.1f));
    outline (g, field, pal::line, 1.0f);
    // An empty instance name is replaced by a placeholder, which the next line recognises by its
    // leading word and draws muted.
    const auto name = processor.getInstanceName().isEmpty() ? juce::String ("Click to name...") : processor.getInstanceName();
    text (g, name, field.withTrimmedLeft (4).withTrimmedRight (4), name.startsWith ("Click") ? pal::textMuted : pal::textBright, textHeight::plain (textHeight::nameEditor), Justification::centredLeft);

    const auto badge = geo.linkBadge();
    // A normalised link value above 0.5 counts as on.
    const bool linkOn = parameterWrites::normalised (state, paramId::link) > 0.5f;
    const auto& exports = processor.getEngine().getExports();
    // BROADCASTING needs link on and both engine export flags set, read atomically. If link is on
    // but either flag is clear, the badge reads LINK ON; with link off, it reads LINK OFF.
    if (linkOn && exports.fingerprintComplete.load() && exports.learned.load())
    {
        fill (g, badge, alpha (pal::green, 0x4c));
        text (g, "BROADCASTING", badge, pal::green, textHeight::bold (textHeight::small));
    }
    else if (linkOn)
    {
        fill (g, badge, alpha (pal::accentLight, 0x26));
        text (g, "LINK ON", badge, pal::accentLight, textHeight::bold (textHeight::small));
    }
    else
    {
        fill (g, badge, pal::surface.brighter (0.08f));
        text (g, "LINK OFF", badge, pal::textMuted, textHeight::plain (textHeight::small));
    }

    separator (g, geo, d + 86, pal::shadow);
    auto headingFont = textHeight::bold (textHeight::label);
    auto headingColour = pal::textMuted;
    text (g, "OTHER INSTANCES", { x0 + 10, d + 90, 130, 14 }, headingColour, headingFont, Justification::centredLeft);
    // When the order has been arranged, the RESET ORDER button appears. The column headings below
    // also switch to the tiny accentLight font, because headingFont and headingColour are
    // reassigned after OTHER INSTANCES has already been drawn.
    if (orderArranged)
    {
        headingFont = textHeight::bold (textHeight::tiny);
        headingColour = pal::accentLight;
        fill (g, geo.resetOrderButton(), alpha (pal::accentLight, 0x26));
        text (g, "RESET ORDER", geo.resetOrderButton(), headingColour, headingFont);
    }
    text (g, "MODE", { x0 + 10, d + 108, 50, 14 }, headingColour, headingFont, Justification::centredLeft);
    text (g, "NAME", { x0 + 66, d + 108, 100, 14 }, headingColour, headingFont, Justification::centredLeft);
    text (g, "BLEED", { geo.right() - 160, d + 108, 56, 14 }, headingColour, headingFont, Justification::centredLeft);
    text (g, "STATUS", { geo.right() - 84, d + 108, 74, 14 }, headingColour, headingFont, Justification::centredRight);
    separator (g, geo, d + 124, pal::shadow.brighter (0.1f));
}

// Row k's top comes from rowY (k) = d + 128 + 26k. For example, d = 40 and k = 2 give 220.
void InstanceManager::paintRow (juce::Graphics& g, const Geometry& geo, int k) const
{
    const auto& row = rows[(size_t) k];
    const int mode = row.entry.mode;
    int a = geo.rowY (k);
    if (dragActive && k == dragRow)
    {
        // The dragged row follows the mouse.
        a = dragY - rowHeight / 2;
        fill (g, { geo.x0 + 2, a - 1, geo.w - 4, 28 }, pal::bgDeep.brighter (0.18f), 4.0f);
        outline (g, { geo.x0 + 2, a - 1, geo.w - 4, 28 }, alpha (pal::accent, 0x80), 1.5f, 4.0f);
    }
    else
    {
        const juce::Rectangle<int> band { geo.x0 + 4, a, geo.w - 8, rowHeight };
        // Even rows get a faint stripe, and paired rows a tint of their mode's colour. Each comma
        // joins setColour and fillRect into the one statement the if guards.
        if (k % 2 == 0)
            g.setColour (alpha (juce::Colours::white, 0x05)), g.fillRect (band);
        if (row.paired)
            g.setColour (alpha (modeColour (mode), 0x0f)), g.fillRect (band);
        // During a drag, the row at the index dropIndex gives for dragY gets a 2 px accent line at
        // its top, marking where the row would land.
        if (dragActive && k == dropIndex (dragY, (int) rows.size()))
            g.setColour (alpha (pal::accent, 0xcc)), g.fillRect (geo.x0 + 10, a - 1, geo.w - 20, 2);
    }

    modeBadge (g, { geo.x0 + 10, a + 3, 48, 19 }, mode);
    // A name whose first byte is a nul counts as empty and shows as "(unnamed)".
    const auto name = row.entry.name[0] != '\0' ? juce::String::fromUTF8 (row.entry.name) : juce::String ("(unnamed)");
    // The name width w - 256 is clamped at 0 for narrow panels. Rows that are not used are drawn
    // muted.
    text (g, name, { geo.x0 + 68, a + 3, std::max (0, geo.w - 256), 20 }, row.used ? pal::textBright : pal::textMuted, textHeight::plain (textHeight::nameEditor), Justification::centredLeft);
    g.setColour (alpha (pal::textMuted, 0x59));
    g.drawLine ((float) geo.x0 + 68.0f, (float) a + 22.0f, (float) geo.right() - 188.0f, (float) a + 22.0f, 0.7f);

    // Paired rows show "--" in place of the bleed meter.
    if (row.paired)
        text (g, "--", { geo.right() - 160, a, 42, 26 }, pal::textMuted.darker (0.3f), textHeight::plain (textHeight::label));
    else
        paintBleed (g, geo, row, a);
    paintStatus (g, geo, row, k);
}

void InstanceManager::paintBleed (juce::Graphics& g, const Geometry& geo, const ManagerRow& row, int a) const
{
    // The learning progress is bleedCount / 20, capped at 1. For example, 7 hits give 0.35, and 25
    // hits give 1.
    const float progress = std::min ((float) row.bleedCount / (float) bleedHitsToLearn, 1.0f);
    const juce::Rectangle<float> bar { (float) geo.right() - 158.0f, (float) a + 4.0f, 42.0f, 10.0f };
    g.setColour (pal::bgDeep.darker (0.2f));
    g.fillRoundedRectangle (bar, 3.0f);
    if (progress > 0.0f)
    {
        const auto c = row.bleedLearned ? pal::green : pal::accentLight;
        g.setGradientFill (juce::ColourGradient (c.brighter (0.2f), 0.0f, bar.getY(), c.darker (0.1f), 0.0f, bar.getBottom(), false));
        // The right corners are rounded only when the fill is nearly full (0.95 or more, so 19 of
        // 20 hits). A partial fill keeps a square right edge.
        const bool roundRight = progress >= 0.95f;
        juce::Path fillPath;
        // The fill is 42 * progress px wide: 0.35 gives 14.7 px.
        fillPath.addRoundedRectangle (bar.getX(), bar.getY(), 42.0f * progress, 10.0f, 3.0f, 3.0f, true, roundRight, true, roundRight);
        g.fillPath (fillPath);
        g.setColour (alpha (juce::Colours::white, 0x26));
        // A thin highlight along the fill's upper part. The bar starts at right() - 158, so ending
        // at right() - 162 + 42 * progress stops it 4 px short of the fill's end.
        g.drawLine (bar.getX(), (float) a + 5.5f, (float) geo.right() - 162.0f + 42.0f * progress, (float) a + 5.5f, 1.0f);
    }
    g.setColour (row.bleedLearned ? pal::green.darker (0.3f) : pal::shadow);
    g.drawRoundedRectangle (bar, 3.0f, 0.8f);

    // Below the bar, the label reads LEARNED once learned, otherwise the count, such as "7/20". It
    // is brighter once any hit has counted.
    const juce::Rectangle<int> label { geo.right() - 160, a + 15, 42, 10 };
    const auto font = textHeight::plain (textHeight::tiny);
    if (row.bleedLearned)
        text (g, "LEARNED", label, alpha (pal::green, 0xe6), font);
    else
        text (g, juce::String (row.bleedCount) + "/" + juce::String (bleedHitsToLearn), label, row.bleedCount > 0 ? alpha (pal::accentLight, 0xcc) : alpha (pal::textBright, 0x80), font);

    // The arc runs clockwise, in the framework's convention measured from 12 o'clock, from 0.6π to
    // 2.1π. An arrowhead sits at its start point, computed with the same sin and cos convention.
    if (row.bleedCount > 0)
    {
        const auto cx = (float) geo.right() - 106.0f, cy = (float) a + 12.0f, radius = 4.5f;
        const auto start = 0.6f * juce::MathConstants<float>::pi;
        juce::Path arc;
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, start, 2.1f * juce::MathConstants<float>::pi, true);
        g.setColour (alpha (pal::accentLight, 0x66));
        g.strokePath (arc, juce::PathStrokeType (1.3f));
        const juce::Point<float> p { cx + radius * std::sin (start), cy - radius * std::cos (start) };
        juce::Path head;
        head.addTriangle (p.x - 2.5f, p.y - 1.5f, p.x + 2.0f, p.y, p.x - 0.5f, p.y + 2.5f);
        g.fillPath (head);
    }
}

// The pill is chosen by priority. In pairing mode, same-mode rows get UNPAIR or PAIR and others
// get an inert "--". Outside pairing, rows read PAIRED (used and paired), then LINKED (used), then
// OFF.
void InstanceManager::paintStatus (juce::Graphics& g, const Geometry& geo, const ManagerRow& row, int k) const
{
    const auto s = geo.statusPill (k);
    // This instance's own mode is read from the parameter, so only rows whose mode matches it can
    // be paired or unpaired.
    const int ownMode = parameterWrites::rawIndex (processor.getParameterState(), paramId::mode);
    const auto pill = [&] (Colour fillColour, Colour line, float thickness, const char* word, Colour textColour, juce::Font font)
    {
        fill (g, s, fillColour);
        // A thickness of 0 skips the outline, so the "--" pill's empty line colour is never used.
        if (thickness > 0.0f)
            outline (g, s, line, thickness);
        text (g, word, s, textColour, font);
    };
    const auto boldSmall = textHeight::bold (textHeight::small);
    const auto modeC = modeColour (row.entry.mode);

    // The conditional expression is used only to choose which pill call runs; both branches return
    // nothing.
    if (pairingMode && row.entry.mode == ownMode)
        row.paired ? pill (alpha (pal::accentLight, 0x33), pal::accentLight, 1.0f, "UNPAIR", pal::accentLight, boldSmall)
                   : pill (alpha (pal::green, 0x26), pal::green, 1.0f, "PAIR", pal::green, boldSmall);
    else if (pairingMode)
        pill (pal::surface.brighter (0.04f), {}, 0.0f, "--", pal::textMuted.darker (0.4f), textHeight::plain (textHeight::small));
    else if (row.paired && row.used)
        pill (alpha (modeC, 0x26), alpha (modeC, 0xb2), 1.0f, "PAIRED", alpha (modeC, 0xb2), textHeight::bold (textHeight::label));
    else if (row.used)
        pill (alpha (pal::green, 0x40), pal::green, 1.0f, "LINKED", pal::green, boldSmall);
    else
        pill (pal::surface.brighter (0.06f), pal::textMuted.darker (0.2f), 0.8f, "OFF", pal::textMuted.darker (0.2f), textHeight::plain (textHeight::small));
}

// The footer rule sits 28 px above the bottom. Its hint text switches with pairingMode to the
// actions that mode allows.
void InstanceManager::paintFooter (juce::Graphics& g, const Geometry& geo) const
{
    separator (g, geo, geo.bottom() - 28, pal::shadow);
    const auto bullet = juce::String::charToString ((juce::juce_wchar) 0x2022);
    const auto hint = pairingMode ? "Click status to pair/unpair same-mode instances " + bullet + " Click PAIRING to exit"
                                  : "Drag to reorder " + bullet + " Click status to toggle " + bullet + " Click name to rename";
    text (g, hint, { geo.x0, geo.bottom() - 24, geo.w, 18 }, pal::textMuted, textHeight::plain (textHeight::label));
}
} // namespace hoopvane
