#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace hoopvane
{
/** Ties a knob to its parameter as the framework's slider attachment does (range, text, one
    gesture per drag), but the knob reads the parameter when the window refreshes instead of
    listening to it. A listener is called on whichever thread changes the value: during host
    automation that is the audio thread, where the framework's attachment posts a message (a
    heap allocation and a lock), and adding or removing a listener takes the lock the audio
    thread's notification holds. [message thread] */
class KnobAttachment : private juce::Slider::Listener
{
public:
    KnobAttachment (juce::RangedAudioParameter& parameter, juce::Slider& knob);
    ~KnobAttachment() override;

    /** Shows the parameter's value, unless the knob is being dragged. */
    void refresh();

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { parameter.beginChangeGesture(); }
    void sliderDragEnded (juce::Slider*) override { parameter.endChangeGesture(); }

    juce::RangedAudioParameter& parameter;
    juce::Slider& knob;
    bool showingParameter = false;
};
} // namespace hoopvane
