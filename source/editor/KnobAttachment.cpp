/*
 * Keeps a slider and a parameter in step in both directions. The constructor gives the knob the
 * parameter's range, skew and text conversions. refresh pushes the parameter's value into the
 * knob, and the listener sends user edits back, with one gesture per drag. The showingParameter
 * flag keeps refresh's own setValue from being written back as a user edit.
 */
#include "KnobAttachment.h"

namespace hoopvane
{
namespace
{
/** The parameter's range in the knob's double precision, keeping its skew and steps. A knob's
    ends never change, so the conversions need only the parameter's own range. */
juce::NormalisableRange<double> knobRange (const juce::RangedAudioParameter& parameter)
{
    const auto range = parameter.getNormalisableRange();
    juce::NormalisableRange<double> result {
        (double) range.start,
        (double) range.end,
        [range] (double, double, double normalised) { return (double) range.convertFrom0to1 ((float) normalised); },
        [range] (double, double, double value) { return (double) range.convertTo0to1 ((float) value); },
        [range] (double, double, double value) { return (double) range.snapToLegalValue ((float) value); }
    };
    // Copying the interval and skew makes the slider's drag and snapping follow the parameter's
    // own curve.
    result.interval = range.interval;
    result.skew = range.skew;
    result.symmetricSkew = range.symmetricSkew;
    return result;
}
} // namespace

KnobAttachment::KnobAttachment (juce::RangedAudioParameter& p, juce::Slider& k)
    : parameter (p), knob (k)
{
    knob.valueFromTextFunction = [&p] (const juce::String& text) { return (double) p.convertFrom0to1 (p.getValueForText (text)); };
    knob.textFromValueFunction = [&p] (double value) { return p.getText (p.convertTo0to1 ((float) value), 0); };
    knob.setNormalisableRange (knobRange (parameter));
    refresh();
    knob.addListener (this);
}

KnobAttachment::~KnobAttachment()
{
    knob.removeListener (this);
}

void KnobAttachment::refresh()
{
    // Skipped during a drag, so the host's value does not pull the knob away from the mouse.
    if (knob.isMouseButtonDown())
        return;

    // The flag is raised only for this synchronous notification, which lets sliderValueChanged
    // tell it from a user change.
    const juce::ScopedValueSetter<bool> showing (showingParameter, true);
    knob.setValue (parameter.convertFrom0to1 (parameter.getValue()), juce::sendNotificationSync);
}

void KnobAttachment::sliderValueChanged (juce::Slider*)
{
    if (showingParameter)
        return;

    // The value is written only when it differs, so repeated equal values do not notify the host.
    if (const auto normalised = parameter.convertTo0to1 ((float) knob.getValue()); parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}
} // namespace hoopvane
