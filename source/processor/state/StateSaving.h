#pragma once

#include "InstanceState.h"
#include "engine/state/PublishedEngineData.h"
#include "engine/state/RestoredEngineData.h"
#include "link/SharedInstanceRegistry.h"

#include <optional>
#include <string_view>

namespace hoopvane::state
{
/** What the processor knows for a save, besides its parameters. */
struct SaveSources
{
    std::string_view instanceId; ///< empty until the first preparation
    juce::int32 idHash = 0;
    juce::String instanceName;
    /** The processor's own record of a typed name, for an instance the registry does not know. */
    bool userNamed = false;
    /** The partner a restore brought, kept until the user releases that pair. */
    juce::String storedPartner;
    const PublishedEngineData* published = nullptr;
    /** A restore the engine has not taken yet: it is what the next block will hold. */
    const RestoredEngineData* waitingRestore = nullptr;
    /** Profiles a restore handed over; those not yet matched to a source are saved unchanged. */
    const std::vector<SavedProfile>* restoredProfiles = nullptr;
};

struct SaveDecision
{
    InstanceState state;
    /** The user unlocked or erased the pair with the stored partner: the processor forgets it. */
    bool storedPartnerReleased = false;
};

/** Everything but the parameters and the session group, with names resolved through the
    registry under its lock. [message thread] */
SaveDecision collectSavedState (const SaveSources& sources, SharedInstanceRegistry& registry);
} // namespace hoopvane::state
