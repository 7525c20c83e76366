/*
 * Three parameter types that check each new value in valueChanged and remember the last good one.
 * When a host sets a bad value, they set the good one back through setValueNotifyingHost. That
 * call runs valueChanged again with a value that passes, which ends the repair.
 */
#include "SafeParameters.h"

#include <cmath>

namespace hoopvane
{
FiniteFloatParameter::FiniteFloatParameter (const juce::ParameterID& id, const juce::String& parameterName, juce::NormalisableRange<float> valueRange, float defaultValue)
    : AudioParameterFloat (id, parameterName, valueRange, defaultValue),
      lastFinite (get())
{
}

void FiniteFloatParameter::valueChanged (float newValue)
{
    if (std::isfinite (newValue))
    {
        lastFinite.store (newValue, std::memory_order_relaxed);
        return;
    }

    // Sets the value again; the nested call sees a finite value and ends the repair.
    setValueNotifyingHost (convertTo0to1 (lastFinite.load (std::memory_order_relaxed)));
}

//==============================================================================
SnappedBoolParameter::SnappedBoolParameter (const juce::ParameterID& id, const juce::String& parameterName, bool defaultValue)
    : AudioParameterBool (id, parameterName, defaultValue),
      lastSnapped (defaultValue ? 1.0f : 0.0f)
{
}

float SnappedBoolParameter::rawValue() const noexcept
{
    // Casting to the base reads the stored normalised value, which for a switch can be anything a
    // host sent, not just the bool it means.
    return static_cast<const juce::AudioProcessorParameter&> (*this).getValue();
}

void SnappedBoolParameter::valueChanged (bool)
{
    const float raw = rawValue();
    if (raw == 0.0f || raw == 1.0f)
    {
        lastSnapped.store (raw, std::memory_order_relaxed);
        return;
    }

    // 0.3 snaps to 0, and 0.5 and 0.7 snap to 1. NaN takes the last exact value, which starts as
    // the default.
    const float snapped = std::isfinite (raw) ? (raw >= 0.5f ? 1.0f : 0.0f) : lastSnapped.load (std::memory_order_relaxed);
    setValueNotifyingHost (snapped);
}

//==============================================================================
FiniteChoiceParameter::FiniteChoiceParameter (const juce::ParameterID& id, const juce::String& parameterName, const juce::StringArray& choiceNames, int defaultIndex)
    : AudioParameterChoice (id, parameterName, choiceNames, defaultIndex),
      lastIndex (defaultIndex)
{
}

void FiniteChoiceParameter::valueChanged (int)
{
    const float raw = static_cast<const juce::AudioProcessorParameter&> (*this).getValue();
    const int index = getIndex();
    if (std::isfinite (raw) && index >= 0 && index < choices.size())
    {
        lastIndex.store (index, std::memory_order_relaxed);
        return;
    }

    // convertTo0to1 maps the remembered index back onto the normalised range, e.g. index 2 of
    // three choices to 1.0.
    setValueNotifyingHost (convertTo0to1 ((float) lastIndex.load (std::memory_order_relaxed)));
}
} // namespace hoopvane
