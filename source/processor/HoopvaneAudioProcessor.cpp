/*
 * Hosts the engine as a JUCE plugin and keeps its instance in the process-wide registry in step
 * with the host's lifecycle. prepareToPlay reads the mode, restores a parked registration, creates
 * the id on first use, prepares the engine and registers; releaseResources parks the instance and
 * the destructor unregisters it. processBlock hands the main and side-chain channels and the
 * playhead position to the engine, or only its dry delay when fully bypassed. A restored project
 * blocks taking the mode from the track name.
 */
#include "HoopvaneAudioProcessor.h"

#include "InstanceIdentity.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"
#include "editor/HoopvaneEditor.h"
#include "link/InstanceHash.h"
#include "link/SharedInstanceRegistry.h"
#include "state/ParameterSanitiser.h"
#include "state/StateBinary.h"
#include "state/StateDocumentReader.h"
#include "state/StateDocumentWriter.h"
#include "state/StateSaving.h"

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

HoopvaneAudioProcessor::HoopvaneAudioProcessor()
    : AudioProcessor (createBusesProperties()),
      parameterState (*this, nullptr, hoopvane::parameterStateType, hoopvane::createParameterLayout()),
      bypassParameter (parameterState.getParameter (hoopvane::paramId::bypass)),
      parameterReader (parameterState)
{
    // Fills the fixed character copy of the name at once, so it is set before the first
    // prepareToPlay.
    copyInstanceNameForAudioThread();
}

HoopvaneAudioProcessor::~HoopvaneAudioProcessor()
{
    // Unregistering, unlike parking, drops the entry; an instance that never got an id skips it.
    removeFromInstanceRegistry();
}

juce::AudioProcessor::BusesProperties HoopvaneAudioProcessor::createBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::mono(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::mono(), false)
        .withOutput ("Output", juce::AudioChannelSet::mono(), true);
}

//==============================================================================
void HoopvaneAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // The mode parameter's raw value is an index; the engine gets it before prepare, and
    // registration reads it back through getPreparedMode.
    const auto modeIndex = (int) parameterState.getRawParameterValue (hoopvane::paramId::mode)->load();
    engine.setPreparedMode (hoopvane::drumModeFromIndex (modeIndex));

    // The order matters: a parked entry is brought back before registerInstance, the id and its
    // hash exist before the engine is prepared with idHash, and the name copy is refreshed before
    // registering.
    restorePendingRegistration();
    createInstanceIdentityIfNeeded();
    engine.setInstanceId (idView());
    const int latency = engine.prepare (sampleRate, maximumBlockSize, idHash);
    copyInstanceNameForAudioThread();
    registerWithInstanceRegistry();
    reportLatency (latency);
}

void HoopvaneAudioProcessor::releaseResources()
{
    // Parked rather than removed: the entry stays listed and its data waits for restorePending in
    // the next prepareToPlay.
    parkInInstanceRegistry();
    engine.reset();
}

void HoopvaneAudioProcessor::createInstanceIdentityIfNeeded()
{
    // An existing id is kept, so preparing again never changes the identity or its hash.
    if (instanceId.isNotEmpty())
        return;

    instanceId = hoopvane::makeInstanceId();
    idHash = hoopvane::hashInstanceId (idView());
}

void HoopvaneAudioProcessor::restorePendingRegistration()
{
    hoopvane::SharedInstanceRegistry::get().restorePending (idView());
}

void HoopvaneAudioProcessor::registerWithInstanceRegistry()
{
    auto& registry = hoopvane::SharedInstanceRegistry::get();
    const auto snarePosition = (int) parameterState.getRawParameterValue (hoopvane::paramId::snarePos)->load();
    // registerInstance updates an existing entry's name only while it is auto-named, so a user
    // name is pushed separately afterwards.
    registry.registerInstance (idView(), instanceName.toStdString(), hoopvane::toIndex (engine.getPreparedMode()), snarePosition);

    // A name typed before the registration (or restored as typed) stays the user's.
    if (userNamed)
        registry.setUserName (idView(), instanceName.toStdString());
    // The claimed same-source partner and a nonzero session group are handed over again on every
    // registration; a group of 0 counts as none.
    if (sameSourcePartner.isNotEmpty())
        registry.setSameSourcePartner (idHash, sameSourcePartner.toStdString());
    if (sessionGroupID != 0)
        registry.setSessionGroup (idHash, sessionGroupID);
}

void HoopvaneAudioProcessor::parkInInstanceRegistry()
{
    if (instanceId.isNotEmpty())
        hoopvane::SharedInstanceRegistry::get().parkInstance (idView());
}

void HoopvaneAudioProcessor::removeFromInstanceRegistry()
{
    if (instanceId.isNotEmpty())
        hoopvane::SharedInstanceRegistry::get().unregisterInstance (idView());
}

void HoopvaneAudioProcessor::setInstanceName (const juce::String& name, bool chosenByUser)
{
    // Only a user's choice reaches the registry and sets userNamed; a generated name changes the
    // local field alone, and the audio-thread copy is not refreshed here.
    if (chosenByUser)
        renameByUser (name);
    else
        instanceName = name;
}

void HoopvaneAudioProcessor::updateTrackProperties (const TrackProperties& properties)
{
    hostTrackName = properties.name;
    // Asked only when an editor is open and it is this plugin's editor.
    if (auto* editor = dynamic_cast<HoopvaneEditor*> (getActiveEditor()))
        editor->takeModeFromTrackName();
}

bool HoopvaneAudioProcessor::mayTakeModeFromTrackName() const noexcept
{
    const auto* mode = parameterState.getParameter (hoopvane::paramId::mode);
    const auto& exports = engine.getExports();
    const bool everLearned = exports.learned.load() || exports.learning.load() || exports.fingerprintComplete.load();
    // True only before any restored state, before a mode was once taken from a track name, while
    // the engine has never learned, learned or completed a fingerprint, and while mode still sits
    // at its default; any setStateInformation whose blob parsed makes it false.
    return ! stateRestored && ! modeTakenFromTrackName && ! everLearned && mode != nullptr
           && mode->getValue() == mode->getDefaultValue();
}

void HoopvaneAudioProcessor::copyInstanceNameForAudioThread() noexcept
{
    // copyToUTF8 writes at most the buffer's size including the terminator, so a long name is cut
    // to fit.
    instanceName.copyToUTF8 (instanceNameChars, sizeof (instanceNameChars));
}

void HoopvaneAudioProcessor::reportLatency (int latency)
{
    if (getLatencySamples() != latency)
        setLatencySamples (latency);
}

bool HoopvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainIn = layouts.getMainInputChannelSet();
    const auto mainOut = layouts.getMainOutputChannelSet();

    // The main input must be enabled, match the output and be mono or stereo, so stereo in with
    // mono out is rejected; a present side chain may be disabled, mono or stereo.
    if (mainIn.isDisabled() || mainIn != mainOut || ! isMonoOrStereo (mainIn))
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto sideChain = layouts.getChannelSet (true, 1);
        if (! sideChain.isDisabled() && ! isMonoOrStereo (sideChain))
            return false;
    }

    return true;
}

//==============================================================================
void HoopvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Only when the bypass parameter is on and the engine reports itself fully bypassed is the
    // engine skipped for its dry delay; the channel count is clamped to what the buffer holds.
    if (parameterReader.isBypassOn() && engine.isFullyBypassed())
    {
        engine.processDryDelay (buffer.getArrayOfWritePointers(),
                                std::min (getMainBusNumInputChannels(), buffer.getNumChannels()),
                                buffer.getNumSamples());
        return;
    }

    processEngineBlock (buffer, parameterReader.read());
}

void HoopvaneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    engine.processDryDelay (buffer.getArrayOfWritePointers(),
                            std::min (getMainBusNumInputChannels(), buffer.getNumChannels()),
                            buffer.getNumSamples());
}

juce::AudioProcessorParameter* HoopvaneAudioProcessor::getBypassParameter() const
{
    return bypassParameter;
}

void HoopvaneAudioProcessor::processEngineBlock (juce::AudioBuffer<float>& buffer, const hoopvane::ParameterSnapshot& snapshot)
{
    engine.setParameters (snapshot);

    auto* const* channels = buffer.getArrayOfWritePointers();
    const int available = buffer.getNumChannels();
    const int numMain = std::min (getMainBusNumInputChannels(), available);

    const float* const* sideChain = nullptr;
    int numSideChain = 0;
    if (getBusCount (true) >= 2)
    {
        // Side-chain channels follow the main ones in the buffer and are clamped to what is left:
        // with 3 channels, stereo main and a stereo side chain, one side channel at index 2 is
        // passed. An empty or disabled bus leaves sideChain null and the count 0.
        numSideChain = std::min (getChannelCountOfBus (true, 1), available - numMain);
        if (numSideChain > 0)
            sideChain = channels + numMain;
        else
            numSideChain = 0;
    }

    engine.process (channels, numMain, sideChain, numSideChain, buffer.getNumSamples(), readPlayheadSamples());
}

std::int64_t HoopvaneAudioProcessor::readPlayheadSamples() const noexcept
{
    // A stopped transport's position says nothing about when a hit happened.
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition(); position.hasValue() && position->getIsPlaying())
            if (const auto samples = position->getTimeInSamples())
                return *samples;

    // -1 means no usable position: no playhead, no position, a stopped transport or no sample
    // time.
    return -1;
}

//==============================================================================
juce::AudioProcessorEditor* HoopvaneAudioProcessor::createEditor()
{
    return new HoopvaneEditor (*this);
}

void HoopvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const auto saved = collectStateToSave();
    // When writing the document yields nothing, destination is left untouched.
    if (const auto document = hoopvane::state::writeStateDocument (parameterState.copyState(), saved))
        hoopvane::state::writeStateBlob (*document, destination);
}

void HoopvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A project file may come from anyone: nothing of it is used before it has been checked.
    const auto document = hoopvane::state::parseStateBlob (data, sizeInBytes);
    // An unparsable blob changes nothing, not even stateRestored.
    if (document == nullptr)
        return;

    // Whatever the host restores, a saved project's mode is never replaced by a track name.
    stateRestored = true;
    // stateRestored is already set here, so even a document that readStateDocument rejects blocks
    // taking the mode from the track name.
    if (const auto restored = hoopvane::state::readStateDocument (*document, *this))
        applyRestoredState (*restored);
}

void HoopvaneAudioProcessor::renameByUser (const juce::String& name)
{
    instanceName = name;
    userNamed = true;
    // Without an id yet, userNamed alone carries the choice until registerWithInstanceRegistry
    // pushes the name.
    if (instanceId.isNotEmpty())
        hoopvane::SharedInstanceRegistry::get().setUserName (idView(), name.toStdString());
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HoopvaneAudioProcessor();
}
