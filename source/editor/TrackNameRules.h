#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace hoopvane
{
/** The drum mode (0 kick, 1 snare, 2 tom) a track's name points to, from a lower-case name such
    as "kick in", "sn top" or "floor tom"; nothing when no keyword matches, the name is empty or
    it is the product's own name. Kick keywords win over snare ones, snare over tom. */
std::optional<int> drumModeFromName (const juce::String& lowerCaseName);

/** MODE's normalised value for a drum mode: 0, 0.5 or 1. */
inline float normalisedModeValue (int mode) noexcept
{
    return (float) juce::jlimit (0, 2, mode) * 0.5f;
}
} // namespace hoopvane
