/*
 * Validates a parsed state document into an InstanceState whose every field is already in range.
 * Parameters are read first, because the fingerprint takes its mode from the sanitised MODE
 * parameter and not from the fingerprint element. The fingerprint and the profiles come from the
 * fixed-size blocks in StateBlocks, and their names are cut to their stored lengths. Profiles are
 * read only for a stateVersion above 1.
 */
#include "StateDocumentReader.h"

#include "NumberText.h"
#include "ParameterSanitiser.h"
#include "StateBlocks.h"
#include "engine/state/LearnedStatisticsFields.h"
#include "link/EntrySnapshot.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

#include <algorithm>

namespace hoopvane::state
{
namespace
{
    constexpr int lastDrumMode = 2;

    juce::String cutName (const juce::String& name, int codePoints)
    {
        // The cut works on the UTF-8 bytes by code points, so a multi-byte character is never
        // split in the middle.
        const auto cut = cutToCodePoints ({ name.toRawUTF8(), name.getNumBytesAsUTF8() }, codePoints);
        return juce::String::fromUTF8 (cut.data(), (int) cut.size());
    }

    int modeOf (const std::vector<ParameterValue>& parameters)
    {
        for (const auto& p : parameters)
            if (p.id == paramId::mode)
                return std::clamp ((int) p.value, 0, lastDrumMode);
        return lastDrumMode;
    }

    /** Each saved statistic when all are finite numbers (clamped into their ranges), defaults for
        absent ones; nullopt when one is unreadable, which rejects the element. */
    std::optional<LearnedStatistics> readStatistics (const juce::XmlElement& element)
    {
        LearnedStatistics statistics;
        bool readable = true;
        forEachLearnedStatistic (statistics, [&] (const char* name, auto& value, double low, double high)
                                 {
                                     // An absent attribute keeps the LearnedStatistics default.
                                     if (! element.hasAttribute (name))
                                         return;
                                     if (const auto v = parseFiniteNumber (element.getStringAttribute (name)))
                                         value = (std::remove_reference_t<decltype (value)>) std::clamp (*v, low, high);
                                     else
                                         readable = false; });
        return readable ? std::optional<LearnedStatistics> (statistics) : std::nullopt;
    }

    std::optional<SavedFingerprint> readFingerprint (const juce::XmlElement& root, int mode)
    {
        const auto* element = root.getChildByName (tag::fingerprint);
        if (element == nullptr)
            return std::nullopt;

        const auto fingerprint = decodeFingerprint (element->getStringAttribute ("data"));
        if (! fingerprint.has_value())
            return std::nullopt;

        SavedFingerprint saved;
        saved.fingerprint = *fingerprint;
        // The element's own "mode" attribute, which the writer also stores, is not read.
        saved.mode = mode;
        saved.snareBottom = element->getBoolAttribute ("isSnareBottom");
        if (const auto* statistics = element->getChildByName (tag::learnedStatistics))
            saved.statistics = readStatistics (*statistics);
        return saved;
    }

    std::optional<std::vector<SavedProfile>> readProfiles (const juce::XmlElement& root)
    {
        const auto* element = root.getChildByName (tag::bleedProfiles);
        if (element == nullptr)
            return std::nullopt;

        std::vector<SavedProfile> profiles;
        // Only kept profiles count toward the limit. Children that are skipped do not use up a
        // slot, and any child tag is accepted.
        for (auto* child = element->getFirstChildElement(); child != nullptr && (int) profiles.size() < maximumSavedProfiles; child = child->getNextElement())
        {
            const auto name = cutName (child->getStringAttribute ("name"), profileNameCodePoints);
            if (name.isEmpty())
                continue;
            auto data = decodeProfile (child->getStringAttribute ("data"));
            if (! data.has_value())
                continue;

            // The attribute takes precedence over the block's mode. When it is absent, the last
            // mode is used.
            data->sourceMode = std::clamp (child->getIntAttribute ("mode", lastDrumMode), 0, lastDrumMode);
            profiles.push_back ({ name, data->sourceMode, *data });
        }
        // A present element with no usable child gives an empty list, not nullopt, which clears
        // the engine's pending profiles on restore.
        return profiles;
    }
} // namespace

std::optional<InstanceState> readStateDocument (const juce::XmlElement& root, juce::AudioProcessor& processor)
{
    if (! root.hasTagName (parameterStateType))
        return std::nullopt;

    InstanceState state;
    state.stateVersion = root.getIntAttribute ("stateVersion", 0);
    state.parameters = readParameterValues (root, processor);
    state.instanceName = cutName (root.getStringAttribute ("instanceName"), instanceNameCodePoints);
    state.userNamed = root.getBoolAttribute ("instanceUserNamed");
    state.sameSourcePartner = cutName (root.getStringAttribute ("sameSourcePartner"), instanceNameCodePoints);
    // A negative group is treated as 0, meaning none.
    state.sessionGroupID = std::max (0, root.getIntAttribute ("sessionGroupID"));
    state.fingerprint = readFingerprint (root, modeOf (state.parameters));
    // Older documents leave profiles unset, so restoring them keeps the engine's pending profiles.
    if (state.stateVersion > 1)
        state.profiles = readProfiles (root);
    return state;
}
} // namespace hoopvane::state
