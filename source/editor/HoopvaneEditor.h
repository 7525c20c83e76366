#pragma once

#include "EditorLayout.h"
#include "InstanceManager.h"
#include "KnobAttachment.h"
#include "ManualLink.h"
#include "NameEditor.h"
#include "PanelView.h"

#include "engine/exchange/HitEventRing.h"
#include "link/EntrySnapshot.h"
#include "processor/MessageThreadDuties.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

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
    /** The arc strips: 230 pixels from 0 dB at the top to the bottom of the range. */
    static constexpr int arcStripLength = 230, arcStripAbove = 70, arcStripBelow = 160, arcStripInset = 20;
    static constexpr float rangeArcDb = 30.0f, lfArcDb = 18.0f;
    static constexpr float lampDecay = 0.92f, lampFloor = 0.05f;
    static constexpr int maxHitsPerTick = 32;

    explicit HoopvaneEditor (HoopvaneAudioProcessor& processor);
    ~HoopvaneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The 16 ms duties: engine requests, names, meters, lamps, pairs, repaint. */
    void timerCallback() override;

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
    /** The manager button: also remembered for windows opened later. */
    void setManagerOpen (bool open);
    /** Closes the manager; keepTypedName false is the close mark: the typed name is dropped and
        the next window still opens with the manager. */
    void closeManager (bool keepTypedName);
    hoopvane::InstanceManager& getManager() noexcept { return manager; }

    /** This window's list of locked pairs of all drum modes. */
    const std::vector<hoopvane::PairKey>& getLinkedPairs() const noexcept { return linkedPairs; }
    void rebuildLinkedPairs();
    void autoNameInstances (int mode) { duties.autoNameInstances (mode); }
    /** The lamp level of an instance, 0 when it has not hit lately. */
    float getLinkActivity (std::int32_t idHash) const;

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
    struct ArcDrag
    {
        bool active = false;
        hoopvane::Knob knob = hoopvane::Knob::range;
        const char* parameterId = nullptr;
        float range = 0.0f, valueAtPress = 0.0f;
        int pressY = 0;
    };

    bool clickOverlays (juce::Point<int> p);
    bool pressArcStrips (juce::Point<int> p);
    bool lfStripResponds();
    void beginArcDrag (hoopvane::Knob knob, const char* parameterId, float range, int y);
    void moveArcDrag (int y);
    void endArcDrag();
    void clickButtons (juce::Point<int> p);
    void clickLearn();
    void clickGhost();
    void clickListen (int row);
    bool clickFilters (juce::Point<int> p);
    bool clickFilter (juce::Point<int> p, juce::Rectangle<int> icon, const std::array<juce::Rectangle<int>, hoopvane::numSlopeChoices>& slopes, const char* id, bool highPass);

    void smoothMeters();
    void followHits();
    void showLampLevels();
    void createKnobs();
    void attachKnobs();
    /** The knobs show their parameters' values: on every tick and before painting. */
    void refreshKnobs();
    void configureNameEditor();
    void nameAfterDrumModeIfDefault();
    void rename (const juce::String& targetId, const juce::String& newName);
    void readPanelView();

    HoopvaneAudioProcessor& processor;

    std::array<std::unique_ptr<juce::Slider>, hoopvane::numKnobs> knobs;
    std::array<std::unique_ptr<hoopvane::KnobAttachment>, hoopvane::numKnobs> attachments;

    hoopvane::EditorLayout layout;
    hoopvane::PanelView panelView;
    bool helpOpen = false;
    bool managerOpen = false;
    int linkStripTicks = 0;

    MessageThreadDuties duties;
    ArcDrag arcDrag;
    hoopvane::HitEventReader hitReader;
    std::map<std::uint32_t, float> linkActivity;
    std::vector<hoopvane::PairKey> linkedPairs;
    hoopvane::InstanceManager manager;

    hoopvane::NameEditor nameEditor;
    juce::Image backgroundImage;
    juce::Path contextSwitchPath, scratchPath;

    juce::URL manualAddress;
    hoopvane::ManualLink::Opener manualOpener = hoopvane::ManualLink::openInBrowser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoopvaneEditor)
};
