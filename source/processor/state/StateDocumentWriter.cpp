/*
 * Builds the saved XML from the parameter value tree and an InstanceState. The tree is first
 * stripped to its PARAM children, then the instance attributes are set and the fingerprint and
 * profile elements are appended. Numbers go through exactNumberText and blocks through
 * StateBlocks, the same helpers the reader uses to read them back.
 */
#include "StateDocumentWriter.h"

#include "NumberText.h"
#include "StateBlocks.h"
#include "engine/state/LearnedStatisticsFields.h"

namespace hoopvane::state
{
namespace
{
    void keepOnlyParameters (juce::XmlElement& root)
    {
        root.removeAllAttributes();
        for (auto* child = root.getFirstChildElement(); child != nullptr;)
        {
            // The next sibling is taken before removal, because removeChildElement with `true`
            // deletes the child.
            auto* next = child->getNextElement();
            if (! child->hasTagName (tag::param))
                root.removeChildElement (child, true);
            child = next;
        }
    }

    void addStatistics (juce::XmlElement& parent, const LearnedStatistics& statistics)
    {
        auto* element = parent.createNewChildElement (tag::learnedStatistics);
        forEachLearnedStatistic (statistics, [element] (const char* name, const auto& value, double, double)
                                 { element->setAttribute (name, exactNumberText ((double) value)); });
    }

    void addFingerprint (juce::XmlElement& root, const SavedFingerprint& saved)
    {
        auto* element = root.createNewChildElement (tag::fingerprint);
        element->setAttribute ("mode", saved.mode);
        // Written as 1 or 0, which getBoolAttribute reads back as true or false.
        element->setAttribute ("isSnareBottom", saved.snareBottom ? 1 : 0);
        element->setAttribute ("data", encodeFingerprint (saved.fingerprint));
        if (saved.statistics.has_value())
            addStatistics (*element, *saved.statistics);
    }

    void addProfiles (juce::XmlElement& root, const std::vector<SavedProfile>& profiles)
    {
        // The element is written even with no profiles. A later restore then reads an empty list,
        // which clears pending profiles.
        auto* element = root.createNewChildElement (tag::bleedProfiles);
        for (const auto& p : profiles)
        {
            auto* bp = element->createNewChildElement (tag::bleedProfile);
            bp->setAttribute ("name", p.sourceName);
            bp->setAttribute ("mode", p.sourceMode);
            bp->setAttribute ("data", encodeProfile (p.data));
        }
    }
} // namespace

std::unique_ptr<juce::XmlElement> writeStateDocument (const juce::ValueTree& parameterTree, const InstanceState& state)
{
    auto root = parameterTree.createXml();
    // A tree that gives no XML produces no document.
    if (root == nullptr)
        return nullptr;

    keepOnlyParameters (*root);
    root->setAttribute ("stateVersion", currentStateVersion);
    root->setAttribute ("instanceName", state.instanceName);
    root->setAttribute ("instanceUserNamed", state.userNamed ? 1 : 0);
    // Omitted when empty. The reader gets an empty string for the missing attribute either way.
    if (state.sameSourcePartner.isNotEmpty())
        root->setAttribute ("sameSourcePartner", state.sameSourcePartner);
    root->setAttribute ("sessionGroupID", (int) state.sessionGroupID);

    if (state.fingerprint.has_value())
        addFingerprint (*root, *state.fingerprint);
    addProfiles (*root, state.profiles.value_or (std::vector<SavedProfile> {}));
    return root;
}
} // namespace hoopvane::state
