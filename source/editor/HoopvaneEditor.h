#pragma once

#include "EditorLayout.h"
#include "ManualLink.h"
#include "NameEditor.h"
#include "PanelView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class HoopvaneAudioProcessor;

/** The plug-in window: a fixed 440 x 745 panel that paints every control itself. The ten knob
    components are transparent drag targets bound to their parameters; the look belongs to the
    section painters. Everything runs on the message thread, and painting reads the engine
    through its lock-free exports only. */
class HoopvaneEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int windowWidth = hoopvane::EditorLayout::defaultWidth;
    static constexpr int windowHeight = hoopvane::EditorLayout::defaultHeight;
    static constexpr int timerPeriodMs = 16;
    /** The link strip reads the registry about twice a second, not on every repaint. */
    static constexpr int linkStripRefreshTicks = 30;

    explicit HoopvaneEditor (HoopvaneAudioProcessor& processor);
    ~HoopvaneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    // For the mouse handling, the timer and the instance manager.

    const hoopvane::EditorLayout& getLayout() const noexcept { return layout; }
    juce::Slider& getKnob (hoopvane::Knob k) noexcept { return *knobs[(size_t) k]; }

    /** Shows or hides the eight knobs that overlays cover (all but RANGE and LF_TIGHT). */
    void setKnobsVisible (bool shouldBeVisible);
    /** Knobs show only on the plain panel: not under an overlay, not while bypassed. */
    void updateKnobVisibility();

    bool isHelpOpen() const noexcept { return helpOpen; }
    void setHelpOpen (bool open);
    bool isManagerOpen() const noexcept { return managerOpen; }

    /** The outline of the CONTEXT switch as last painted, for hit-testing. */
    const juce::Path& getContextSwitchPath() const noexcept { return contextSwitchPath; }
    /** The "User Manual" link of the quick reference. */
    juce::Rectangle<int> getManualLinkBounds() const noexcept { return layout.manualLink; }

    juce::URL getManualAddress() const { return manualAddress; }
    void setManualOpener (hoopvane::ManualLink::Opener opener) { manualOpener = std::move (opener); }
    void openManual();

    /** Values the periodic duties smooth for the panel. */
    void setSmoothedMeters (float activityLevel, float reduction, float contextDb) noexcept;
    void setGhostHover (bool hovering) noexcept { panelView.ghostHover = hovering; }
    hoopvane::LinkStripLamps& getLinkStripLamps() noexcept { return panelView.lamps; }
    /** Reads the linked instances for the link strip from the registry. */
    void refreshLinkStrip();

    /** Opens the in-place name field; an empty target id renames this instance. */
    void beginRename (const juce::String& targetId, const juce::String& currentName, juce::Rectangle<int> area);
    hoopvane::NameEditor& getNameEditor() noexcept { return nameEditor; }

    /** Lets the host's track name choose the drum mode of an instance nothing else has set up. */
    void takeModeFromTrackName();

    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }

private:
    void timerCallback() override;
    void createKnobs();
    void attachKnobs();
    void configureNameEditor();
    void nameAfterDrumModeIfDefault();
    void rename (const juce::String& targetId, const juce::String& newName);
    void readPanelView();

    HoopvaneAudioProcessor& processor;

    std::array<std::unique_ptr<juce::Slider>, hoopvane::numKnobs> knobs;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, hoopvane::numKnobs> attachments;

    hoopvane::EditorLayout layout;
    hoopvane::PanelView panelView;
    bool helpOpen = false;
    bool managerOpen = false;
    int linkStripTicks = 0;

    hoopvane::NameEditor nameEditor;
    juce::Image backgroundImage;
    juce::Path contextSwitchPath, scratchPath;

    juce::URL manualAddress;
    hoopvane::ManualLink::Opener manualOpener = hoopvane::ManualLink::openInBrowser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoopvaneEditor)
};
