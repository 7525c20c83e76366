#include "EditorTestSupport.h"
#include "link/InstanceHash.h"
#include "processor/ParameterIds.h"

namespace paramId = hoopvane::paramId;

/** This instance a snare, among a kick, two other snares and a tom of the same process. */
class ManagerTest : public EditorTest
{
protected:
    ManagerTest()
    {
        set (paramId::mode, 1.0f);
        processor.prepareToPlay (48000.0, 256);
        for (const auto& [id, mode] : { std::pair { "k1", 0 }, { "s1", 1 }, { "s2", 1 }, { "t1", 2 } })
            registry.registerInstance (id, "X", mode, 0);
        editor = openEditor();
        editor->setManagerOpen (true);
    }

    std::vector<std::string> rowIds()
    {
        std::vector<std::string> ids;
        for (const auto& row : editor->getManager().getRows())
            ids.emplace_back (row.entry.id);
        return ids;
    }

    hoopvane::InstanceManager::Geometry geo() { return editor->getManager().geometry(); }
    static std::int32_t hashOf (const char* id) { return hoopvane::hashInstanceId (id); }

    hoopvane::SharedInstanceRegistry& registry = hoopvane::SharedInstanceRegistry::get();
    std::unique_ptr<HoopvaneEditor> editor;
};

TEST_F (ManagerTest, ListsTheOtherInstancesByModeAndSizesItsPanel)
{
    EXPECT_EQ (rowIds(), (std::vector<std::string> { "k1", "s1", "s2", "t1" }));
    EXPECT_EQ (geo().height(), 4 * 26 + 160);
    EXPECT_FALSE (editor->getManager().isOrderArranged());
}

// Pairing: a same-mode row locks, then unlocks for good (the pair is kept, never erased);
// another mode's row ignores the click.
TEST_F (ManagerTest, PairingCyclesOnlyWithinTheOwnMode)
{
    click (*editor, geo().pairButton().getCentre());
    ASSERT_TRUE (editor->getManager().isPairing());
    const auto own = processor.getIdHash();

    click (*editor, geo().statusPill (1).getCentre()); // s1
    EXPECT_TRUE (registry.isPairLocked (own, hashOf ("s1")));
    EXPECT_TRUE (editor->getManager().getRows()[1].paired);

    click (*editor, geo().statusPill (1).getCentre());
    const auto pair = registry.findPair (own, hashOf ("s1"));
    ASSERT_TRUE (pair.has_value()) << "unpairing never erases";
    EXPECT_FALSE (pair->locked);
    EXPECT_TRUE (pair->userUnlocked);

    click (*editor, geo().statusPill (0).getCentre()); // the kick
    EXPECT_FALSE (registry.findPair (own, hashOf ("k1")).has_value());
}

TEST_F (ManagerTest, StatusSwitchesAnInstanceOffAndOn)
{
    const auto ownId = processor.getInstanceId().toStdString();
    click (*editor, geo().statusPill (3).getCentre());
    EXPECT_FALSE (registry.isPeerUsed (ownId, "t1"));
    EXPECT_FALSE (editor->getManager().getRows()[3].used);
    click (*editor, geo().statusPill (3).getCentre());
    EXPECT_TRUE (registry.isPeerUsed (ownId, "t1"));
}

// A row moves only within its drum mode; a downward drop lands where the marker shows.
TEST_F (ManagerTest, ReorderDragStaysWithinTheDrumMode)
{
    const auto rowCentre = [this] (int k)
    { return juce::Point<int> (geo().x0 + 30, geo().rowY (k) + 13); };
    const auto drag = [this] (juce::Point<int> from, juce::Point<int> to)
    {
        editor->mouseDown (eventAt (*editor, from, from));
        editor->mouseDrag (eventAt (*editor, to, from));
        editor->mouseUp (eventAt (*editor, to, from));
        editor->timerCallback();
    };

    drag (rowCentre (1), rowCentre (1).translated (0, 4)); // under the 6-pixel threshold
    EXPECT_EQ (rowIds(), (std::vector<std::string> { "k1", "s1", "s2", "t1" }));
    EXPECT_FALSE (editor->getManager().isOrderArranged());

    drag (rowCentre (2), rowCentre (0)); // a snare onto the kick: first snare place
    EXPECT_EQ (rowIds(), (std::vector<std::string> { "k1", "s2", "s1", "t1" }));
    EXPECT_TRUE (editor->getManager().isOrderArranged());

    // Dropped on the marker above the tom row: just below s1.
    drag (rowCentre (1), { geo().x0 + 30, geo().rowY (3) + 2 });
    EXPECT_EQ (rowIds(), (std::vector<std::string> { "k1", "s1", "s2", "t1" }));

    click (*editor, geo().resetOrderButton().getCentre());
    EXPECT_FALSE (registry.isManualOrderSet());
}

// Renaming another instance makes its name the user's: the automatic naming leaves it alone.
TEST_F (ManagerTest, RenamingAnotherInstanceSurvivesTheNaming)
{
    click (*editor, geo().rowName (2).getCentre()); // s2
    auto& field = editor->getNameEditor();
    ASSERT_EQ (field.getRenameTargetId(), "s2");
    field.getCurrentTextEditor()->setText ("Snare Side", false);

    editor->timerCallback();
    click (*editor, editor->getLayout().hpfIcon.getCentre()); // outside: closes and keeps the name
    EXPECT_FALSE (editor->isManagerOpen());

    editor->autoNameInstances (1);
    EXPECT_FALSE (registry.isAutoNamed ("s2"));
    EXPECT_EQ (std::string (registry.tryFindEntry ("s2")->name), "Snare Side");
    // This instance's hex id sorts first: it is snare 1, s1 snare 2, and s2 still counts as snare 3.
    EXPECT_EQ (processor.getInstanceName(), "SNARE 1 TOP");
    EXPECT_EQ (std::string (registry.tryFindEntry ("s1")->name), "SNARE 2 TOP");
}

TEST_F (ManagerTest, TheCloseMarkDiscardsATypedName)
{
    click (*editor, geo().rowName (1).getCentre());
    editor->getNameEditor().getCurrentTextEditor()->setText ("Never", false);
    click (*editor, { geo().right() - 15, geo().top() + 15 });
    EXPECT_FALSE (editor->isManagerOpen());
    EXPECT_TRUE (registry.isAutoNamed ("s1"));
}
