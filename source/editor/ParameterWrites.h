#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace hoopvane::parameterWrites
{
/** One click, one host-visible change: the write is bracketed by a change gesture, so hosts
    record it for automation and undo. A missing parameter is skipped. */
inline void write (juce::AudioProcessorValueTreeState& state, const char* id, float normalised)
{
    if (auto* parameter = state.getParameter (id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }
}

inline float normalised (juce::AudioProcessorValueTreeState& state, const char* id)
{
    const auto* parameter = state.getParameter (id);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

/** The raw value truncated towards zero: a choice index, or 0 / 1 for a switch. */
inline int rawIndex (juce::AudioProcessorValueTreeState& state, const char* id)
{
    const auto* value = state.getRawParameterValue (id);
    return value != nullptr ? (int) value->load() : 0;
}

inline void toggle (juce::AudioProcessorValueTreeState& state, const char* id)
{
    write (state, id, normalised (state, id) > 0.5f ? 0.0f : 1.0f);
}
} // namespace hoopvane::parameterWrites
