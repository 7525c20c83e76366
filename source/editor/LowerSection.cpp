/*
 * Paints the lower panel's controls from a PanelPaint. It bundles the graphics context, the
 * layout's rectangles, the view's current state and a reusable scratch path. Each function only
 * reads view and layout. Lit and selected states come from comparing a view value with each
 * control's index. Knobs are drawn through the shared knob painters over their sliders and are
 * skipped when p.knob finds none.
 */
#include "EditorPalette.h"
#include "KnobWidget.h"
#include "PanelPainters.h"
#include "PanelSections.h"

namespace hoopvane
{
namespace
{
    // Label k stands for slope value k + 1, so slope 0 lights no button; the filter icon then dims
    // too.
    const char* const slopeLabels[numSlopeChoices] = { "6", "12", "18", "24" };

    void paintFilterIcon (PanelPaint& p, juce::Rectangle<float> r, bool highPass, bool on)
    {
        // The shared scratch path is cleared first, so shapes from an earlier painter do not carry
        // over.
        auto& path = p.scratch;
        path.clear();
        // Screen y grows downward, so "low" sits at 85% of the height and "high" at 20%.
        const float low = r.getY() + 0.85f * r.getHeight();
        const float high = r.getY() + 0.2f * r.getHeight();
        const float left = r.getX() + 2.0f, right = r.getRight() - 2.0f;

        // The high-pass curve climbs from the low left to a flat high run, bending at 45% of the
        // width. The low-pass curve mirrors it, with a high run falling at 55%.
        if (highPass)
        {
            const float bend = r.getX() + 0.45f * r.getWidth();
            path.startNewSubPath (left, low);
            path.quadraticTo (bend - 2.0f, high, bend + 2.0f, high);
            path.lineTo (right, high);
        }
        else
        {
            const float bend = r.getX() + 0.55f * r.getWidth();
            path.startNewSubPath (left, high);
            path.lineTo (bend - 2.0f, high);
            path.quadraticTo (bend + 2.0f, high, right, low);
        }

        p.g.setColour (on ? palette::accent : palette::textMuted.darker (0.2f));
        p.g.strokePath (path, juce::PathStrokeType (on ? 1.7f : 1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void paintSlopeButtons (PanelPaint& p, const std::array<juce::Rectangle<int>, numSlopeChoices>& buttons, int slope)
    {
        for (int k = 0; k < numSlopeChoices; ++k)
            paintChoice (p.g, buttons[(size_t) k].toFloat(), slopeLabels[k], slope == k + 1);
    }
} // namespace

void paintSidechainRows (PanelPaint& p)
{
    // The third source reads HAT when the mode is 1 and SNARE for any other mode.
    const char* const labels[numSidechainRows] = { "OFF", "CONTEXT", p.view.mode == 1 ? "HAT" : "SNARE", "CYMBAL" };
    for (int i = 0; i < numSidechainRows; ++i)
    {
        const bool selected = p.view.sidechainSource == i;
        paintPill (p.g, p.layout.sidechainRows[(size_t) i].toFloat(), labels[i], palette::green, { selected, selected, false, false });
    }
}

void paintGhostButton (PanelPaint& p)
{
    if (! p.view.showsGhost())
        return;
    auto& g = p.g;
    const auto r = p.layout.ghostButton.toFloat();

    // With a snare partner, GHOST is an ordinary toggle pill. Without one, it is drawn dimmed,
    // with a hint while hovered.
    if (p.view.snarePartnerAvailable)
    {
        const bool on = p.view.ghostMode;
        paintPill (g, r, "GHOST", palette::accent, { on, on, on, false });
        return;
    }

    g.setColour (palette::bgDeep.brighter (0.04f));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (palette::accent.withAlpha ((juce::uint8) 0x40));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    g.setColour (palette::textMuted);
    g.setFont (textHeight::plain (textHeight::tiny));
    g.drawText ("GHOST", r, juce::Justification::centred, false);

    if (p.view.ghostHover)
    {
        // The hint is a fixed 128 px box placed 4 px to the right of the button.
        const juce::Rectangle<float> hint { r.getRight() + 4.0f, r.getY() + 3.0f, 128.0f, 16.0f };
        g.setColour (palette::shadow.withAlpha ((juce::uint8) 0xe6));
        g.fillRoundedRectangle (hint, 3.0f);
        g.setColour (palette::textDim);
        g.drawText ("Pair with snare bottom mic", hint, juce::Justification::centred, false);
    }
}

void paintToneSwitch (PanelPaint& p)
{
    auto& g = p.g;
    const auto r = p.layout.resModeButton.toFloat();
    g.setColour (palette::bgDeep);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (palette::shadow);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    // A resMode of 1 selects DUAL and any other value TILT. The selected half gets a tint, a bar
    // inset 5 px at its bottom, and the accent text colour.
    const bool dual = p.view.resMode == 1;
    const auto tilt = r.withWidth (r.getWidth() * 0.5f);
    const auto dualSide = r.withTrimmedLeft (r.getWidth() * 0.5f);
    const auto& active = dual ? dualSide : tilt;
    g.setColour (palette::accent.withAlpha ((juce::uint8) 0x26));
    g.fillRoundedRectangle (active.reduced (1.5f), 2.0f);
    g.setColour (palette::accent);
    g.fillRect (active.getX() + 5.0f, active.getBottom() - 3.5f, active.getWidth() - 10.0f, 1.5f);

    g.setFont (textHeight::bold (textHeight::tiny));
    g.setColour (dual ? palette::textMuted : palette::accent);
    g.drawText ("TILT", tilt, juce::Justification::centred, false);
    g.setColour (dual ? palette::accent : palette::textMuted);
    g.drawText ("DUAL", dualSide, juce::Justification::centred, false);
}

void paintListenRows (PanelPaint& p)
{
    const int listen = p.view.listen;
    const char* const labels[numListenRows] = { "LISTEN", "BODY", "RING" };
    // With listen at 0, no pill is lit. A value of 1 lights LISTEN and BODY, and 2 lights LISTEN
    // and RING.
    const bool active[numListenRows] = { listen > 0, listen == 1, listen == 2 };
    for (int i = 0; i < numListenRows; ++i)
        paintPill (p.g, p.layout.listenRows[(size_t) i].toFloat(), labels[i], palette::accent, { active[i], false, false, true });
}

void paintOutputFilters (PanelPaint& p)
{
    paintFilterIcon (p, p.layout.hpfIcon.toFloat(), true, p.view.hpfSlope > 0);
    // Either filter knob may be missing; its icon and slope buttons are painted regardless.
    if (const auto* k = p.knob (Knob::outHpfFreq))
        paintFilterKnob (p.g, *k);
    paintSlopeButtons (p, p.layout.hpfSlopeButtons, p.view.hpfSlope);

    paintFilterIcon (p, p.layout.lpfIcon.toFloat(), false, p.view.lpfSlope > 0);
    if (const auto* k = p.knob (Knob::outLpfFreq))
        paintFilterKnob (p.g, *k);
    paintSlopeButtons (p, p.layout.lpfSlopeButtons, p.view.lpfSlope);
}

void paintLowerKnobs (PanelPaint& p)
{
    const auto paintOne = [&p] (Knob which, KnobCaption caption)
    {
        if (const auto* k = p.knob (which))
            paintKnob (p.g, *k, caption);
    };
    paintOne (Knob::attack, { "ATTACK", KnobUnit::percent });
    paintOne (Knob::sustain, { "SUSTAIN", KnobUnit::milliseconds });
    paintOne (Knob::boostFreq, { "BODY", KnobUnit::hertz });
    paintOne (Knob::cutFreq, { "RING", KnobUnit::hertz });
    // TONE is bipolar. In DUAL mode (resMode 1), its pointer shows only the boost half and
    // negative dB values read "0dB".
    paintOne (Knob::resGain, { "TONE", KnobUnit::decibels, true, p.view.resMode == 1 });
}
} // namespace hoopvane
