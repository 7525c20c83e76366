#pragma once

#include "ParameterSnapshotReader.h"
#include "engine/DetectionEngine.h"
#include "state/InstanceState.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The object the host creates for each instance: identity, buses, latency, parameters, state
    and the detection engine. Everything but processBlock runs on the message thread. */
class HoopvaneAudioProcessor : public juce::AudioProcessor
{
public:
    HoopvaneAudioProcessor();
    ~HoopvaneAudioProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** [audio thread] No allocation, no logging, no waiting. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** [audio thread] The host's bypass: the dry input, delayed like the processed signal. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;

    /** "BYPASS": hosts drive it from their bypass button instead of adding a second bypass
        parameter of their own, so the host's bypass is the click-free, latency-aligned one. */
    juce::AudioProcessorParameter* getBypassParameter() const override;

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return JucePlugin_Name; }
    double getTailLengthSeconds() const override { return 0.5; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    /** Not empty: VST3 validators reject a program without a name. */
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameterState; }
    hoopvane::DetectionEngine& getEngine() noexcept { return engine; }

    const juce::String& getInstanceId() const noexcept { return instanceId; }
    juce::int32 getIdHash() const noexcept { return idHash; }
    const juce::String& getInstanceName() const noexcept { return instanceName; }
    const char* getInstanceNameChars() const noexcept { return instanceNameChars; }

    const juce::String& getSameSourcePartner() const noexcept { return sameSourcePartner; }
    juce::int32 getSessionGroupID() const noexcept { return sessionGroupID; }

    /** A name the user typed: kept through registrations and saved as typed. [message thread] */
    void renameByUser (const juce::String& name);

    int getLastListenChoice() const noexcept { return lastListenChoice; }
    void setLastListenChoice (int choice) noexcept { lastListenChoice = choice; }

    /** The output filter slopes (choice 1 ... 4) in force before each filter was switched off,
        kept here so a closed window does not forget them. */
    int getRememberedHpfSlope() const noexcept { return rememberedHpfSlope; }
    int getRememberedLpfSlope() const noexcept { return rememberedLpfSlope; }
    void setRememberedHpfSlope (int choice) noexcept { rememberedHpfSlope = choice; }
    void setRememberedLpfSlope (int choice) noexcept { rememberedLpfSlope = choice; }

    /** Renames the instance; a name the user typed is registered as theirs, so the automatic
        naming leaves it alone. The registry learns it at the next registration. [message thread] */
    void setInstanceName (const juce::String& name, bool chosenByUser);
    bool isInstanceNameChosenByUser() const noexcept { return userNamed; }

    //==============================================================================
    /** The host's name for the track, kept for the editor even when it arrives before a window
        exists. [message thread] */
    void updateTrackProperties (const TrackProperties& properties) override;
    const juce::String& getHostTrackName() const noexcept { return hostTrackName; }

    /** True while nothing has decided the drum mode yet: MODE at its default, no restored state,
        never learned and not yet set from a track name. Only then may a track name choose it. */
    bool mayTakeModeFromTrackName() const noexcept;
    void markModeTakenFromTrackName() noexcept { modeTakenFromTrackName = true; }

private:
    static BusesProperties createBusesProperties();
    void createInstanceIdentityIfNeeded();
    void copyInstanceNameForAudioThread() noexcept;
    void reportLatency (int latency);
    void processEngineBlock (juce::AudioBuffer<float>& buffer, const hoopvane::ParameterSnapshot& snapshot);
    std::int64_t readPlayheadSamples() const noexcept;

    // The instance's life in the shared registry: the pending restore before preparation, the
    // registration (with same-source partner and session group) after it, parking on release
    // and removal on destruction.
    void restorePendingRegistration();
    void registerWithInstanceRegistry();
    void parkInInstanceRegistry();
    void removeFromInstanceRegistry();
    // Saved state (the format lives in state/)
    void applyRestoredState (const hoopvane::state::InstanceState& restored);
    void applyRestoredName (const juce::String& name, bool typedByUser);
    void applyRestoredLinks (const juce::String& partner, juce::int32 group);
    void applyRestoredLearning (const hoopvane::state::InstanceState& restored);
    hoopvane::state::InstanceState collectStateToSave();
    juce::int32 ensureSessionGroup();

    std::string_view idView() const noexcept { return { instanceId.toRawUTF8(), instanceId.getNumBytesAsUTF8() }; }

    //==============================================================================
    juce::AudioProcessorValueTreeState parameterState;
    /** Found once: the wrapper asks for it on every block, and a lookup by name costs a map search. */
    juce::AudioProcessorParameter* const bypassParameter;
    hoopvane::ParameterSnapshotReader parameterReader;
    hoopvane::DetectionEngine engine;

    juce::String instanceId;
    juce::int32 idHash = 0;
    juce::String instanceName { "HVN" };
    char instanceNameChars[64] {};
    juce::String sameSourcePartner;
    juce::int32 sessionGroupID = 0;
    /** The name was typed (by the user, or so a restore says); the registry knows it once registered. */
    bool userNamed = false;
    int lastListenChoice = 1;
    int rememberedHpfSlope = 2, rememberedLpfSlope = 2; // 12 dB/oct
    juce::String hostTrackName;
    bool stateRestored = false;
    bool modeTakenFromTrackName = false;

    // What the last restore handed to the engine, for saves made before the engine takes it and
    // for profiles still waiting for their source.
    std::optional<hoopvane::RestoredEngineData> handedRestore;
    std::vector<hoopvane::state::SavedProfile> restoredProfiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoopvaneAudioProcessor)
};
