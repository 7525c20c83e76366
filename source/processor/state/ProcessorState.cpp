// The processor's side of saving and restoring: what a restore changes in the processor, the
// registry and the engine, and what a save gathers. The format itself lives beside this file.
#include "processor/HoopvaneAudioProcessor.h"

#include "ParameterSanitiser.h"
#include "StateSaving.h"
#include "link/SharedInstanceRegistry.h"

// Applies a restored InstanceState in four steps. Each later step only touches processor members,
// the shared registry and the engine.
void HoopvaneAudioProcessor::applyRestoredState (const hoopvane::state::InstanceState& restored)
{
    // Parameters first: the engine takes a restored fingerprint only once its block sees the
    // restored "MODE".
    hoopvane::state::applyParameterValues (parameterState, restored.parameters);
    applyRestoredName (restored.instanceName, restored.userNamed);
    applyRestoredLinks (restored.sameSourcePartner, restored.sessionGroupID);
    applyRestoredLearning (restored);
}

void HoopvaneAudioProcessor::applyRestoredName (const juce::String& name, bool typedByUser)
{
    // An empty saved name keeps both the current name and the userNamed flag.
    if (name.isEmpty())
        return;

    instanceName = name;
    userNamed = typedByUser;
    if (instanceId.isEmpty())
        return; // the registration in prepareToPlay brings the name along

    auto& registry = hoopvane::SharedInstanceRegistry::get();
    // Re-registering pushes the restored name into the registry, using the engine's prepared mode.
    registry.registerInstance (idView(), name.toStdString(), hoopvane::toIndex (engine.getPreparedMode()), 0);
    if (typedByUser)
        registry.setUserName (idView(), name.toStdString());
}

void HoopvaneAudioProcessor::applyRestoredLinks (const juce::String& partner, juce::int32 group)
{
    auto& registry = hoopvane::SharedInstanceRegistry::get();
    // An empty partner or a zero group keeps the current value. With idHash still 0 the value is
    // stored on the processor only.
    if (partner.isNotEmpty())
    {
        sameSourcePartner = partner;
        if (idHash != 0)
            registry.setSameSourcePartner (idHash, partner.toStdString());
    }

    if (group != 0)
    {
        sessionGroupID = group;
        if (idHash != 0)
            registry.setSessionGroup (idHash, group);
    }
}

void HoopvaneAudioProcessor::applyRestoredLearning (const hoopvane::state::InstanceState& restored)
{
    if (restored.fingerprint.has_value())
    {
        const auto& saved = *restored.fingerprint;
        hoopvane::RestoredEngineData data;
        data.fingerprint = saved.fingerprint;
        data.snareBottom = saved.snareBottom;
        data.mode = hoopvane::drumModeFromIndex (saved.mode);
        data.statistics = saved.statistics.value_or (hoopvane::LearnedStatistics {});
        // The copy is kept so that a save made while the engine still waits on this restore writes
        // it back instead of the engine's older published data.
        handedRestore = data;
        engine.requestRestore (data);
    }

    // Without a profiles element the engine's pending profiles stay as they are. A present but
    // empty list clears them.
    if (! restored.profiles.has_value())
        return;

    auto& profiles = engine.getBleedProfiles();
    profiles.clearPendingSavedProfiles();
    // Kept on the processor so that collectStateToSave can write these profiles again until the
    // engine's own published profiles cover the same sources.
    restoredProfiles = *restored.profiles;
    for (const auto& p : restoredProfiles)
        profiles.addPendingSavedProfile ({ p.sourceName.toRawUTF8(), p.sourceName.getNumBytesAsUTF8() }, p.data);
}

hoopvane::state::InstanceState HoopvaneAudioProcessor::collectStateToSave()
{
    hoopvane::PublishedEngineData published;
    engine.readPublishedData (published);

    hoopvane::state::SaveSources sources;
    sources.instanceId = idView();
    sources.idHash = idHash;
    sources.instanceName = instanceName;
    sources.userNamed = userNamed;
    sources.storedPartner = sameSourcePartner;
    // The pointers refer to locals and members that outlive the collectSavedState call below,
    // which is the only place they are used.
    sources.published = &published;
    // The handed restore counts only while the engine still reports it as waiting. Once consumed,
    // the published data takes over.
    sources.waitingRestore = engine.isRestoreWaiting() && handedRestore.has_value() ? &*handedRestore : nullptr;
    sources.restoredProfiles = &restoredProfiles;

    auto decision = hoopvane::state::collectSavedState (sources, hoopvane::SharedInstanceRegistry::get());
    // Clearing the member stops later saves and restores from bringing back a pair the user
    // released.
    if (decision.storedPartnerReleased)
        sameSourcePartner.clear();

    decision.state.sessionGroupID = ensureSessionGroup();
    return std::move (decision.state);
}

juce::int32 HoopvaneAudioProcessor::ensureSessionGroup()
{
    // The group is fetched from the registry only while it is 0. If the registry also returns 0,
    // the next call asks again.
    if (sessionGroupID == 0)
        sessionGroupID = hoopvane::SharedInstanceRegistry::get().ensureSessionGroup (idHash);
    return sessionGroupID;
}
