/*
 * Tests the inline rename field, and the editor's rename path into the processor and the shared
 * instance registry. The table test drives a bare NameEditor through beginRename, typed text and a
 * Return or Escape key. It then checks that the field hides, forgets its target and fires onRename
 * at most once. The fixture tests go through a whole editor: a rename before prepareToPlay changes
 * only the processor's name, the first preparation registers that name as the user's own, and a
 * later rename keeps the registry entry's snare position.
 */
#include "EditorTestSupport.h"
#include "editor/NameEditor.h"
#include "processor/ParameterIds.h"

namespace
{
/** Gives the tests the key handlers JUCE's text editor calls. */
struct KeyableNameEditor : hoopvane::NameEditor
{
    using juce::Label::textEditorEscapeKeyPressed;
    using juce::Label::textEditorReturnKeyPressed;
};

// One recorded onRename call: the id given to beginRename and the text the field accepted.
struct Rename
{
    juce::String target, name;
};
} // namespace

TEST (NameEditor, RenamesOnlyToANewNonEmptyTextAndNeverOnEscape)
{
    const struct
    {
        const char* typed;
        bool escape;
        const char* renamedTo; // nullptr: no rename
    } cases[] = {
        { "SNARE TOP", false, "SNARE TOP" },
        { "", false, nullptr },
        { "KICK", false, nullptr }, // the text it opened with
        { "SNARE TOP", true, nullptr },
        { "A NAME FAR LONGER THAN TWENTY-EIGHT", false, "A NAME FAR LONGER THAN TWENT" },
    };

    // Each row gets a fresh field and a fresh array, so no hidden state or earlier rename carries
    // into the next row.
    for (const auto& c : cases)
    {
        KeyableNameEditor field;
        juce::Array<Rename> renames;
        // The callback appends to a local array, so renames.size() counts how often the field
        // fired during this row.
        field.onRename = [&renames] (const juce::String& target, const juce::String& name)
        { renames.add ({ target, name }); };

        // The target id and the opening text KICK are what the commit is judged against: typing
        // KICK again counts as no change and fires nothing.
        field.beginRename ("other-id", "KICK", { 10, 10, 120, 18 });
        auto* textEditor = field.getCurrentTextEditor();
        // The later steps dereference the text editor, so the test stops here if beginRename did
        // not open one.
        ASSERT_NE (textEditor, nullptr);
        EXPECT_TRUE (field.isVisible());
        // The field holds at most 28 characters; typing past that is refused, pasting is cut.
        textEditor->setText (c.typed, false);
        // Escape discards even a changed name; Return commits it, unless the text is empty or
        // unchanged.
        if (c.escape)
            field.textEditorEscapeKeyPressed (*textEditor);
        else
            field.textEditorReturnKeyPressed (*textEditor);

        EXPECT_FALSE (field.isVisible()) << c.typed;
        // After either key the target id is empty, so a later commit cannot rename the previous
        // target.
        EXPECT_EQ (field.getRenameTargetId(), juce::String()) << c.typed;
        if (c.renamedTo == nullptr)
        {
            EXPECT_TRUE (renames.isEmpty()) << c.typed;
            continue;
        }
        // Exactly one call: a single commit must not fire twice.
        ASSERT_EQ (renames.size(), 1) << c.typed;
        EXPECT_EQ (renames[0].target, "other-id");
        EXPECT_EQ (renames[0].name, juce::String (c.renamedTo));
    }
}

TEST_F (EditorTest, RenamingThisInstanceBeforePreparationTouchesNoRegistryEntry)
{
    auto editor = openEditor();
    // An empty target id means this instance itself rather than another registered one.
    editor->beginRename ({}, processor.getInstanceName(), { 16, 92, 120, 18 });
    editor->getNameEditor().getCurrentTextEditor()->setText ("Snare Top", false);
    // Label::hideEditor with false keeps the typed text, so it commits the name the way Return
    // does in the table test.
    editor->getNameEditor().hideEditor (false);

    EXPECT_EQ (processor.getInstanceName(), "Snare Top");
    // The rename alone creates no registry entry; registration waits for preparation.
    EXPECT_TRUE (hoopvane::SharedInstanceRegistry::get().snapshotEntries (0).empty());

    // The first preparation registers the name as the user's own.
    processor.prepareToPlay (48000.0, 256);
    const auto entries = hoopvane::SharedInstanceRegistry::get().snapshotEntries (0);
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_STREQ (entries[0].name, "Snare Top");
    // autoNamed false marks the name as chosen by the user rather than taken from the drum mode.
    EXPECT_FALSE (entries[0].autoNamed);
    processor.releaseResources();
}

TEST_F (EditorTest, RenamingARegisteredInstanceKeepsItsSnarePosition)
{
    // Mode 1 is snare in the numbering TrackNameTests spells out, and snarePos 1 should come back
    // as the registry entry's snarePosition.
    set (hoopvane::paramId::mode, 1.0f);
    set (hoopvane::paramId::snarePos, 1.0f);
    processor.prepareToPlay (48000.0, 256);
    auto editor = openEditor();
    auto& registry = hoopvane::SharedInstanceRegistry::get();
    ASSERT_EQ (registry.snapshotEntries (0).size(), 1u);
    EXPECT_STREQ (registry.snapshotEntries (0)[0].name, "SNARE"); // named after its mode on opening
    EXPECT_EQ (registry.snapshotEntries (0)[0].snarePosition, 1);

    editor->beginRename ({}, processor.getInstanceName(), { 16, 92, 120, 18 });
    editor->getNameEditor().getCurrentTextEditor()->setText ("Snare Under", false);
    editor->getNameEditor().hideEditor (false);

    // at (0) throws if the rename removed the entry, instead of reading past an empty snapshot.
    const auto entry = registry.snapshotEntries (0).at (0);
    EXPECT_STREQ (entry.name, "Snare Under");
    EXPECT_FALSE (entry.autoNamed);
    // The rename replaces the name and the autoNamed flag but leaves the snare position set before
    // preparation.
    EXPECT_EQ (entry.snarePosition, 1);
    EXPECT_EQ (processor.getInstanceName(), "Snare Under");
    processor.releaseResources();
}

TEST_F (EditorTest, OpeningNamesADefaultInstanceAfterItsDrumMode)
{
    {
        auto editor = openEditor();
        // A default instance opens in TOM mode and takes that as its name, but opening the window
        // registers nothing.
        EXPECT_EQ (processor.getInstanceName(), "TOM");
        EXPECT_TRUE (hoopvane::SharedInstanceRegistry::get().snapshotEntries (0).empty());
    }

    HoopvaneAudioProcessor named;
    // A name that was already set survives the editor's construction instead of being replaced by
    // the mode's name.
    named.setInstanceName ("Floor", true);
    HoopvaneEditor editor (named);
    EXPECT_EQ (named.getInstanceName(), "Floor");
}
