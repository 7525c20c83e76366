#include "StateTestSupport.h"

#include "processor/state/StateSaving.h"

using statetest::StateTest;
namespace st = hoopvane::state;

namespace
{
hoopvane::PublishedProfile profile (std::int32_t hash, const char* rememberedName, int updates)
{
    hoopvane::PublishedProfile p;
    p.sourceHash = hash;
    hoopvane::copyName (p.sourceName, rememberedName);
    p.data.updateCount = updates;
    p.data.sourceMode = 1;
    return p;
}

juce::StringArray namesOf (const std::vector<st::SavedProfile>& profiles)
{
    juce::StringArray names;
    for (const auto& p : profiles)
        names.add (p.sourceName);
    return names;
}
} // namespace

// Which profiles a save writes: a learned one under its source's current name, an installed one
// under the name it had while its source is absent, none with fewer than five updates, and the
// restored ones still waiting, unchanged, unless a profile of that source is already written.
TEST_F (StateTest, SaveWritesProfilesByNameEvenWhileTheirSourceIsAbsent)
{
    auto& registry = hoopvane::SharedInstanceRegistry::get();
    registry.registerInstance ("0123456789abcdef0123456789abcdef", "Snare Top", 1, 0);
    const auto presentHash = registry.snapshotEntries (0).front().idHash;

    hoopvane::PublishedEngineData published;
    published.profiles[0] = profile (presentHash, "Old Name", 20);
    published.profiles[1] = profile (1234, "Floor Tom", 30); // installed; its source left
    published.profiles[2] = profile (5678, "Rack Tom", 4); // too little learned
    published.profiles[3] = profile (9999, "", 25); // a source never seen by name
    published.numProfiles = 4;

    std::vector<st::SavedProfile> restored { { "Floor Tom", 2, {} }, { "Kick In", 0, {} } };
    restored[1].data.updateCount = 2; // waiting profiles are written back as they came

    st::SaveSources sources;
    sources.instanceName = "HVN";
    sources.published = &published;
    sources.restoredProfiles = &restored;
    const auto decision = st::collectSavedState (sources, registry);

    ASSERT_TRUE (decision.state.profiles.has_value());
    EXPECT_EQ (namesOf (*decision.state.profiles).joinIntoString (","), "Snare Top,Floor Tom,Kick In");
    EXPECT_EQ (decision.state.profiles->back().data.updateCount, 2);
}
