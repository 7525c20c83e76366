/*
 * Builds the plug-in window: ten knob sliders are created and each is bound to the parameter at
 * the same index of knobParameters, while every other control is drawn by section painters from a
 * PanelView filled on each paint. The constructor runs in a set order: knobs are created and
 * attached before sizing, the track name may choose the drum mode before a default name is taken
 * from that mode, and the linked pairs are rebuilt before the manager reads its rows. Renames go
 * to the shared registry when they name another instance, or to the processor when they name this
 * one.
 */
#include "HoopvaneEditor.h"

#include "KnobWidget.h"
#include "PanelSections.h"
#include "QuickReference.h"
#include "StaticBackground.h"
#include "TrackNameRules.h"
#include "link/SharedInstanceRegistry.h"
#include "processor/HoopvaneAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <algorithm>

namespace
{
using hoopvane::Knob;

// Indexed by Knob value. The order must match the Knob enum, because attachKnobs pairs entry i
// with knobs[i] and createKnobs tests i against Knob::sens.
constexpr const char* knobParameters[hoopvane::numKnobs] = {
    hoopvane::paramId::sens,
    hoopvane::paramId::range,
    hoopvane::paramId::sustain,
    hoopvane::paramId::attack,
    hoopvane::paramId::boostFreq,
    hoopvane::paramId::cutFreq,
    hoopvane::paramId::resGain,
    hoopvane::paramId::lfTight,
    hoopvane::paramId::outHpfFreq,
    hoopvane::paramId::outLpfFreq
};

// These eight hide while an overlay is open or the plug-in is bypassed. RANGE and LF_TIGHT are
// left out, and the constructor also stops them taking mouse clicks.
constexpr Knob overlaidKnobs[] = { Knob::sens, Knob::sustain, Knob::attack, Knob::boostFreq, Knob::cutFreq, Knob::resGain, Knob::outHpfFreq, Knob::outLpfFreq };

// An instance still carrying this name, or no name at all, counts as unnamed and is renamed after
// its drum mode.
const char* const defaultInstanceName = "HVN";

juce::String modeName (int mode)
{
    // Mode 0 gives KICK and 1 gives SNARE. Every other value, including any out-of-range one,
    // gives TOM.
    return mode == 0 ? "KICK" : (mode == 1 ? "SNARE" : "TOM");
}

std::string_view view (const juce::String& s)
{
    // The length is the UTF-8 byte count, not the character count. The view points into s's own
    // buffer, so it is valid only while s is alive and unchanged.
    return { s.toRawUTF8(), s.getNumBytesAsUTF8() };
}
} // namespace

HoopvaneEditor::HoopvaneEditor (HoopvaneAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p), duties (p), manager (*this, p)
{
    // The knobs must exist before attachKnobs binds them to parameters.
    createKnobs();
    attachKnobs();
    configureNameEditor();

    auto& registry = hoopvane::SharedInstanceRegistry::get();
    // A manager left open in another window opens here too.
    managerOpen = registry.managerOpenShared.load();

    // Presses on these two pass through to the editor's own mouse handlers and do not reach the
    // slider.
    getKnob (Knob::range).setInterceptsMouseClicks (false, false);
    getKnob (Knob::lfTight).setInterceptsMouseClicks (false, false);

    // Any size change calls resized(), which computes the layout and renders the background image
    // before the first paint.
    setSize (windowWidth, windowHeight);
    setWantsKeyboardFocus (true);

    // The track name first, so the instance is named after the mode it chooses.
    takeModeFromTrackName();
    // If the track name has just switched the mode to SNARE, a default-named instance is named
    // SNARE here.
    nameAfterDrumModeIfDefault();

    manualAddress = hoopvane::ManualLink::addressFor (hoopvane::ManualLink::currentPluginBinary());
    // Lamps follow hits from now on: old ones are not replayed.
    hitReader.startAtNewest (hoopvane::HitEventRing::get());
    // Rebuilt before manager.refresh below, because readRows reads the editor's linked pairs.
    rebuildLinkedPairs();
    refreshLinkStrip();
    if (managerOpen)
        manager.refresh();
    // Runs after managerOpen is read from the registry, so a manager inherited from another window
    // hides the knobs at once.
    updateKnobVisibility();
    startTimer (timerPeriodMs);
}

HoopvaneEditor::~HoopvaneEditor()
{
    // The timer stops first, so no tick runs while members are being torn down.
    stopTimer();
    // Every attachment is released, last first, before any slider it is bound to is destroyed.
    for (auto it = attachments.rbegin(); it != attachments.rend(); ++it)
        it->reset();
}

void HoopvaneEditor::createKnobs()
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // Only SENS is a CircularSlider. The others are plain sliders, and all of them get the
        // same configuration.
        knobs[i] = i == (size_t) Knob::sens ? std::make_unique<hoopvane::CircularSlider>() : std::make_unique<juce::Slider>();
        hoopvane::configureKnob (*knobs[i]);
        addAndMakeVisible (*knobs[i]);
    }
}

void HoopvaneEditor::attachKnobs()
{
    for (size_t i = 0; i < knobs.size(); ++i)
        attachments[i] = std::make_unique<hoopvane::KnobAttachment> (*processor.getParameterState().getParameter (knobParameters[i]), *knobs[i]);
}

void HoopvaneEditor::refreshKnobs()
{
    for (auto& attachment : attachments)
        attachment->refresh();
}

void HoopvaneEditor::configureNameEditor()
{
    // The name field reports back through these callbacks. On close the manager re-reads its rows,
    // so a new name shows at once.
    nameEditor.onRename = [this] (const juce::String& targetId, const juce::String& newName)
    { rename (targetId, newName); };
    nameEditor.onClosed = [this]
    {
        manager.refresh();
        repaint();
    };
    addChildComponent (nameEditor);
}

//==============================================================================
void HoopvaneEditor::resized()
{
    // The background is rendered only here, so paint just blits the cached image.
    layout = hoopvane::EditorLayout::forSize (getWidth(), getHeight());
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->setBounds (layout.knobBounds[i]);
    backgroundImage = hoopvane::renderBackground (layout);
}

void HoopvaneEditor::setKnobsVisible (bool shouldBeVisible)
{
    for (const auto k : overlaidKnobs)
        getKnob (k).setVisible (shouldBeVisible);
}

void HoopvaneEditor::updateKnobVisibility()
{
    const auto* bypass = processor.getParameterState().getRawParameterValue (hoopvane::paramId::bypass);
    // A missing bypass parameter counts as not bypassed, and 0.5 splits the stored value into on
    // and off.
    const bool bypassed = bypass != nullptr && bypass->load() > 0.5f;
    // The knobs show only when help, the manager and bypass are all off.
    setKnobsVisible (! helpOpen && ! managerOpen && ! bypassed);
}

void HoopvaneEditor::setHelpOpen (bool open)
{
    helpOpen = open;
    updateKnobVisibility();
    repaint();
}

void HoopvaneEditor::openManual()
{
    // The opener can be swapped with setManualOpener. A null opener makes this call do nothing.
    if (manualOpener != nullptr)
        manualOpener (manualAddress);
}

void HoopvaneEditor::setSmoothedMeters (float activityLevel, float reduction, float contextDb) noexcept
{
    // The values are only stored here and are drawn at the next paint.
    panelView.activityLevel = activityLevel;
    panelView.smoothedReduction = reduction;
    panelView.smoothedContextDb = contextDb;
}

//==============================================================================
void HoopvaneEditor::refreshLinkStrip()
{
    auto& lamps = panelView.lamps;
    // The lamps are cleared first, so an unregistered instance shows an empty strip.
    lamps.clear();
    // Before the first preparation the instance is not registered: nothing to ask about.
    if (processor.getInstanceId().isEmpty())
        return;

    auto& registry = hoopvane::SharedInstanceRegistry::get();
    const auto ownHash = processor.getIdHash();
    auto entries = registry.snapshotEntries (ownHash);

    if (registry.isManualOrderSet())
    {
        const auto order = registry.getManualOrder();
        // The rank is the position in the manual order, and a hash not in the order ranks
        // order.size(). With order {7,3}, hash 7 ranks 0, hash 3 ranks 1 and hash 9 ranks 2.
        // Unranked entries therefore go last, and stable_sort keeps them in snapshot order.
        const auto rank = [&order] (std::int32_t hash)
        { return (size_t) std::distance (order.begin(), std::find (order.begin(), order.end(), hash)); };
        std::stable_sort (entries.begin(), entries.end(), [&rank] (const auto& a, const auto& b)
                          { return rank (a.idHash) < rank (b.idHash); });
    }

    for (const auto& entry : entries)
        lamps.add (entry.mode, entry.idHash, entry.idHash != ownHash && registry.isPairLocked (ownHash, entry.idHash));
}

void HoopvaneEditor::takeModeFromTrackName()
{
    if (! processor.mayTakeModeFromTrackName())
        return;
    const auto mode = hoopvane::drumModeFromName (processor.getHostTrackName().toLowerCase());
    // A name that yields no drum mode leaves the mode parameter untouched.
    if (! mode.has_value())
        return;

    processor.markModeTakenFromTrackName();
    if (auto* parameter = processor.getParameterState().getParameter (hoopvane::paramId::mode))
        parameter->setValueNotifyingHost (hoopvane::normalisedModeValue (*mode));
}

void HoopvaneEditor::nameAfterDrumModeIfDefault()
{
    const auto& current = processor.getInstanceName();
    // Any other name the user has given is kept.
    if (current.isNotEmpty() && current != defaultInstanceName)
        return;

    auto& state = processor.getParameterState();
    // The raw mode value is truncated to an int: 1.0 becomes 1, which becomes SNARE.
    const int mode = (int) state.getRawParameterValue (hoopvane::paramId::mode)->load();
    const auto name = modeName (mode);
    processor.setInstanceName (name, false);

    // Not registered yet: the first preparation registers the new name.
    const auto& id = processor.getInstanceId();
    if (id.isEmpty())
        return;
    auto& registry = hoopvane::SharedInstanceRegistry::get();
    const int snarePosition = (int) state.getRawParameterValue (hoopvane::paramId::snarePos)->load();
    // The registry entry is written again with the new name, mode and snare position, and the name
    // is then recorded as the automatic one.
    registry.registerInstance (view (id), view (name), mode, snarePosition);
    registry.setAutoName (view (id), view (name));
}

void HoopvaneEditor::beginRename (const juce::String& targetId, const juce::String& currentName, juce::Rectangle<int> area)
{
    nameEditor.beginRename (targetId, currentName, area);
}

void HoopvaneEditor::rename (const juce::String& targetId, const juce::String& newName)
{
    auto& registry = hoopvane::SharedInstanceRegistry::get();
    // A non-empty target is another instance's id, renamed through the registry. An empty target
    // means this instance.
    if (targetId.isNotEmpty())
    {
        registry.setUserName (view (targetId), view (newName));
        return;
    }

    processor.setInstanceName (newName, true);
}

//==============================================================================
void HoopvaneEditor::readPanelView()
{
    panelView.readParameters (processor.getParameterState());
    panelView.readExports (processor.getEngine().getExports());
    panelView.helpOpen = helpOpen;
    panelView.managerOpen = managerOpen;
}

void HoopvaneEditor::paint (juce::Graphics& g)
{
    // The knobs are refreshed before the section painters read them through p.knobs.
    refreshKnobs();
    readPanelView();
    g.drawImageAt (backgroundImage, 0, 0);

    // PanelPaint gathers the graphics context, the layout, the view, the knob pointers (filled in
    // next) and a scratch path that is reused on each paint.
    hoopvane::PanelPaint p { g, layout, panelView, {}, scratchPath };
    for (size_t i = 0; i < knobs.size(); ++i)
        p.knobs[i] = knobs[i].get();

    if (panelView.bypassed)
    {
        // Black at alpha 0x80 (128 of 255) dims the panel to about half. Only the bypass button is
        // drawn over it.
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
        hoopvane::paintBypassButton (p);
    }
    else
    {
        hoopvane::paintBypassButton (p);
        hoopvane::paintModeButtons (p);
        hoopvane::paintLinkControls (p);
        hoopvane::paintSnarePosition (p);

        hoopvane::paintLevelRing (p);
        hoopvane::paintSensPointer (p);
        hoopvane::paintGainReductionArc (p);
        hoopvane::paintRangeHandle (p);
        hoopvane::paintLfFocusArc (p);
        // The switch outline is kept in contextSwitchPath so that clicks can be hit-tested against
        // it.
        hoopvane::paintContextSwitch (p, contextSwitchPath);

        hoopvane::paintSidechainRows (p);
        hoopvane::paintToneSwitch (p);
        hoopvane::paintListenRows (p);
        hoopvane::paintOutputFilters (p);
        hoopvane::paintLowerKnobs (p);
        // Last of the lower sections: its hover hint reaches over the tone section.
        hoopvane::paintGhostButton (p);

        hoopvane::paintLearnButton (p);
    }

    // The manager is painted over the sections. The help button and the quick reference come after
    // it, so they stay on top.
    if (managerOpen)
        manager.paint (g);

    hoopvane::paintHelpButton (p);
    if (helpOpen)
        hoopvane::quickReference::paint (g, getWidth(), getHeight());
}
