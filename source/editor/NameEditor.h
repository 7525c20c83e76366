#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace hoopvane
{
/** The in-place field that renames an instance. It renames only when its editor closes with a
    text that is not empty and differs from the one it opened with; Escape restores the old text
    first, so it never renames. */
class NameEditor : public juce::Label
{
public:
    static constexpr int maxNameLength = 28;

    /** targetId: the instance to rename, empty for this one. */
    using RenameCallback = std::function<void (const juce::String& targetId, const juce::String& newName)>;

    NameEditor();

    /** Shows the field over `area` with `currentName` and opens its text editor. */
    void beginRename (const juce::String& targetId, const juce::String& currentName, juce::Rectangle<int> area);

    const juce::String& getRenameTargetId() const noexcept { return renameTargetId; }

    /** Closes the field and renames with what was typed. */
    void commit();
    /** Closes the field and forgets what was typed. */
    void discard();

    RenameCallback onRename;
    std::function<void()> onClosed;

protected:
    void editorShown (juce::TextEditor* textEditor) override;
    void editorAboutToBeHidden (juce::TextEditor* textEditor) override;

private:
    juce::String renameTargetId, openedWith;
    bool discarding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameEditor)
};
} // namespace hoopvane
