#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hoopvane
{
/** The SENS dial's component: only the circle inscribed in its square takes the mouse, so the
    corners fall through to the editor below. */
class CircularSlider : public juce::Slider
{
public:
    bool hitTest (int x, int y) override;
};

/** The knobs' travel, clockwise from 12 o'clock: 7:30 to 4:30. */
inline constexpr float knobStartAngle = juce::MathConstants<float>::pi * 1.25f;
inline constexpr float knobEndAngle = juce::MathConstants<float>::pi * 2.75f;
inline constexpr float knobTravel = knobEndAngle - knobStartAngle;

/** The interaction settings every knob shares; the look is painted by the editor. */
void configureKnob (juce::Slider& knob);

enum class KnobUnit
{
    percent,
    milliseconds,
    hertz,
    decibels
};

/** Where the pointer sits, 0 … 1: linear in the value, not in the skewed travel. A bipolar knob
    in DUAL mode shows only its boost half. */
double knobPointerPosition (double value, double minimum, double maximum, bool bipolarDual) noexcept;

/** The text under a hovered knob: "42%", "155ms", "80Hz", "+3.5dB", "0dB". */
juce::String knobValueText (KnobUnit unit, double value, double minimum, double maximum, bool bipolarDual);

/** The text under a hovered filter knob: "999Hz", "1.0k", "12.5k". */
juce::String filterFrequencyText (double hertz);

struct KnobCaption
{
    const char* label;
    KnobUnit unit;
    bool bipolar = false;
    bool dualMode = false;
};

/** The standard knob: body, cap, turning grooves, pointer, and its label or value below. */
void paintKnob (juce::Graphics& g, const juce::Slider& knob, const KnobCaption& caption);

/** The filter knob: the same body; the frequency shows only while hovered or dragged. */
void paintFilterKnob (juce::Graphics& g, const juce::Slider& knob);
} // namespace hoopvane
