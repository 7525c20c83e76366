/*
 * Saves and restores each track's processor state as one file per track in a folder, pairing
 * processors with inputs.tracks by index.
 */
#include "StateFiles.h"

#include "ToolError.h"

namespace hoopvane::render
{
juce::File stateFileOf (const juce::File& folder, const InputTrack& track)
{
    return folder.getChildFile (track.name + ".state");
}

void loadTrackStates (const std::vector<std::unique_ptr<HoopvaneAudioProcessor>>& processors,
                      const SessionInputs& inputs,
                      const juce::File& folder)
{
    for (size_t i = 0; i < processors.size(); ++i)
    {
        const auto file = stateFileOf (folder, inputs.tracks[i]);
        juce::MemoryBlock state;
        // An empty file counts as unreadable, so setStateInformation never receives zero bytes.
        if (! file.loadFileAsData (state) || state.getSize() == 0)
            throw ToolError::failure ("cannot read the saved state " + file.getFullPathName().quoted());
        processors[i]->setStateInformation (state.getData(), (int) state.getSize());
    }
}

void saveTrackStates (const std::vector<std::unique_ptr<HoopvaneAudioProcessor>>& processors,
                      const SessionInputs& inputs,
                      const juce::File& folder)
{
    // The check relies on createDirectory also succeeding for a folder that already exists; files
    // already in it are then replaced.
    if (! folder.createDirectory())
        throw ToolError::failure ("cannot create the state folder " + folder.getFullPathName().quoted());

    for (size_t i = 0; i < processors.size(); ++i)
    {
        juce::MemoryBlock state;
        processors[i]->getStateInformation (state);
        const auto file = stateFileOf (folder, inputs.tracks[i]);
        // A failure stops at that track, and the state files of earlier tracks stay written.
        if (! file.replaceWithData (state.getData(), state.getSize()))
            throw ToolError::failure ("cannot write the saved state " + file.getFullPathName().quoted());
    }
}
} // namespace hoopvane::render
