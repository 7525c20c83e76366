// The editor's mouse handling: one click is tested against the panel's regions in a fixed
// order and the first region that contains it decides. Overlays come first, then the two arc
// strips (which lie under the dial's buttons), then the buttons.

#include "HoopvaneEditor.h"

#include "ParameterWrites.h"
#include "link/SharedInstanceRegistry.h"
#include "processor/HoopvaneAudioProcessor.h"
#include "processor/ParameterIds.h"

namespace
{
namespace writes = hoopvane::parameterWrites;
namespace paramId = hoopvane::paramId;

// Compared against writes::rawIndex results for the mode and listen parameters.
constexpr int kickMode = 0, snareMode = 1, tomMode = 2;
constexpr int listenOff = 0, listenBody = 1, listenRing = 2;
// In tom mode the LF strip responds only below this learned low centroid.
constexpr float lowTomCentroidLimitHz = 180.0f;

// Spreads choice indices evenly over 0 to 1: with 3 choices, index 1 gives 0.5. numChoices must be
// at least 2.
float choiceValue (int index, int numChoices)
{
    return (float) index / (float) (numChoices - 1);
}
} // namespace

//==============================================================================
void HoopvaneEditor::mouseMove (const juce::MouseEvent& e)
{
    // Repaints only when the hover state actually flips, not on every move.
    const bool over = layout.ghostButton.contains (e.getPosition());
    if (over == panelView.ghostHover)
        return;
    panelView.ghostHover = over;
    repaint();
}

void HoopvaneEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // Short-circuits, so the arc strips are tested only when no overlay took the click. The
    // repaint below follows only the button path.
    if (clickOverlays (p) || pressArcStrips (p))
        return;
    clickButtons (p);
    repaint();
}

void HoopvaneEditor::mouseDrag (const juce::MouseEvent& e)
{
    // An arc drag and the manager each get the drag independently.
    if (arcDrag.active)
        moveArcDrag (e.getPosition().y);
    if (managerOpen)
        manager.drag (e.getPosition());
}

void HoopvaneEditor::mouseUp (const juce::MouseEvent& e)
{
    // Runs on every release. endArcDrag does nothing without an active drag, and the manager gets
    // the release even when closed.
    endArcDrag();
    manager.release (e.getPosition());
}

//==============================================================================
bool HoopvaneEditor::clickOverlays (juce::Point<int> p)
{
    if (helpOpen)
    {
        if (layout.manualLink.contains (p))
        {
            openManual();
            return true;
        }
        // The reference covers the whole panel: the click that closes it must not also press
        // the control hidden under it.
        setHelpOpen (false);
        return true;
    }
    else if (layout.helpButton.contains (p))
    {
        setHelpOpen (true);
        return true;
    }

    // A click on managerButton itself falls through, and clickButtons then toggles the manager
    // closed with setManagerOpen. Any other click outside the manager closes it and keeps a typed
    // name.
    if (managerOpen)
    {
        if (manager.contains (p))
        {
            manager.click (p);
            return true;
        }
        if (! layout.managerButton.contains (p))
        {
            closeManager (true);
            return true;
        }
    }
    return false;
}

bool HoopvaneEditor::pressArcStrips (juce::Point<int> p)
{
    // With the manager open, the strips never respond.
    if (managerOpen)
        return false;

    const auto& sens = layout.knob (hoopvane::Knob::sens);
    // Half-open bounds: x in [left, right) and y in [arc.y - arcStripAbove, arc.y +
    // arcStripBelow).
    const auto inStrip = [&p] (int left, int right, juce::Point<int> arc)
    { return p.x >= left && p.x < right && p.y >= arc.y - arcStripAbove && p.y < arc.y + arcStripBelow; };

    // The range strip runs from arcStripInset left of the dial's right edge to 4 pixels short of
    // the editor's width. It is tested first, so it wins where it overlaps the LF strip, which
    // mirrors it from x = 4.
    if (inStrip (sens.getRight() - arcStripInset, getWidth() - 4, layout.rangeArc))
    {
        beginArcDrag (hoopvane::Knob::range, paramId::range, rangeArcDb, p.y);
        return true;
    }
    if (lfStripResponds() && inStrip (4, sens.getX() + arcStripInset, layout.lfArc))
    {
        beginArcDrag (hoopvane::Knob::lfTight, paramId::lfTight, lfArcDb, p.y);
        return true;
    }
    return false;
}

bool HoopvaneEditor::lfStripResponds()
{
    auto& state = processor.getParameterState();
    // Kick mode always responds. Tom mode responds only once learned with a positive low centroid
    // under 180 Hz. Snare mode never responds.
    const int mode = writes::rawIndex (state, paramId::mode);
    if (mode == kickMode)
        return true;
    const auto& exports = processor.getEngine().getExports();
    const float centroid = exports.learnedLowCentroidHz.load();
    return mode == tomMode && exports.learned.load() && centroid > 0.0f && centroid < lowTomCentroidLimitHz;
}

// A press records the value and changes nothing; the drag then moves it relative to the press,
// so grabbing the handle never makes it jump.
void HoopvaneEditor::beginArcDrag (hoopvane::Knob knob, const char* parameterId, float range, int y)
{
    // From the value in force, which the knob shows only from the next tick.
    refreshKnobs();
    // The fields in order are active, knob, parameter id, range, value at press and press y.
    arcDrag = { true, knob, parameterId, range, (float) getKnob (knob).getValue(), y };
    if (auto* parameter = processor.getParameterState().getParameter (parameterId))
        parameter->beginChangeGesture();
}

void HoopvaneEditor::moveArcDrag (int y)
{
    // Moving down lowers the value by range per arcStripLength pixels. With a range of 12 and a
    // length of 100, dragging 50 pixels down from -3 gives -9. The result is clamped to [-range,
    // 0].
    const auto value = arcDrag.valueAtPress - arcDrag.range * (float) (y - arcDrag.pressY) / (float) arcStripLength;
    getKnob (arcDrag.knob).setValue (juce::jlimit (-arcDrag.range, 0.0f, value), juce::sendNotificationSync);
}

void HoopvaneEditor::endArcDrag()
{
    // Without this guard, a release with no drag would end a gesture that was never begun.
    if (! arcDrag.active)
        return;
    if (auto* parameter = processor.getParameterState().getParameter (arcDrag.parameterId))
        parameter->endChangeGesture();
    arcDrag = {};
}

//==============================================================================
void HoopvaneEditor::clickButtons (juce::Point<int> p)
{
    // The first region hit wins, and most branches return the write's void result. While the
    // manager is open, only managerButton is tested.
    auto& state = processor.getParameterState();
    if (! managerOpen)
    {
        if (layout.bypassButton.contains (p))
            return writes::toggle (state, paramId::bypass);
        for (int m = 0; m < hoopvane::numModes; ++m)
            if (layout.modeButtons[(size_t) m].contains (p))
                return writes::write (state, paramId::mode, choiceValue (m, hoopvane::numModes));
        if (layout.learnButton.contains (p))
            return clickLearn();
        if (layout.ghostButton.contains (p))
            return clickGhost();
        if (contextSwitchPath.contains (p.toFloat()))
            return writes::toggle (state, paramId::context);
        // Flips between 1 and 0 depending on which side of 0.5 the current value lies.
        if (layout.resModeButton.contains (p))
            return writes::write (state, paramId::resMode, writes::normalised (state, paramId::resMode) < 0.5f ? 1.0f : 0.0f);
        for (int row = 0; row < hoopvane::numListenRows; ++row)
            if (layout.listenRows[(size_t) row].contains (p))
                return clickListen (row);
        for (int row = 0; row < hoopvane::numSidechainRows; ++row)
            if (layout.sidechainRows[(size_t) row].contains (p))
                return writes::write (state, paramId::scSource, choiceValue (row, hoopvane::numSidechainRows));
        if (clickFilters (p))
            return;
        if (layout.snarePosButton.contains (p))
        {
            if (writes::rawIndex (state, paramId::mode) == snareMode)
                writes::write (state, paramId::snarePos, 1.0f - std::floor (writes::normalised (state, paramId::snarePos) + 0.5f));
            return;
        }
        if (layout.linkButton.contains (p))
            return writes::toggle (state, paramId::link);
    }
    if (layout.managerButton.contains (p))
        setManagerOpen (! managerOpen);
}

void HoopvaneEditor::clickLearn()
{
    auto& state = processor.getParameterState();
    auto& engine = processor.getEngine();
    // Three states. When locked, the learning is reset and link and calibrate are cleared. While
    // learning, calibrate is cleared before the reset. When idle, link is cleared and calibrate
    // toggles.
    if (engine.getExports().learned.load())
    {
        // LOCKED: the fingerprint is discarded, and so is what depended on it.
        engine.requestLearningReset();
        writes::write (state, paramId::link, 0.0f);
        writes::write (state, paramId::calibrate, 0.0f);
    }
    else if (engine.getExports().learning.load())
    {
        writes::write (state, paramId::calibrate, 0.0f);
        engine.requestLearningReset();
    }
    else
    {
        writes::write (state, paramId::link, 0.0f);
        writes::toggle (state, paramId::calibrate);
    }
}

void HoopvaneEditor::clickGhost()
{
    // Ghost notes come from a snare bottom locked to this snare top.
    auto& state = processor.getParameterState();
    // Toggles only in snare mode, at the top position (raw index 0), with a partner reported
    // available.
    if (writes::rawIndex (state, paramId::mode) == snareMode && writes::rawIndex (state, paramId::snarePos) == 0
        && processor.getEngine().getExports().snarePartnerAvailable.load() != 0)
        writes::toggle (state, paramId::ghostMode);
}

void HoopvaneEditor::clickListen (int row)
{
    auto& state = processor.getParameterState();
    const int listen = writes::rawIndex (state, paramId::listen);
    const auto choose = [&] (int choice)
    { writes::write (state, paramId::listen, choiceValue (choice, hoopvane::numListenRows)); };

    // Row 0 is a master switch. If anything is on, it turns listen off. Otherwise it restores the
    // last choice, mapping 1 or less to body and anything else to ring. Row 0 does not update the
    // remembered choice.
    if (row == 0)
        return choose (listen != listenOff ? listenOff : (processor.getLastListenChoice() <= listenBody ? listenBody : listenRing));
    // Clicking the active row turns listening off; another row selects that row and is remembered.
    if (listen == row)
        return choose (listenOff);
    choose (row);
    processor.setLastListenChoice (row);
}

bool HoopvaneEditor::clickFilters (juce::Point<int> p)
{
    // The high-pass filter is tested first, and the low-pass filter is not tested once it consumes
    // the click.
    return clickFilter (p, layout.hpfIcon, layout.hpfSlopeButtons, paramId::outHpfSlope, true)
           || clickFilter (p, layout.lpfIcon, layout.lpfSlopeButtons, paramId::outLpfSlope, false);
}

bool HoopvaneEditor::clickFilter (juce::Point<int> p, juce::Rectangle<int> icon, const std::array<juce::Rectangle<int>, hoopvane::numSlopeChoices>& slopes, const char* id, bool highPass)
{
    auto& state = processor.getParameterState();
    // Raw index 0 means off and 1 to 4 are the slopes. The parameter has numSlopeChoices + 1
    // choices, so slopeValue(2) = 2/4 = 0.5.
    const int slope = writes::rawIndex (state, id);
    const auto remember = [&] (int choice)
    { highPass ? processor.setRememberedHpfSlope (choice) : processor.setRememberedLpfSlope (choice); };
    const int remembered = highPass ? processor.getRememberedHpfSlope() : processor.getRememberedLpfSlope();
    const auto slopeValue = [] (int choice)
    { return choiceValue (choice, hoopvane::numSlopeChoices + 1); };

    if (icon.contains (p))
    {
        // Off keeps the slope in force, so switching back on restores it.
        if (slope >= 1)
            remember (slope);
        writes::write (state, id, slope >= 1 ? 0.0f : slopeValue (remembered));
        return true;
    }
    // While the filter is off, its slope buttons ignore clicks and the click falls through to
    // later tests.
    if (slope < 1)
        return false;
    // Button k selects slope choice k + 1 and remembers it for the next time the icon switches the
    // filter on.
    for (int k = 0; k < hoopvane::numSlopeChoices; ++k)
        if (slopes[(size_t) k].contains (p))
        {
            writes::write (state, id, slopeValue (k + 1));
            remember (k + 1);
            return true;
        }
    return false;
}

//==============================================================================
void HoopvaneEditor::setManagerOpen (bool open)
{
    // Opening refreshes the manager. Closing leaves pairing and commits a visible name edit.
    managerOpen = open;
    // Windows opened later start the same way.
    hoopvane::SharedInstanceRegistry::get().managerOpenShared.store (open);
    if (open)
        manager.refresh();
    else
    {
        manager.leavePairing();
        if (nameEditor.isVisible())
            nameEditor.commit();
    }
    updateKnobVisibility();
    repaint();
}

// Unlike setManagerOpen, this updates the shared flag only when keeping the name; discarding it
// leaves the shared flag as it was.
void HoopvaneEditor::closeManager (bool keepTypedName)
{
    managerOpen = false;
    manager.leavePairing();
    if (keepTypedName)
        hoopvane::SharedInstanceRegistry::get().managerOpenShared.store (false);
    if (nameEditor.isVisible())
        keepTypedName ? nameEditor.commit() : nameEditor.discard();
    updateKnobVisibility();
    repaint();
}
