#pragma once

#include "editor/InstanceManager.h"
#include "processor/HoopvaneAudioProcessor.h"

#include <memory>
#include <vector>

class HoopvaneEditor;

namespace hoopvane::tools
{
/** The LINK MANAGER of a demo session as the render tool leaves it: one instance per track of
    the session folder (its tracks.csv and WAVs, as hoopvane-demo-session writes them), linked,
    learned and named by a render of the session, and the manager open in the window of the
    kick_in track. Throws std::runtime_error with a one-line message when the session cannot be
    read or has no kick_in track. */
class ManagerScene
{
public:
    explicit ManagerScene (const juce::File& sessionFolder);
    ~ManagerScene();

    /** The window with the manager, as the editor paints it. */
    juce::Image paint();

    /** The other instances as the manager lists them. */
    const std::vector<ManagerRow>& getRows() const;
    juce::String getOwnName() const;

private:
    std::vector<std::unique_ptr<HoopvaneAudioProcessor>> processors;
    HoopvaneAudioProcessor* windowProcessor = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    HoopvaneEditor* window = nullptr;
};
} // namespace hoopvane::tools
