#pragma once

#include "engine/detection/Fingerprint.h"
#include "engine/detection/LearnedStatistics.h"
#include "engine/profiles/BleedProfile.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace hoopvane::state
{
/** The version the plug-in writes; documents of version 1 carry no bleed profiles. */
inline constexpr int currentStateVersion = 2;
/** Restored bleed profiles beyond this many are skipped. */
inline constexpr int maximumSavedProfiles = 16;
/** Stored name lengths, in code points: instance and partner names as the registry keeps them,
    a profile's source name as the engine matches it. */
inline constexpr int instanceNameCodePoints = 28;
inline constexpr int profileNameCodePoints = 19;

namespace tag
{
    inline constexpr const char* param = "PARAM";
    inline constexpr const char* fingerprint = "Fingerprint";
    inline constexpr const char* learnedStatistics = "LearnedStatistics";
    inline constexpr const char* bleedProfiles = "BleedProfiles";
    inline constexpr const char* bleedProfile = "BP";
} // namespace tag

struct SavedFingerprint
{
    Fingerprint fingerprint;
    int mode = 2;
    bool snareBottom = false;
    /** Absent in documents written before the statistics were saved: restore the defaults. */
    std::optional<LearnedStatistics> statistics;
};

struct SavedProfile
{
    juce::String sourceName;
    int sourceMode = 2;
    BleedProfileData data;
};

struct ParameterValue
{
    juce::String id;
    float value = 0.0f;
};

/** Everything a saved state holds apart from its framing. Filled by the reader from a document
    (validated) or by the processor for a save. */
struct InstanceState
{
    int stateVersion = currentStateVersion;
    /** One per parameter, in host order, each finite, inside its range and snapped. */
    std::vector<ParameterValue> parameters;
    juce::String instanceName;
    bool userNamed = true;
    juce::String sameSourcePartner;
    juce::int32 sessionGroupID = 0;
    std::optional<SavedFingerprint> fingerprint;
    /** Absent when the document has no "BleedProfiles" element (or is of version 1). */
    std::optional<std::vector<SavedProfile>> profiles;
};
} // namespace hoopvane::state
