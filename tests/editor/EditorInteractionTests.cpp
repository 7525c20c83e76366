/*
 * Drives HoopvaneEditor with mouse events built by hand, then checks the parameter values, engine
 * exports and shared registry state the clicks leave behind. Each EditorClicks test works on the
 * processor that EditorTest owns. Some tests open a new window after setting things up, which
 * replaces the editor. Clicks go through click, clickOn and dragFrom. Every event carries its
 * press point, so the editor can tell a drag from a click. Tests that depend on time call
 * timerCallback by hand to step the window's periodic update, once they have filled the registry,
 * the exports or the hit event ring.
 */
#include "EditorTestSupport.h"
#include "engine/exchange/HitEventRing.h"
#include "link/InstanceHash.h"
#include "processor/ParameterIds.h"

#include <functional>

namespace
{
namespace paramId = hoopvane::paramId;

// Delivers press, one drag and release. Each event keeps `from` as the press point, so the editor
// measures the whole drag from where it started and the release at `to` ends the gesture there.
void dragFrom (HoopvaneEditor& editor, juce::Point<int> from, juce::Point<int> to)
{
    editor.mouseDown (eventAt (editor, from, from));
    editor.mouseDrag (eventAt (editor, to, from));
    editor.mouseUp (eventAt (editor, to, from));
}

/** Counts the change gestures the host sees. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    // Starts and ends are counted separately so a test can check that they pair up: a begin
    // without an end would leave the host's gesture open.
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }
    int begun = 0, ended = 0;
};
} // namespace

class EditorClicks : public EditorTest
{
protected:
    // The constructor's window serves tests that need no setup first; tests that must change state
    // before a window exists replace it with openEditor.
    EditorClicks() { editor = openEditor(); }
    // The layout is read from the live editor, so after `editor` is reassigned the regions come
    // from the new window.
    const hoopvane::EditorLayout& layout() { return editor->getLayout(); }
    void clickOn (juce::Rectangle<int> r) { click (*editor, r.getCentre()); }
    std::unique_ptr<HoopvaneEditor> editor;
};

// Each click reaches the control it lands on, and only the first region in the fixed order acts:
// an open overlay takes the click before the controls under it.
TEST_F (EditorClicks, FollowTheFixedOrder)
{
    const struct
    {
        const char* what;
        // Runs on the freshly opened window before the click, to open an overlay; empty for plain
        // controls.
        std::function<void (HoopvaneEditor&)> before;
        // Picks the click point from that window's layout, or a fixed x inside a strip.
        std::function<juce::Point<int> (const hoopvane::EditorLayout&)> at;
        const char* id;
        // Raw value of `id` in its own units after the click.
        float expected;
    } cases[] = {
        { "bypass", {}, [] (auto& l)
          { return l.bypassButton.getCentre(); },
          paramId::bypass,
          1.0f },
        { "KICK", {}, [] (auto& l)
          { return l.modeButtons[0].getCentre(); },
          paramId::mode,
          0.0f },
        { "SNARE", {}, [] (auto& l)
          { return l.modeButtons[1].getCentre(); },
          paramId::mode,
          1.0f },
        { "side chain row 2", {}, [] (auto& l)
          { return l.sidechainRows[2].getCentre(); },
          paramId::scSource,
          2.0f },
        { "TILT to DUAL", {}, [] (auto& l)
          { return l.resModeButton.getCentre(); },
          paramId::resMode,
          1.0f },
        { "LINK", {}, [] (auto& l)
          { return l.linkButton.getCentre(); },
          paramId::link,
          1.0f },
        { "the quick reference takes the click that closes it", [] (HoopvaneEditor& e)
          { e.setHelpOpen (true); },
          [] (auto& l)
          { return l.bypassButton.getCentre(); },
          paramId::bypass,
          0.0f },
        { "the manager closes on a click outside it", [] (HoopvaneEditor& e)
          { e.setManagerOpen (true); },
          [] (auto& l)
          { return l.hpfIcon.getCentre(); },
          paramId::outHpfSlope,
          0.0f },
        { "the manager covers the listen rows", [] (HoopvaneEditor& e)
          { e.setManagerOpen (true); },
          [] (auto& l)
          { return l.listenRows[1].getCentre(); },
          paramId::listen,
          0.0f },
        { "the manager covers the RANGE strip", [] (HoopvaneEditor& e)
          { e.setManagerOpen (true); },
          [] (auto& l)
          { return juce::Point<int> (300, l.rangeArc.y + 100); },
          paramId::range,
          -18.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every parameter goes back to its default (bypass 0, range -18), so a value left by an
        // earlier case cannot make a click look effective.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
        // A new window per case, so an overlay opened by the previous case does not stay open.
        editor = openEditor();
        if (c.before)
            c.before (*editor);
        click (*editor, c.at (layout()));
        // In the overlay cases the expected value is the default: the click closed the overlay and
        // never reached the control beneath it.
        EXPECT_EQ (raw (c.id), c.expected);
    }
}

// Two clicks on bypass must give exactly two begin/end pairs, one per click, so the host records
// two complete changes.
TEST_F (EditorClicks, AreEachOneGestureTheHostCanRecord)
{
    GestureCounter counter;
    auto* bypass = processor.getParameterState().getParameter (paramId::bypass);
    bypass->addListener (&counter);
    clickOn (layout().bypassButton);
    clickOn (layout().bypassButton);
    // Removed before `counter` goes out of scope, because the parameter would otherwise keep a
    // pointer to it.
    bypass->removeListener (&counter);
    EXPECT_EQ (counter.begun, 2);
    EXPECT_EQ (counter.ended, 2);
}

TEST_F (EditorClicks, TheFilterIconRemembersTheSlopeAndSlopesWaitForIt)
{
    set (paramId::outHpfSlope, 3.0f); // 18 dB/oct
    // Clicking the icon switches the filter off by writing slope 0, while the editor keeps 3 to
    // bring back later.
    clickOn (layout().hpfIcon);
    EXPECT_EQ (raw (paramId::outHpfSlope), 0.0f);

    clickOn (layout().hpfSlopeButtons[3]);
    EXPECT_EQ (raw (paramId::outHpfSlope), 0.0f) << "slope buttons are inert while the filter is off";

    clickOn (layout().hpfIcon);
    EXPECT_EQ (raw (paramId::outHpfSlope), 3.0f) << "back at 18 dB/oct, not the default 12";

    // The memory outlives the window.
    clickOn (layout().hpfSlopeButtons[0]);
    // Button 0 gives slope 1, because 0 means off. The icon then switches the filter off
    // remembering 1, and a window opened afterwards must still restore 1.
    clickOn (layout().hpfIcon);
    editor = openEditor();
    clickOn (layout().hpfIcon);
    EXPECT_EQ (raw (paramId::outHpfSlope), 1.0f);
}

TEST_F (EditorClicks, ListenRemembersBodyOrRing)
{
    // A reference into the layout stays valid here because this test never replaces the editor.
    const auto& rows = layout().listenRows;
    // Rows 1 and 2 pick Body (1) and Ring (2), and clicking the lit one switches listening off
    // (0). Row 0 switches off when listening is on, and otherwise turns on the last pick, which is
    // Body at first.
    clickOn (rows[0]);
    EXPECT_EQ (raw (paramId::listen), 1.0f) << "Body the first time";
    clickOn (rows[1]);
    EXPECT_EQ (raw (paramId::listen), 0.0f) << "the lit BODY row switches listening off";
    clickOn (rows[2]);
    EXPECT_EQ (raw (paramId::listen), 2.0f);
    clickOn (rows[0]);
    EXPECT_EQ (raw (paramId::listen), 0.0f);
    clickOn (rows[0]);
    EXPECT_EQ (raw (paramId::listen), 2.0f) << "Ring, picked last";
}

TEST_F (EditorClicks, LearnAndLocked)
{
    // LINK is switched on first so the test can see LEARN clear it.
    set (paramId::link, 1.0f);
    clickOn (layout().learnButton);
    EXPECT_EQ (raw (paramId::calibrate), 1.0f);
    EXPECT_EQ (raw (paramId::link), 0.0f) << "LEARN switches LINK off";

    set (paramId::link, 1.0f);
    // This export marks a learned result, which turns the same button from LEARN into LOCKED. LINK
    // is set again so that clearing it is due to this click alone.
    exports().learned.store (true);
    clickOn (layout().learnButton);
    EXPECT_EQ (raw (paramId::calibrate), 0.0f);
    EXPECT_EQ (raw (paramId::link), 0.0f) << "LOCKED discards and switches LINK and CALIBRATE off";
}

TEST_F (EditorClicks, SnarePositionAndGhostOnlyWhereTheyApply)
{
    const struct
    {
        int mode, snarePos;
        bool partner;
        float expectedPos, expectedGhost;
    } cases[] = {
        { 0, 0, true, 0.0f, 1.0f }, // kick: neither changes
        { 2, 0, true, 0.0f, 1.0f }, // tom: neither changes
        { 1, 0, false, 1.0f, 1.0f }, // snare top without a bottom partner: no ghost switch
        { 1, 1, true, 0.0f, 1.0f }, // snare bottom: position swaps back, ghost stays
        { 1, 0, true, 1.0f, 0.0f }, // snare top with a bottom partner: both
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " position " << c.snarePos << " partner " << c.partner);
        set (paramId::mode, (float) c.mode);
        set (paramId::snarePos, (float) c.snarePos);
        set (paramId::ghostMode, 1.0f);
        // The engine export stored as an int: 1 when a snare bottom partner exists.
        exports().snarePartnerAvailable.store (c.partner ? 1 : 0);
        // Ghost is clicked before the position, so it is judged at the case's starting position.
        // In the last case it switches off at the top with a partner, and only then does the
        // position move to the bottom.
        clickOn (layout().ghostButton);
        clickOn (layout().snarePosButton);
        EXPECT_EQ (raw (paramId::snarePos), c.expectedPos);
        EXPECT_EQ (raw (paramId::ghostMode), c.expectedGhost);
    }
}

// A press records the value and changes nothing; the drag moves it by range x dy / 230.
TEST_F (EditorClicks, ArcDragsAreRelativeClampedAndOneGesture)
{
    GestureCounter counter;
    auto* range = processor.getParameterState().getParameter (paramId::range);
    range->addListener (&counter);
    // The press point lies 70 pixels above the RANGE arc point.
    const auto top = juce::Point<int> (300, layout().rangeArc.y - 70);

    editor->mouseDown (eventAt (*editor, top, top));
    EXPECT_EQ (raw (paramId::range), -18.0f) << "a press alone changes nothing";
    editor->mouseDrag (eventAt (*editor, top.translated (0, 46), top));
    // The clamps show a span from -30 to 0, so 46 pixels down moves the value by 30 × 46 / 230 =
    // 6, from -18 to -24.
    EXPECT_NEAR (raw (paramId::range), -24.0f, 0.01f);
    // Drags are measured from the press point, not from the previous drag: 460 pixels would give
    // -78, which clamps to -30. The 400 pixels upward below give +34, which clamps to 0.
    editor->mouseDrag (eventAt (*editor, top.translated (0, 460), top));
    EXPECT_EQ (raw (paramId::range), -30.0f) << "clamped at the bottom";
    editor->mouseDrag (eventAt (*editor, top.translated (0, -400), top));
    EXPECT_EQ (raw (paramId::range), 0.0f) << "clamped at the top";
    editor->mouseUp (eventAt (*editor, top, top));
    range->removeListener (&counter);
    // Press, three drags and release together make a single gesture.
    EXPECT_EQ (counter.begun, 1);
    EXPECT_EQ (counter.ended, 1);
}

TEST_F (EditorClicks, TheLfStripAnswersOnlyForKicksAndLearnedLowToms)
{
    const struct
    {
        int mode;
        bool learned;
        float centroidHz;
        bool responds;
    } cases[] = { { 0, false, 0.0f, true }, { 1, true, 100.0f, false }, { 2, false, 100.0f, false }, { 2, true, 180.0f, false }, { 2, true, 120.0f, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " learned " << c.learned << " centroid " << c.centroidHz);
        set (paramId::mode, (float) c.mode);
        // Reset to 0 each case, so a strip that ignores the drag reads 0 rather than a previous
        // case's -18.
        set (paramId::lfTight, 0.0f);
        exports().learned.store (c.learned);
        exports().learnedLowCentroidHz.store (c.centroidHz);
        const auto top = juce::Point<int> (60, layout().lfArc.y - 70);
        // A 230-pixel drag downward, which must land at -18 when the strip answers.
        dragFrom (*editor, top, top.translated (0, 230));
        EXPECT_EQ (raw (paramId::lfTight), c.responds ? -18.0f : 0.0f);
    }
}

TEST_F (EditorClicks, TheManagerButtonTogglesAndIsRememberedForNewWindows)
{
    auto& registry = hoopvane::SharedInstanceRegistry::get();
    clickOn (layout().managerButton);
    EXPECT_TRUE (editor->isManagerOpen());
    // The open state is also written to the registry, which is why a window opened later starts
    // with the manager showing.
    EXPECT_TRUE (registry.managerOpenShared.load());
    EXPECT_TRUE (openEditor()->isManagerOpen()) << "a window opened later shows it too";

    clickOn (layout().managerButton);
    EXPECT_FALSE (editor->isManagerOpen());
    EXPECT_FALSE (registry.managerOpenShared.load());

    // The close mark closes this window's manager only.
    clickOn (layout().managerButton);
    // Geometry is read while the panel is open, and reused after it closes.
    const auto panel = editor->getManager().geometry().panel();
    // A point 15 pixels in from the panel's top-right corner is the close mark. It closes only
    // this window and leaves the shared flag true.
    click (*editor, { panel.getRight() - 15, panel.getY() + 15 });
    EXPECT_FALSE (editor->isManagerOpen());
    EXPECT_TRUE (registry.managerOpenShared.load());

    // With no other instance, the lowest 72 pixels of the panel count as outside.
    editor->setManagerOpen (true);
    // Ten pixels above the panel's bottom falls in that lowest strip, so the click closes the
    // manager.
    click (*editor, { panel.getCentreX(), panel.getBottom() - 10 });
    EXPECT_FALSE (editor->isManagerOpen());
}

// Lamps: a hit lights its instance, a locked partner lights with it, and all decay by 0.92.
TEST_F (EditorClicks, LampsFollowHitsAndLockedPairsLightTogether)
{
    auto& registry = hoopvane::SharedInstanceRegistry::get();
    registry.registerInstance ("a", "A", 0, 0);
    registry.registerInstance ("b", "B", 0, 0);
    const auto hashA = hoopvane::hashInstanceId ("a"), hashB = hoopvane::hashInstanceId ("b");
    // A locked pair, so a hit on A should also light B.
    registry.lockPair (hashA, hashB);
    auto& ring = hoopvane::HitEventRing::get();
    // Written before the window exists, and then the first tick of the new window must show no
    // activity for it.
    ring.write ({ hashA, 0, hoopvane::HitEvent::hit, 0, 0, 200 });
    editor = openEditor(); // a new window does not replay old hits

    editor->timerCallback();
    EXPECT_EQ (editor->getLinkActivity (hashA), 0.0f);

    ring.write ({ hashA, 0, hoopvane::HitEvent::hit, 0, 0, 255 });
    // Both lamps read 0.92 after one tick: lit and decayed once in the same tick.
    ring.write ({ hashB, 0, hoopvane::HitEvent::claim, 0, 0, 255 });
    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->getLinkActivity (hashA), 0.92f);
    EXPECT_FLOAT_EQ (editor->getLinkActivity (hashB), 0.92f) << "the locked partner lights with it";

    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->getLinkActivity (hashA), 0.92f * 0.92f);
    // After these 42 ticks in all, 0.92^42 is about 0.03, below 0.05. After 35 ticks 0.92^35 is
    // about 0.054 and would still show.
    for (int i = 0; i < 40; ++i)
        editor->timerCallback();
    EXPECT_EQ (editor->getLinkActivity (hashA), 0.0f) << "gone once under 0.05";
}
