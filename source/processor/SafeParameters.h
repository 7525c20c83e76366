#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace hoopvane
{
/** A float parameter that never holds a non-finite value: a host or automation lane that sends
    NaN keeps the current value, so NaN never reaches the engine, the host's read-back or a
    saved project. (The framework already clamps finite values into the range.) */
class FiniteFloatParameter : public juce::AudioParameterFloat
{
public:
    FiniteFloatParameter (const juce::ParameterID& id, const juce::String& parameterName, juce::NormalisableRange<float> valueRange, float defaultValue);

protected:
    void valueChanged (float newValue) override;

private:
    std::atomic<float> lastFinite;
};

/** A switch whose normalised value is always exactly 0 or 1. The framework's switch keeps what
    a host sends (0.3 reads back as 0.3 while meaning "off"), so a restore that does not change
    the meaning could not bring the host's value back; NaN keeps the current state. */
class SnappedBoolParameter : public juce::AudioParameterBool
{
public:
    SnappedBoolParameter (const juce::ParameterID& id, const juce::String& parameterName, bool defaultValue);

protected:
    void valueChanged (bool newValue) override;

private:
    float rawValue() const noexcept;

    std::atomic<float> lastSnapped;
};

/** A choice whose index survives a non-finite value from a host. */
class FiniteChoiceParameter : public juce::AudioParameterChoice
{
public:
    FiniteChoiceParameter (const juce::ParameterID& id, const juce::String& parameterName, const juce::StringArray& choiceNames, int defaultIndex);

protected:
    void valueChanged (int newIndex) override;

private:
    std::atomic<int> lastIndex;
};
} // namespace hoopvane
