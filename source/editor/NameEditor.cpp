/*
 * An in-place rename field built on Label. beginRename records the target and starting text and
 * opens the editor, and every close ends in editorAboutToBeHidden. That callback decides whether
 * to call onRename, and always calls onClosed.
 */
#include "NameEditor.h"

#include "EditorPalette.h"

namespace hoopvane
{
NameEditor::NameEditor()
{
    // Opens on double-click only, and losing focus keeps the typed text, so clicking away renames
    // just like Enter.
    setEditable (false, true, false);
    setJustificationType (juce::Justification::centredLeft);
    setFont (textHeight::plain (textHeight::nameEditor));

    setColour (textColourId, palette::textBright);
    setColour (backgroundColourId, palette::surface);
    setColour (outlineColourId, palette::accent);
    setColour (textWhenEditingColourId, palette::textBright);
    setColour (backgroundWhenEditingColourId, palette::surface);
    setColour (outlineWhenEditingColourId, palette::accent);
    setColour (juce::TextEditor::focusedOutlineColourId, palette::accent);
    setColour (juce::TextEditor::highlightColourId, palette::accent.withAlpha ((juce::uint8) 0x4c));
    setVisible (false);
}

void NameEditor::beginRename (const juce::String& targetId, const juce::String& currentName, juce::Rectangle<int> area)
{
    renameTargetId = targetId;
    // The clipped text is what editorAboutToBeHidden compares against, so an overlong old name
    // left untouched does not count as a change.
    openedWith = currentName.substring (0, maxNameLength);
    setText (openedWith, juce::dontSendNotification);
    setBounds (area);
    setVisible (true);
    showEditor();
}

void NameEditor::commit()
{
    if (getCurrentTextEditor() != nullptr)
        hideEditor (false);
    setVisible (false);
}

void NameEditor::discard()
{
    // Must be set before commit hides the editor, because editorAboutToBeHidden reads it
    // synchronously inside hideEditor.
    discarding = true;
    commit();
    discarding = false;
}

void NameEditor::editorShown (juce::TextEditor* textEditor)
{
    textEditor->setInputRestrictions (maxNameLength);
}

void NameEditor::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    const auto text = textEditor->getText().substring (0, maxNameLength);
    // Copied before clearing so the callback still gets the target, while getRenameTargetId
    // already reads empty.
    const auto target = renameTargetId;
    renameTargetId.clear();

    if (! discarding && text.isNotEmpty() && text != openedWith && onRename != nullptr)
        onRename (target, text);

    setVisible (false);
    if (onClosed != nullptr)
        onClosed();
}
} // namespace hoopvane
