/*
 * Pins the geometry of a 440 by 745 window: each named region, the repeated rows and slope
 * buttons, and where each knob component sits. Tables pair a member pointer or a Knob value with
 * its expected rectangle, so a single loop checks a whole table. Hit-testing is checked too. A
 * knob component takes a click only inside its disc, and the tall RANGE and LF_TIGHT knobs leave
 * points inside their bounds to the editor. CircularSlider accepts exactly the circle inscribed in
 * its bounds.
 */
#include "EditorTestSupport.h"
#include "editor/KnobWidget.h"

namespace
{
using hoopvane::EditorLayout;
using hoopvane::Knob;
using R = juce::Rectangle<int>;

struct RegionCase
{
    const char* name;
    // Pointer to a rectangle member of EditorLayout; `layout.*region` reads that member from any
    // layout.
    R EditorLayout::*region;
    R expected;
};

// sensKnobArea matches the bounds expected for the SENS knob component below, so that component
// sits on its region.
const RegionCase regionCases[] = {
    { "bypassButton", &EditorLayout::bypassButton, { 16, 16, 24, 24 } },
    { "helpButton", &EditorLayout::helpButton, { 48, 18, 20, 20 } },
    { "learnButton", &EditorLayout::learnButton, { 16, 60, 60, 22 } },
    { "linkStrip", &EditorLayout::linkStrip, { 138, 62, 165, 18 } },
    { "linkButton", &EditorLayout::linkButton, { 16, 92, 50, 20 } },
    { "managerButton", &EditorLayout::managerButton, { 70, 92, 22, 20 } },
    { "managerAnchor", &EditorLayout::managerAnchor, { 16, 92, 408, 50 } },
    { "snarePosButton", &EditorLayout::snarePosButton, { 328, 92, 100, 20 } },
    { "sensKnobArea", &EditorLayout::sensKnobArea, { 130, 141, 180, 180 } },
    { "sidechainSection", &EditorLayout::sidechainSection, { 27, 421, 80, 108 } },
    { "dynamicsSection", &EditorLayout::dynamicsSection, { 117, 421, 100, 229 } },
    { "toneSection", &EditorLayout::toneSection, { 231, 421, 100, 229 } },
    { "listenSection", &EditorLayout::listenSection, { 341, 421, 72, 108 } },
    { "hpfSection", &EditorLayout::hpfSection, { 27, 533, 80, 117 } },
    { "lpfSection", &EditorLayout::lpfSection, { 341, 533, 72, 117 } },
    { "ghostButton", &EditorLayout::ghostButton, { 145, 536, 44, 22 } },
    { "resModeButton", &EditorLayout::resModeButton, { 255, 536, 52, 22 } },
    { "hpfIcon", &EditorLayout::hpfIcon, { 55, 541, 24, 14 } },
    { "lpfIcon", &EditorLayout::lpfIcon, { 365, 541, 24, 14 } },
    { "manualLink", &EditorLayout::manualLink, { 14, 723, 424, 28 } },
};

struct KnobCase
{
    Knob knob;
    R expected;
};

const KnobCase knobCases[] = {
    { Knob::sens, { 130, 141, 180, 180 } },
    { Knob::range, { 375, 161, 60, 140 } },
    { Knob::sustain, { 145, 575, 44, 44 } },
    { Knob::attack, { 145, 462, 44, 44 } },
    { Knob::boostFreq, { 243, 462, 34, 34 } },
    { Knob::cutFreq, { 285, 462, 34, 34 } },
    { Knob::resGain, { 259, 575, 44, 44 } },
    { Knob::lfTight, { 5, 161, 60, 140 } },
    { Knob::outHpfFreq, { 49, 559, 36, 36 } },
    { Knob::outLpfFreq, { 359, 559, 36, 36 } },
};
} // namespace

TEST (EditorLayout, RegionsOfA440PixelWindow)
{
    // forSize computes every region from the window size; the expected values hold only for 440 by
    // 745.
    const auto layout = EditorLayout::forSize (440, 745);
    for (const auto& c : regionCases)
        EXPECT_EQ (layout.*(c.region), c.expected) << c.name;

    EXPECT_EQ (layout.modeButtons[0], R (260, 18, 52, 26));
    EXPECT_EQ (layout.modeButtons[1], R (318, 18, 52, 26));
    EXPECT_EQ (layout.modeButtons[2], R (376, 18, 52, 26));
    // The two arc anchors are points, not rectangles, both at y 231, which is also the height of
    // the SENS centre.
    EXPECT_EQ (layout.rangeArc, juce::Point<int> (235, 231));
    EXPECT_EQ (layout.lfArc, juce::Point<int> (205, 231));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (layout.sidechainRows[(size_t) i], R (34, 445 + 20 * i, 66, 17)) << "side-chain row " << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (layout.listenRows[(size_t) i], R (351, 443 + 24 * i, 52, 20)) << "listen row " << i;

    // A 2 by 2 grid: index 0 and 1 form the top row, columns 31 pixels apart, rows 17 apart.
    const R hpfSlopes[] = { { 38, 611, 28, 14 }, { 69, 611, 28, 14 }, { 38, 628, 28, 14 }, { 69, 628, 28, 14 } };
    const R lpfSlopes[] = { { 348, 611, 28, 14 }, { 379, 611, 28, 14 }, { 348, 628, 28, 14 }, { 379, 628, 28, 14 } };
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ (layout.hpfSlopeButtons[k], hpfSlopes[k]) << "HPF slope " << k;
        EXPECT_EQ (layout.lpfSlopeButtons[k], lpfSlopes[k]) << "LPF slope " << k;
    }
}

TEST_F (EditorTest, KnobComponentsSitOnTheirRegionsAndOnlyTheirDiscsTakeClicks)
{
    auto editor = openEditor();
    EXPECT_EQ (editor->getWidth(), 440);
    EXPECT_EQ (editor->getHeight(), 745);
    for (const auto& c : knobCases)
        EXPECT_EQ (editor->getKnob (c.knob).getBounds(), c.expected) << (int) c.knob;

    struct Probe
    {
        const char* where;
        juce::Point<int> point;
        juce::Component* expected;
    };
    // SENS spans 130 to 310 with centre (220, 231) and radius 90. Each corner probe is 88 pixels
    // off in x and y, about 124 from the centre, so it falls outside the disc and goes to the
    // editor.
    const Probe probes[] = {
        { "SENS centre", { 220, 231 }, &editor->getKnob (Knob::sens) },
        { "SENS top-left corner", { 132, 143 }, editor.get() },
        { "SENS bottom-right corner", { 307, 318 }, editor.get() },
        { "RANGE knob bounds", { 405, 231 }, editor.get() },
        { "LF_TIGHT knob bounds", { 35, 231 }, editor.get() },
        { "SUSTAIN", { 167, 597 }, &editor->getKnob (Knob::sustain) },
        { "low-pass frequency", { 377, 577 }, &editor->getKnob (Knob::outLpfFreq) },
        { "plate", { 220, 700 }, editor.get() },
    };
    for (const auto& p : probes)
        EXPECT_EQ (editor->getComponentAt (p.point), p.expected) << p.where;
}

TEST (CircularSlider, TakesOnlyTheInscribedCircle)
{
    hoopvane::CircularSlider slider;
    // Bounds of 180 give centre (90, 90) and radius 90.
    slider.setBounds (0, 0, 180, 180);
    const struct
    {
        int x, y;
        bool hits;
    } cases[] = { { 90, 90, true }, { 90, 0, true }, { 0, 90, true }, { 27, 27, true }, { 26, 26, false }, { 0, 0, false }, { 179, 179, false }, { 179, 0, false } };
    for (const auto& c : cases)
        EXPECT_EQ (slider.hitTest (c.x, c.y), c.hits) << c.x << ", " << c.y;
}
