#include "ManagerScene.h"

#include "SessionInputs.h"
#include "SessionRender.h"
#include "TrackSetup.h"
#include "common/SessionFiles.h"
#include "editor/HoopvaneEditor.h"
#include "link/SharedInstanceRegistry.h"

#include <stdexcept>

namespace hoopvane::tools
{
namespace
{
    /** The session's tracks as hoopvane-render's FILE:MODE[:POSITION] arguments name them. */
    std::vector<render::TrackRequest> readRequests (const juce::File& sessionFolder)
    {
        std::vector<TrackRecord> records;
        juce::String error;
        if (! readTracks (sessionFolder.getChildFile ("tracks.csv"), records, error))
            throw std::runtime_error (error.toStdString());

        std::vector<render::TrackRequest> requests;
        for (const auto& record : records)
        {
            const auto file = sessionFolder.getChildFile (record.track + ".wav");
            requests.push_back ({ file.getFullPathName(), file, record.mode, record.position });
        }
        return requests;
    }

    std::size_t indexOfTrack (const render::SessionInputs& inputs, const juce::String& name)
    {
        for (std::size_t i = 0; i < inputs.tracks.size(); ++i)
            if (inputs.tracks[i].name == name)
                return i;
        throw std::runtime_error ("the session has no " + name.toStdString() + " track");
    }
} // namespace

ManagerScene::ManagerScene (const juce::File& sessionFolder)
{
    SharedInstanceRegistry::get().resetForTests();

    // Read as hoopvane-render reads them; nothing is written.
    const auto inputs = render::readSessionInputs (readRequests (sessionFolder), sessionFolder.getChildFile ("rendered"));
    const auto windowTrack = indexOfTrack (inputs, "kick_in");

    std::vector<HoopvaneAudioProcessor*> instances;
    std::vector<const juce::AudioBuffer<float>*> audio;
    for (const auto& track : inputs.tracks)
    {
        processors.push_back (render::createTrackProcessor (track.request, {}, track.audio.getNumChannels()));
        instances.push_back (processors.back().get());
        audio.push_back (&track.audio);
    }
    const render::SessionSettings settings { inputs.sampleRate, render::SessionSettings {}.blockSize, true, nullptr };
    render::renderSession (instances, audio, settings, {});

    windowProcessor = processors[windowTrack].get();
    editor.reset (windowProcessor->createEditorIfNeeded());
    window = &dynamic_cast<HoopvaneEditor&> (*editor);
    // The rows and the link strip are read as the window's timer reads them, but without the
    // timer's duties (a window's first duty names its drum mode again): the picture shows the
    // instances as the render left them.
    window->rebuildLinkedPairs();
    window->refreshLinkStrip();
    window->setManagerOpen (true);
}

ManagerScene::~ManagerScene()
{
    window->setManagerOpen (false);
    editor.reset();
    for (auto& processor : processors)
        processor->releaseResources();
}

juce::Image ManagerScene::paint()
{
    return window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
}

const std::vector<ManagerRow>& ManagerScene::getRows() const
{
    return window->getManager().getRows();
}

juce::String ManagerScene::getOwnName() const
{
    return windowProcessor->getInstanceName();
}
} // namespace hoopvane::tools
