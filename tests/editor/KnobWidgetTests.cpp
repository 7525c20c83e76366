/*
 * Checks the text and pointer helpers of KnobWidget, and how the editor sets up its knob
 * components. knobValueText formats a value according to its unit. filterFrequencyText switches to
 * kilohertz from 1000 Hz. knobPointerPosition maps a value to 0..1 of the knob's travel, measuring
 * DUAL knobs from zero. The last test follows a normalized parameter change through one timer tick
 * into the knob's value and pointer.
 */
#include "EditorTestSupport.h"
#include "editor/KnobWidget.h"
#include "processor/ParameterIds.h"

namespace
{
using hoopvane::KnobUnit;

struct ValueTextCase
{
    KnobUnit unit;
    double value, minimum, maximum;
    // DUAL mode, which changes both the text and the pointer.
    bool dual;
    const char* expected;
};

// 155.9 shows as 155ms and 80.7 as 80Hz, so those units drop the fraction, while 0.1 stored as a
// float still shows 10%. In decibels 0.3 shows as 0dB, -0.6 keeps one decimal, and positive values
// get a plus sign.
const ValueTextCase valueTextCases[] = {
    { KnobUnit::percent, 0.10, 0.0, 1.0, false, "10%" }, // stored as 0.0999… in float
    { KnobUnit::percent, 0.29f, 0.0, 1.0, false, "29%" },
    { KnobUnit::percent, 1.0, 0.0, 1.0, false, "100%" },
    { KnobUnit::milliseconds, 155.9, 40.0, 500.0, false, "155ms" },
    { KnobUnit::hertz, 80.7, 30.0, 300.0, false, "80Hz" },
    { KnobUnit::decibels, 0.3, -12.0, 12.0, false, "0dB" },
    { KnobUnit::decibels, -0.6, -12.0, 12.0, false, "-0.6dB" },
    { KnobUnit::decibels, 3.5, -12.0, 12.0, false, "+3.5dB" },
    { KnobUnit::decibels, -12.0, -12.0, 12.0, false, "-12.0dB" },
    { KnobUnit::decibels, -6.0, -12.0, 12.0, true, "0dB" }, // DUAL shows only the boost half
};
} // namespace

TEST (KnobWidget, ValueTextsByUnit)
{
    for (const auto& c : valueTextCases)
        EXPECT_EQ (hoopvane::knobValueText (c.unit, c.value, c.minimum, c.maximum, c.dual), juce::String (c.expected)) << c.expected;

    const struct
    {
        double hertz;
        const char* expected;
    } frequencies[] = { { 999.0, "999Hz" }, { 1000.0, "1.0k" }, { 2002.0, "2.0k" }, { 12500.0, "12.5k" }, { 20.0, "20Hz" } };
    for (const auto& f : frequencies)
        EXPECT_EQ (hoopvane::filterFrequencyText (f.hertz), juce::String (f.expected)) << f.expected;
}

TEST (KnobWidget, PointerFollowsTheValueAndDualRestsAtTheStart)
{
    // Linear in value: (155 − 40) / (500 − 40) = 115 / 460 = 0.25.
    EXPECT_DOUBLE_EQ (hoopvane::knobPointerPosition (155.0, 40.0, 500.0, false), 0.25);
    // DUAL measures from zero to the maximum, so 6 / 12 gives 0.5 and -6 rests at the start.
    // Without DUAL, -6 gives 6 / 24 = 0.25.
    EXPECT_DOUBLE_EQ (hoopvane::knobPointerPosition (6.0, -12.0, 12.0, true), 0.5);
    EXPECT_DOUBLE_EQ (hoopvane::knobPointerPosition (-6.0, -12.0, 12.0, true), 0.0);
    EXPECT_DOUBLE_EQ (hoopvane::knobPointerPosition (-6.0, -12.0, 12.0, false), 0.25);
}

TEST_F (EditorTest, KnobsFollowTheirParametersWithoutDoubleClickReset)
{
    auto editor = openEditor();
    for (int i = 0; i < hoopvane::numKnobs; ++i)
    {
        const auto& knob = editor->getKnob ((hoopvane::Knob) i);
        EXPECT_FALSE (knob.isDoubleClickReturnEnabled()) << "knob " << i;
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox) << "knob " << i;
        // Each knob component is fully transparent.
        EXPECT_EQ (knob.getAlpha(), 0.0f) << "knob " << i;
    }

    // Half of SUSTAIN's skewed travel is 155 ms, a quarter of the way in value. The knob shows
    // it from the window's next tick.
    processor.getParameterState().getParameter (hoopvane::paramId::sustain)->setValueNotifyingHost (0.5f);
    // The knob picks up the new parameter value only on the window's tick.
    editor->timerCallback();
    const auto& sustain = editor->getKnob (hoopvane::Knob::sustain);
    EXPECT_NEAR (sustain.getValue(), 155.0, 0.5);
    // The normalized half of the travel lands a quarter of the way along the pointer, because the
    // pointer follows the value, not the skewed position.
    EXPECT_NEAR (hoopvane::knobPointerPosition (sustain.getValue(), sustain.getMinimum(), sustain.getMaximum(), false), 0.25, 0.002);
}
