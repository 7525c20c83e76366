#pragma once

#include "SessionInputs.h"
#include "processor/HoopvaneAudioProcessor.h"

#include <memory>
#include <vector>

namespace hoopvane::render
{
/** The file that holds a track's saved state in a state folder: TRACK.state. */
juce::File stateFileOf (const juce::File& folder, const InputTrack& track);

/** Restores every track's processor from its state file, as a host reloading the project does
    before it prepares the instances. Throws ToolError (failure) for a missing or unreadable file. */
void loadTrackStates (const std::vector<std::unique_ptr<HoopvaneAudioProcessor>>& processors,
                      const SessionInputs& inputs,
                      const juce::File& folder);

/** Writes every track's state, as a host saving the project does. Throws ToolError (failure)
    when a file cannot be written. */
void saveTrackStates (const std::vector<std::unique_ptr<HoopvaneAudioProcessor>>& processors,
                      const SessionInputs& inputs,
                      const juce::File& folder);
} // namespace hoopvane::render
