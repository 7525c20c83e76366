/*
 * Draws the editor's knobs over transparent sliders and formats the text under them. configureKnob
 * makes each slider an invisible rotary drag target. knobPointerPosition maps the slider's value
 * to a 0 … 1 fraction, and paintKnobBody turns the dial by that fraction of knobTravel. paintKnob
 * and paintFilterKnob then add a caption just below the slider's bounds. CircularSlider narrows
 * the mouse area to the inscribed circle.
 */
#include "KnobWidget.h"

#include "EditorPalette.h"

#include <cmath>

namespace hoopvane
{
namespace
{
    constexpr int numGrooves = 16;
    constexpr int captionHeight = 12;

    // The angle is measured clockwise from 12 o'clock in screen coordinates, where y points down.
    // So 0 gives (0, -1), straight up, and π/2 gives (1, 0).
    juce::Point<float> unitVector (float angle) noexcept
    {
        return { std::sin (angle), -std::cos (angle) };
    }

    void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter)
    {
        g.fillEllipse (centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter);
    }

    void paintKnobBody (juce::Graphics& g, juce::Rectangle<int> bounds, float pointer)
    {
        const auto w = (float) bounds.getWidth();
        const auto c = bounds.toFloat().getCentre();
        // All sizes scale with the width. For example, w = 40 gives r = 17.6, a cap radius of
        // about 15.5 and grooves 0.72 px thick.
        const float r = 0.44f * w;
        const auto disc = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c);

        juce::Path circle;
        circle.addEllipse (disc);
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x80),
                          juce::jmax (4, (int) (0.18f * w)),
                          { 0, juce::jmax (1, (int) (0.05f * w)) })
            .drawForPath (g, circle);

        g.setGradientFill (juce::ColourGradient::vertical (palette::line, c.y - r, palette::shadow, c.y + r));
        g.fillEllipse (disc);

        const float capRadius = 0.88f * r;
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff282828), c.y - capRadius, juce::Colour (0xff101010), c.y + capRadius));
        g.fillEllipse (disc.withSizeKeepingCentre (2.0f * capRadius, 2.0f * capRadius));

        // Pointer 0 gives 1.25π (7:30), 1 gives 2.75π (4:30), and 0.5 gives 2π (12 o'clock).
        const float angle = knobStartAngle + knobTravel * pointer;
        g.setColour (palette::shadow);
        const float grooveThickness = juce::jmax (0.5f, 0.018f * w);
        // The 16 grooves, spaced 2π/16 apart and each running from 0.4r to 0.8r, are offset by the
        // pointer angle, so the cap appears to turn with the value.
        for (int i = 0; i < numGrooves; ++i)
        {
            const auto u = unitVector (angle + (float) i * juce::MathConstants<float>::twoPi / (float) numGrooves);
            g.drawLine ({ c + u * (0.4f * r), c + u * (0.8f * r) }, grooveThickness);
        }

        g.setColour (juce::Colours::black);
        // A black dot at 0.68r marks the pointer's direction; the accent dot is fixed at the
        // centre.
        fillDisc (g, c + unitVector (angle) * (0.68f * r), juce::jmax (3.0f, 0.11f * w));
        g.setColour (palette::accent);
        fillDisc (g, c, juce::jmax (2.0f, 0.07f * w));
    }

    juce::Rectangle<int> captionBox (const juce::Rectangle<int>& b) noexcept
    {
        // The caption is 12 px tall and sits 1 px below the knob's bounds. The painters draw it
        // with the editor's Graphics, outside the slider itself.
        return { b.getX(), b.getBottom() + 1, b.getWidth(), captionHeight };
    }
} // namespace

bool CircularSlider::hitTest (int x, int y)
{
    // The slider takes a point only inside the largest circle centred in it. For a 40 × 40 slider,
    // the point (2, 2) gives 18² + 18² = 648 > 400 and is refused.
    const float cx = (float) getWidth() * 0.5f, cy = (float) getHeight() * 0.5f;
    const float r = juce::jmin (cx, cy);
    const float dx = (float) x - cx, dy = (float) y - cy;
    return dx * dx + dy * dy <= r * r;
}

void configureKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.setRotaryParameters (knobStartAngle, knobEndAngle, true);
    // Transparent: the editor paints the knob, the component only takes the drag.
    knob.setAlpha (0.0f);
    knob.setVisible (true);
}

double knobPointerPosition (double value, double minimum, double maximum, bool bipolarDual) noexcept
{
    // In dual mode, only values at or above 0 map against the maximum. For a range of -12 to 12,
    // the value 6 gives 0.5 and any negative value gives 0. A maximum at or below 0 always gives
    // 0.
    if (bipolarDual)
        return maximum > 0.0 ? juce::jlimit (0.0, 1.0, juce::jmax (value, 0.0) / maximum) : 0.0;
    // An empty or inverted range gives 0 instead of dividing by zero.
    if (maximum <= minimum)
        return 0.0;
    return juce::jlimit (0.0, 1.0, (value - minimum) / (maximum - minimum));
}

juce::String knobValueText (KnobUnit unit, double value, double minimum, double maximum, bool bipolarDual)
{
    switch (unit)
    {
        case KnobUnit::percent:
            // Rounded: a stored 0.1 is 9.99… in float and must still read 10%.
            return juce::String (juce::roundToInt (100.0 * knobPointerPosition (value, minimum, maximum, false))) + "%";
        case KnobUnit::milliseconds:
            // Milliseconds and hertz are truncated, not rounded: 155.9 reads "155ms".
            return juce::String ((int) value) + "ms";
        case KnobUnit::hertz:
            return juce::String ((int) value) + "Hz";
        case KnobUnit::decibels:
        {
            // Values within 0.5 of zero read "0dB"; otherwise one decimal is shown. For example,
            // 3.46 reads "+3.5dB" and -6 reads "-6.0dB". In dual mode, negative values read "0dB".
            const double x = bipolarDual ? juce::jmax (value, 0.0) : value;
            if (std::abs (x) < 0.5)
                return "0dB";
            return (x > 0.0 ? "+" : "") + juce::String (x, 1) + "dB";
        }
    }
    return {};
}

juce::String filterFrequencyText (double hertz)
{
    // Examples: 1000 reads "1.0k", 12500 reads "12.5k", and 999.9 is truncated to "999Hz".
    if (hertz >= 1000.0)
        return juce::String (hertz / 1000.0, 1) + "k";
    return juce::String ((int) hertz) + "Hz";
}

void paintKnob (juce::Graphics& g, const juce::Slider& knob, const KnobCaption& caption)
{
    const auto bounds = knob.getBounds();
    // The boost-half display applies only to a bipolar knob that is also in dual mode.
    const bool dual = caption.bipolar && caption.dualMode;
    paintKnobBody (g, bounds, (float) knobPointerPosition (knob.getValue(), knob.getMinimum(), knob.getMaximum(), dual));

    g.setFont (textHeight::bold (textHeight::tiny));
    if (knob.isMouseOverOrDragging())
    {
        g.setColour (palette::accent);
        g.drawText (knobValueText (caption.unit, knob.getValue(), knob.getMinimum(), knob.getMaximum(), dual),
                    captionBox (bounds),
                    juce::Justification::centred,
                    false);
    }
    else
    {
        g.setColour (palette::textDim);
        g.drawText (caption.label, captionBox (bounds), juce::Justification::centred, false);
    }
}

void paintFilterKnob (juce::Graphics& g, const juce::Slider& knob)
{
    const auto bounds = knob.getBounds();
    paintKnobBody (g, bounds, (float) knobPointerPosition (knob.getValue(), knob.getMinimum(), knob.getMaximum(), false));

    // Unlike paintKnob, nothing is drawn below the knob at rest.
    if (! knob.isMouseOverOrDragging())
        return;
    g.setFont (textHeight::bold (textHeight::tiny));
    g.setColour (palette::accent);
    g.drawText (filterFrequencyText (knob.getValue()), captionBox (bounds), juce::Justification::centred, false);
}
} // namespace hoopvane
