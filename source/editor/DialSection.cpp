/*
 * Paints the dial area around the SENS knob. A segmented ring shows input level with a peak-hold
 * mark, and a pointer glows with drum activity. Two side arcs carry meters and handles: gain
 * reduction against RANGE on the right, and LF FOCUS on the left. A CONTEXT tab fills the ring's
 * bottom gap. Angles run clockwise from twelve o'clock, both in onCircle and in JUCE's
 * addCentredArc, and a negated angle mirrors an arc onto the left. Levels become 0 … 1 positions
 * through levelToDialPosition and reductionToArcPosition. The arcs are stroked through the shared
 * scratch path, which each stroke clears first.
 */
#include "EditorPalette.h"
#include "PanelSections.h"

#include <cmath>

namespace hoopvane
{
namespace
{
    using juce::MathConstants;

    // The dial starts at 1.25π (225°, lower left) and travels 270° to 2.75π (lower right). That
    // leaves the bottom quarter open for the CONTEXT tab.
    constexpr float dialStart = MathConstants<float>::pi * 1.25f;
    constexpr float dialTravel = MathConstants<float>::pi * 1.5f;
    // Each ring segment spans 270° / 28 ≈ 9.6°, and ringGap radians are trimmed from each of its
    // ends.
    constexpr int ringSegments = 28;
    constexpr float ringRadius = 108.0f;
    constexpr float ringGap = 0.018f;
    // The ring covers -60 … 0 dB. Levels below 1e-6 (-120 dB) count as silence.
    constexpr float dialFloorDb = -60.0f;
    constexpr float silence = 1.0e-6f;

    // A side arc starts at three o'clock and spans 45° downward in 12 segments of 3.75° each.
    constexpr int arcSegments = 12;
    constexpr float arcStart = MathConstants<float>::halfPi;
    constexpr float arcSpan = MathConstants<float>::pi * 0.25f;
    constexpr float arcSegmentAngle = arcSpan / (float) arcSegments;
    constexpr float arcGap = 0.025f;
    constexpr float meterRadius = 122.0f;
    constexpr float trackRadius = 144.0f;
    constexpr float labelRadius = 132.0f;
    // A full arc means 30 dB of reduction on RANGE and 18 dB on LF FOCUS.
    constexpr float rangeFloorDb = -30.0f;
    constexpr float lfFloorDb = -18.0f;

    constexpr float contextTabDepth = 70.0f;
    constexpr float contextCorner = 8.0f;

    // For example, angle 0 gives (c.x, c.y - r) and angle π/2 gives (c.x + r, c.y).
    juce::Point<float> onCircle (juce::Point<float> c, float radius, float angle) noexcept
    {
        return { c.x + radius * std::sin (angle), c.y - radius * std::cos (angle) };
    }

    void strokeArc (PanelPaint& p, juce::Point<float> c, float radius, float from, float to, float thickness, juce::Colour colour)
    {
        // Reuses the shared scratch path. Butt caps keep the gaps between segments square.
        p.scratch.clear();
        p.scratch.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
        p.g.setColour (colour);
        p.g.strokePath (p.scratch, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    juce::Point<float> dialCentre (const PanelPaint& p) noexcept
    {
        return p.layout.knob (Knob::sens).toFloat().getCentre();
    }

    /** The meter along a side arc: `direction` +1 for RANGE on the right, -1 for LF FOCUS on the
    left; `position` 0 … 1 of the arc's 0 … floor dB; the idle mark shows an open gate. */
    void paintSideArcMeter (PanelPaint& p, juce::Point<float> c, float direction, float position, bool idle)
    {
        for (int i = 0; i < arcSegments; ++i)
        {
            // A segment is lit when `position` exceeds its start fraction q. Position 0.5 lights
            // segments 0 … 5, because segment 6 starts at exactly 0.5.
            const float q = (float) i / (float) arcSegments;
            const float from = direction * (arcStart + (float) i * arcSegmentAngle + arcGap);
            const float to = direction * (arcStart + (float) (i + 1) * arcSegmentAngle - arcGap);
            // The first segment is drawn thinner than the rest.
            const float width = i == 0 ? 4.0f : 6.0f;

            // When idle, the first segment always shows the green mark, whatever `position` is.
            if (idle && i == 0)
            {
                strokeArc (p, c, meterRadius, from, to, 10.0f, palette::green.withAlpha ((juce::uint8) 0x4c));
                strokeArc (p, c, meterRadius, from, to, width, palette::green);
            }
            else if (position > q)
            {
                // Segments 0 … 8 (q up to 0.667) are lit in accent, and segments 9 … 11 in red.
                const auto colour = q <= 0.7f ? palette::accent : palette::red;
                strokeArc (p, c, meterRadius, from, to, 11.0f, colour.withAlpha ((juce::uint8) 0x40));
                strokeArc (p, c, meterRadius, from, to, width, colour);
            }
            else
            {
                // Unlit segments show as a well. The first one is fainter than the others.
                strokeArc (p, c, meterRadius, from, to, width, palette::wellWarm.withAlpha ((juce::uint8) (i == 0 ? 0x4c : 0x99)));
            }
        }
    }

    void paintArcHandle (PanelPaint& p, juce::Point<float> c, float angle)
    {
        auto& g = p.g;
        // Handles ride on trackRadius (144), outside the meter segments at 122.
        const auto h = onCircle (c, trackRadius, angle);
        g.setColour (juce::Colours::black);
        // A black disc 16 px wide, shifted 1 px down, lies under the 14 px gradient body as its
        // shadow. A 4 px accent dot marks the centre.
        g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (h.translated (0.0f, 1.0f)));
        const auto body = juce::Rectangle<float> (14.0f, 14.0f).withCentre (h);
        g.setGradientFill (juce::ColourGradient::vertical (palette::line, body.getY(), palette::shadow, body.getBottom()));
        g.fillEllipse (body);
        g.setColour (palette::accent);
        g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (h));
    }

    juce::String decibelText (float db)
    {
        // Values within half a dB of zero read "0dB". Others get one decimal: -12 gives "-12.0dB"
        // and 3 gives "+3.0dB".
        if (std::abs (db) < 0.5f)
            return "0dB";
        return (db > 0.0f ? "+" : "") + juce::String (db, 1) + "dB";
    }

    juce::Colour contextColour (bool on, float db)
    {
        if (! on)
            return palette::textMuted;
        // Above 0 dB the colour moves from green towards blue and is fully blue at +8 dB. At +4 dB
        // it is an even mix.
        if (db > 0.0f)
            return palette::blue.interpolatedWith (palette::green, 1.0f - juce::jmin (1.0f, db / 8.0f));
        // Between -6 and 0 dB it stays green. At -9 dB it is halfway from green to accent.
        if (db >= -6.0f)
            return palette::green;
        // Quieter than -12 dB the switch stays at the accent: the kit is being played softly.
        return palette::green.interpolatedWith (palette::accent, juce::jmin (1.0f, (-6.0f - db) / 6.0f));
    }
} // namespace

// Works in dB over a -60 dB floor. A level of 0.1 is -20 dB, which gives (−20 + 60) / 60 ≈ 0.67.
// Non-finite or near-silent levels give 0.
float levelToDialPosition (float level) noexcept
{
    if (! std::isfinite (level) || level < silence)
        return 0.0f;
    const float db = 20.0f * std::log10 (level);
    return juce::jlimit (0.0f, 1.0f, (db - dialFloorDb) / -dialFloorDb);
}

// `attenuation` is the fraction taken away, and the reduction is -20·log10(1 - attenuation). An
// attenuation of 0.5 is 6 dB, or 0.2 of the 30 dB arc. 1 - attenuation is held at or above 1e-4,
// which caps the reduction at 80 dB before clamping.
float reductionToArcPosition (float attenuation) noexcept
{
    if (! std::isfinite (attenuation))
        return 0.0f;
    const double reductionDb = -20.0 * std::log10 (juce::jmax (0.0001, 1.0 - (double) attenuation));
    return juce::jlimit (0.0f, 1.0f, (float) (reductionDb / -rangeFloorDb));
}

void paintLevelRing (PanelPaint& p)
{
    const auto c = dialCentre (p);
    const float v = levelToDialPosition (p.view.inputLevel);
    const float peak = levelToDialPosition (p.view.inputPeakHold);
    const float step = dialTravel / (float) ringSegments;

    for (int i = 0; i < ringSegments; ++i)
    {
        const float q = (float) i / (float) ringSegments;
        const float from = dialStart + (float) i * step + ringGap;
        const float to = dialStart + (float) (i + 1) * step - ringGap;

        // The peak mark takes precedence over the level fill. It covers the segments within 0.035
        // of the peak, about one segment's width of 1/28. It appears only above 0.02 and turns red
        // above 0.92.
        if (std::abs (q - peak) < 0.035f && peak > 0.02f)
        {
            strokeArc (p, c, ringRadius, from, to, 5.0f, peak > 0.92f ? palette::red : palette::green);
        }
        else if (v > q)
        {
            // Colours follow the segment's place on the ring: green below 0.55 (−27 dB), yellow
            // below 0.85 (−9 dB), red above that.
            const auto colour = q < 0.55f ? palette::green : (q < 0.85f ? palette::yellow : palette::red);
            strokeArc (p, c, ringRadius, from, to, 10.0f, colour.withAlpha ((juce::uint8) 0x33));
            strokeArc (p, c, ringRadius, from, to, 5.0f, colour);
        }
        else
        {
            strokeArc (p, c, ringRadius, from, to, 5.0f, palette::well);
        }
    }
}

void paintSensPointer (PanelPaint& p)
{
    auto& g = p.g;
    const auto bounds = p.layout.knob (Knob::sens).toFloat();
    const auto c = bounds.getCentre();
    // The pointer runs from 25 % to 92 % of a radius that is 18 px inside the knob's half-width.
    const float r = bounds.getWidth() * 0.5f - 18.0f;
    // SENS is clamped to 0 … 1 and swept over the same 270° as the ring.
    const float angle = dialStart + dialTravel * juce::jlimit (0.0f, 1.0f, p.view.sens);
    const juce::Line<float> pointer { onCircle (c, 0.25f * r, angle), onCircle (c, 0.92f * r, angle) };

    // Activity is scaled by 1.5 and clamped, so 0.67 already counts as full. Strength runs from
    // 0.35 upward, and each glow alpha is clamped to 1.
    const float s = juce::jlimit (0.0f, 1.0f, 1.5f * p.view.activityLevel);
    const float strength = 0.35f + 0.4f * p.view.smoothedReduction + 0.9f * s;
    // Two soft passes under the line: the pointer glows with the drum's activity.
    g.setColour (palette::accentLight.withAlpha (juce::jlimit (0.0f, 1.0f, 0.12f * strength)));
    g.drawLine (pointer, 7.0f);
    g.setColour (palette::accentLight.withAlpha (juce::jlimit (0.0f, 1.0f, 0.3f * strength)));
    g.drawLine (pointer, 3.5f);
    g.setColour (palette::accentLight);
    g.drawLine (pointer, 1.5f);
}

void paintGainReductionArc (PanelPaint& p)
{
    const float a = p.view.gainReductionMeter;
    // Attenuation under 0.02 (about 0.18 dB) counts as idle and shows the open-gate mark.
    paintSideArcMeter (p, p.layout.rangeArc.toFloat(), 1.0f, reductionToArcPosition (a), a < 0.02f);
}

void paintRangeHandle (PanelPaint& p)
{
    // RANGE is in negative dB. -15 dB gives t = 0.5, which puts the handle 22.5° below three
    // o'clock.
    const float t = juce::jlimit (0.0f, 1.0f, p.view.range / rangeFloorDb);
    paintArcHandle (p, p.layout.rangeArc.toFloat(), arcStart + t * arcSpan);
}

void paintLfFocusArc (PanelPaint& p)
{
    // Nothing is painted, not even the track, unless the view shows LF FOCUS.
    if (! p.view.showsLfFocus())
        return;
    auto& g = p.g;
    const auto c = p.layout.lfArc.toFloat();

    // The track is stroked twice, with the narrower, lighter stroke on top. The negated angles run
    // from nine o'clock 45° downward on the left.
    strokeArc (p, c, trackRadius, -arcStart, -(arcStart + arcSpan), 10.0f, palette::bgDeep);
    strokeArc (p, c, trackRadius, -arcStart, -(arcStart + arcSpan), 8.0f, palette::shadow);

    // The meter's dB value over -18 dB. A non-finite value gives an empty meter.
    const float meter = juce::jlimit (0.0f, 1.0f, std::isfinite (p.view.lfTightMeter) ? p.view.lfTightMeter / lfFloorDb : 0.0f);
    paintSideArcMeter (p, c, -1.0f, meter, false);

    g.setFont (textHeight::plain (textHeight::tiny));
    g.setColour (palette::textMuted);
    const char* const labels[] = { "0", "-6", "-12", "-18" };
    for (int i = 0; i < 4; ++i)
    {
        // Four labels at thirds of the span, so 0, -6, -12 and -18 dB fall evenly across the 18 dB
        // arc.
        const float angle = -(arcStart + arcSpan * (float) i / 3.0f);
        g.drawText (labels[i], juce::Rectangle<float> (20.0f, 8.0f).withCentre (onCircle (c, labelRadius, angle)), juce::Justification::centred, false);
    }

    // The captions are right-aligned in a 70 px column that ends 114 px left of the arc's centre.
    const float captionX = c.x - 114.0f - 70.0f;
    g.setFont (textHeight::bold (textHeight::small));
    g.setColour (palette::textDim);
    g.drawText ("LF", juce::Rectangle<float> (captionX, c.y - 58.0f, 70.0f, 12.0f), juce::Justification::centredRight, false);
    g.drawText ("FOCUS", juce::Rectangle<float> (captionX, c.y - 46.0f, 70.0f, 12.0f), juce::Justification::centredRight, false);
    // The value text turns to the accent colour once LF TIGHT is below -0.25 dB.
    g.setColour (p.view.lfTight < -0.25f ? palette::accent : palette::textMuted);
    g.drawText (decibelText (p.view.lfTight), juce::Rectangle<float> (captionX, c.y - 34.0f, 70.0f, 12.0f), juce::Justification::centredRight, false);

    // The handle uses the same dB-over-floor mapping as the meter, applied to the set value.
    const float t = juce::jlimit (0.0f, 1.0f, p.view.lfTight / lfFloorDb);
    paintArcHandle (p, c, -(arcStart + t * arcSpan));
}

// The outline starts where the ring crosses 3π/4 (lower right), at d = r·cos 45° ≈ 76.4 px from
// the centre on each axis. It follows the ring's uncovered bottom to 5π/4, then drops
// contextTabDepth and closes with two rounded corners.
void buildContextSwitchPath (juce::Path& path, juce::Point<float> c)
{
    const float r = ringRadius;
    const float d = r * std::cos (MathConstants<float>::pi * 0.25f);
    path.clear();
    path.startNewSubPath (c.x + d, c.y + d);
    // The arc is walked in 0.05-radian steps. The line to (c.x - d, c.y + d) then lands exactly on
    // the 5π/4 point the loop stops short of.
    for (float a = MathConstants<float>::pi * 0.75f; a < MathConstants<float>::pi * 1.25f; a += 0.05f)
        path.lineTo (onCircle (c, r, a));
    path.lineTo (c.x - d, c.y + d);
    path.lineTo (c.x - d, c.y + d + contextTabDepth - contextCorner);
    path.quadraticTo (c.x - d, c.y + d + contextTabDepth, c.x - d + contextCorner, c.y + d + contextTabDepth);
    path.lineTo (c.x + d - contextCorner, c.y + d + contextTabDepth);
    path.quadraticTo (c.x + d, c.y + d + contextTabDepth, c.x + d, c.y + d + contextTabDepth - contextCorner);
    path.closeSubPath();
}

// The outline is built into the caller's path, so the caller still holds it after painting.
void paintContextSwitch (PanelPaint& p, juce::Path& outline)
{
    auto& g = p.g;
    const auto c = dialCentre (p);
    buildContextSwitchPath (outline, c);

    const bool on = p.view.context;
    const auto colour = contextColour (on, p.view.smoothedContextDb);
    // When on, the tab is slightly brighter and its border thicker, in the level-dependent colour.
    g.setColour (on ? palette::bgDeep.brighter (0.08f) : palette::bgDeep);
    g.fillPath (outline);
    g.setColour (on ? colour : palette::shadow);
    g.strokePath (outline, juce::PathStrokeType (on ? 1.5f : 1.0f));

    const float d = ringRadius * std::cos (MathConstants<float>::pi * 0.25f);
    // The label is centred 28 px above the bottom of the tab.
    const juce::Rectangle<float> label { c.x - 50.0f, c.y + d + contextTabDepth - 28.0f, 100.0f, 14.0f };
    g.setColour (colour);
    g.setFont (on ? textHeight::bold (textHeight::small) : textHeight::plain (textHeight::small));
    g.drawText ("CONTEXT", label, juce::Justification::centred, false);
}
} // namespace hoopvane
