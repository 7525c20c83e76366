#pragma once

#include "InstanceState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace hoopvane::state
{
/** The value of every parameter of `processor` as a document's "PARAM" children give it: the
    first child with the parameter's id whose "value" is a finite number, clamped into the range
    and snapped (a switch or choice to one of its states); the current value for a parameter
    without such a child. Host order. */
std::vector<ParameterValue> readParameterValues (const juce::XmlElement& root, juce::AudioProcessor& processor);

/** The parameters' current values, in host order. */
std::vector<ParameterValue> currentParameterValues (juce::AudioProcessor& processor);

/** Replaces the parameter state with a tree holding exactly these values, then sets every
    parameter explicitly: the framework skips a parameter whose stored meaning did not change,
    which would leave a host's unsnapped or stale value in place. [message thread] */
void applyParameterValues (juce::AudioProcessorValueTreeState& parameterState, const std::vector<ParameterValue>& values);
} // namespace hoopvane::state
