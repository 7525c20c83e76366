#pragma once

#include "InstanceState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace hoopvane::state
{
/** Reads and validates a parsed state document for `processor` (whose parameters give the ids,
    ranges and fallback values). Null when the root is not a state document. Every value it
    returns is safe to use: parameters legal, names cut to their stored lengths, blocks of the
    exact sizes with finite values, at most 16 profiles; unknown children are ignored and a newer
    "stateVersion" restores what this version can read. Never throws. */
std::optional<InstanceState> readStateDocument (const juce::XmlElement& root, juce::AudioProcessor& processor);
} // namespace hoopvane::state
