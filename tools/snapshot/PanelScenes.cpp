/*
 * Defines the panel pictures the snapshot tool renders, and renders one of them. Each scene pairs
 * two callbacks: one sets parameters and writes the engine's exported meter and learn state, the
 * other adjusts the editor once it is open. renderScene resets the shared registry and creates
 * seven peer processors so the link strip has instances to show. It runs the processor callback
 * both before and after prepareToPlay, then opens the editor, refreshes its link strip, applies
 * the editor callback and snapshots the result.
 */
#include "PanelScenes.h"

#include "editor/HoopvaneEditor.h"
#include "link/SharedInstanceRegistry.h"
#include "processor/ParameterIds.h"

namespace hoopvane::tools
{
namespace
{
    // Every processor here, the peers included, is prepared at this rate and block size.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    /** A kit in full swing: the level ring, the gain-reduction arc and the pointer's glow lit. */
    void playing (HoopvaneAudioProcessor& p, float inputDb, float reduction)
    {
        auto& e = p.getEngine().getExports();
        e.inputLevel.store (juce::Decibels::decibelsToGain (inputDb));
        // The peak hold sits 4 dB above the level, so an input of -9 dB holds at -5 dB. The
        // reduction is stored as given, not converted from dB.
        e.inputPeakHold.store (juce::Decibels::decibelsToGain (inputDb + 4.0f));
        e.gainReductionMeter.store (reduction);
    }

    // Marks the fingerprint complete as well as learned, and records the low centroid. The scenes
    // pass 70, 150 and 95 Hz.
    void learned (HoopvaneAudioProcessor& p, float lowCentroidHz)
    {
        auto& e = p.getEngine().getExports();
        e.learned.store (true);
        e.fingerprintComplete.store (true);
        e.learnedLowCentroidHz.store (lowCentroidHz);
    }

    void activeEditor (HoopvaneEditor& editor)
    {
        editor.setSmoothedMeters (0.55f, 0.4f, 2.0f);
        auto& lamps = editor.getLinkStripLamps();
        // In every drum mode the first lamp reads 0.8 and the rest 0.3. The counts come from the
        // strip as refreshLinkStrip left it, since renderScene calls this afterwards.
        for (int mode = 0; mode < numModes; ++mode)
            for (int k = 0; k < lamps.count[(size_t) mode]; ++k)
                lamps.level[(size_t) mode][(size_t) k] = k == 0 ? 0.8f : 0.3f;
    }

    /** The other microphones of a session, so the link strip has instances to show. */
    struct Peers
    {
        Peers()
        {
            // Seven peers: two in mode 0, two in mode 1 and three in mode 2.
            for (const int mode : { 0, 0, 1, 1, 2, 2, 2 })
            {
                auto& p = *processors.add (new HoopvaneAudioProcessor());
                setParameter (p, paramId::mode, (float) mode);
                p.prepareToPlay (sampleRate, blockSize);
            }
        }
        // Owns the peers. In renderScene they are declared before the scene's processor, so they
        // outlive it and its editor.
        juce::OwnedArray<HoopvaneAudioProcessor> processors;
    };
} // namespace

void setParameter (HoopvaneAudioProcessor& processor, const char* id, float value)
{
    // An unknown id does nothing. The value is mapped through the parameter's own range to 0..1,
    // so 35 Hz or a choice index of 2 can be passed as is.
    if (auto* parameter = processor.getParameterState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::vector<PanelScene> standardScenes()
{
    // A scene with an empty editor callback shows the editor as it opens. The quick reference has
    // no processor callback, so it shows default parameters.
    return {
        { "kick.png", "kick, learned, playing, LF FOCUS and high-pass in use", [] (HoopvaneAudioProcessor& p)
          {
              setParameter (p, paramId::mode, 0.0f);
              setParameter (p, paramId::link, 1.0f);
              setParameter (p, paramId::lfTight, -6.0f);
              setParameter (p, paramId::outHpfSlope, 2.0f);
              setParameter (p, paramId::outHpfFreq, 35.0f);
              setParameter (p, paramId::scSource, 1.0f);
              setParameter (p, paramId::attack, 0.35f);
              learned (p, 70.0f);
              playing (p, -9.0f, 0.45f);
              p.getEngine().getExports().lfTightMeter.store (-4.0f);
          },
          activeEditor },
        { "snare.png", "snare top, learning (3 of 8 hits), ghost notes with a bottom partner", [] (HoopvaneAudioProcessor& p)
          {
              setParameter (p, paramId::mode, 1.0f);
              setParameter (p, paramId::calibrate, 1.0f);
              setParameter (p, paramId::listen, 1.0f);
              setParameter (p, paramId::resMode, 1.0f);
              setParameter (p, paramId::resGain, 4.5f);
              setParameter (p, paramId::outLpfSlope, 3.0f);
              setParameter (p, paramId::outLpfFreq, 12000.0f);
              auto& e = p.getEngine().getExports();
              e.learning.store (true);
              e.learnHitCount.store (3);
              e.snarePartnerAvailable.store (1);
              playing (p, -14.0f, 0.1f);
          },
          activeEditor },
        { "snare-bottom.png", "snare bottom, learned: no GHOST button", [] (HoopvaneAudioProcessor& p)
          {
              setParameter (p, paramId::mode, 1.0f);
              setParameter (p, paramId::snarePos, 1.0f);
              learned (p, 150.0f);
          },
          {} },
        { "tom.png", "tom, not learned: no LF FOCUS", [] (HoopvaneAudioProcessor& p)
          { setParameter (p, paramId::mode, 2.0f); },
          {} },
        { "tom-learned-low.png", "floor tom learned low: LF FOCUS shown", [] (HoopvaneAudioProcessor& p)
          {
              setParameter (p, paramId::mode, 2.0f);
              learned (p, 95.0f);
              playing (p, -20.0f, 0.7f);
          },
          activeEditor },
        { "bypassed.png", "bypassed: the dimmed plate, the bypass and help buttons", [] (HoopvaneAudioProcessor& p)
          { setParameter (p, paramId::bypass, 1.0f); },
          {} },
        { "quick-reference.png", "the quick reference over the panel", {}, [] (HoopvaneEditor& e)
          { e.setHelpOpen (true); } },
    };
}

juce::Image renderScene (const PanelScene& scene)
{
    SharedInstanceRegistry::get().resetForTests();
    Peers peers;

    HoopvaneAudioProcessor processor;
    if (scene.setUpProcessor != nullptr)
        scene.setUpProcessor (processor);
    // The callback must run once before preparation so the parameters are in place when the
    // processor is prepared.
    processor.prepareToPlay (sampleRate, blockSize);
    // Preparation resets the engine's meters; the scene's state goes back on afterwards.
    if (scene.setUpProcessor != nullptr)
        scene.setUpProcessor (processor);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    // A reference dynamic_cast throws std::bad_cast if the editor is not a HoopvaneEditor.
    auto& panel = dynamic_cast<HoopvaneEditor&> (*editor);
    panel.refreshLinkStrip();
    if (scene.setUpEditor != nullptr)
        scene.setUpEditor (panel);

    auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    // The editor goes first, before the processor's resources are released and before the
    // processor leaves scope.
    editor.reset();
    processor.releaseResources();
    return image;
}
} // namespace hoopvane::tools
