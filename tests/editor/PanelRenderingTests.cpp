/*
 * Pixel tests of the editor's painting, built on the pixelsMatching, pixelsChanged and
 * channelDistance helpers from the test support header. Most tests set parameters and engine
 * exports before openEditor, take a snapshot, and compare regions with the cached background
 * plate: a region that matches the plate means nothing was drawn over it. This is how the tests
 * check that the bypass view, the ghost button, the LF focus arc, the LEARN bar and the level ring
 * each appear only under their stated conditions. The remaining tests render text, the background
 * or single panel sections straight into images, with no editor window.
 */
#include "EditorTestSupport.h"
#include "editor/EditorPalette.h"
#include "editor/PanelSections.h"
#include "editor/StaticBackground.h"
#include "processor/ParameterIds.h"

#include <cmath>

namespace
{
using hoopvane::Knob;
namespace paramId = hoopvane::paramId;

// Returns a point at angle radians clockwise from twelve o'clock: sin moves right and cos is
// subtracted because screen y grows downward. Angle 0 at radius 108 around (220, 231) gives (220,
// 123).
juce::Point<int> onCircle (juce::Point<float> c, float radius, float angle)
{
    return juce::Point<float> (c.x + radius * std::sin (angle), c.y - radius * std::cos (angle)).roundToInt();
}

// Returns a square of side 2 * half + 1 centred on p; the default half of 3 gives a 7 by 7 box
// starting at p - 3.
juce::Rectangle<int> around (juce::Point<int> p, int half = 3)
{
    return { p.x - half, p.y - half, 2 * half + 1, 2 * half + 1 };
}

/** The plate as the window shows it when bypassed: the background under half-black. */
juce::Colour dimmed (juce::Colour c)
{
    // Alpha 0x80 is 128 of 255, so black at roughly half strength is laid over the colour, as the
    // bypass view is expected to do within the tests' tolerance of 2 per channel.
    return c.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
}
} // namespace

TEST (PanelText, ACaptionDrawsPixels)
{
    // Without a typeface JUCE finds, every caption on the panel would silently stay blank.
    EXPECT_FALSE (juce::Font::findAllTypefaceNames().isEmpty());

    // The image starts fully transparent, so any pixel with alpha above 128 after drawing can only
    // come from the glyphs.
    juce::Image image (juce::Image::ARGB, 120, 20, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (hoopvane::textHeight::bold (hoopvane::textHeight::label));
        g.drawText ("SENSITIVITY", image.getBounds(), juce::Justification::centred, false);
    }
    // More than 40 such pixels shows the caption was actually rasterised, not only laid out.
    EXPECT_GT (pixelsMatching (image, image.getBounds(), [] (juce::Colour c)
                               { return c.getAlpha() > 128; }),
               40);
}

TEST (StaticBackground, IsTheSameImageEveryTimeAndFillsTheWindow)
{
    // 440 by 745 is the window size the other tests snapshot, so the background must cover exactly
    // that rectangle.
    const auto layout = hoopvane::EditorLayout::forSize (440, 745);
    const auto first = hoopvane::renderBackground (layout);
    const auto second = hoopvane::renderBackground (layout);
    ASSERT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 440, 745));
    // Zero differing pixels at tolerance 0 shows the render is deterministic, which is what lets
    // other tests compare snapshots against the plate.
    EXPECT_EQ (pixelsChanged (first, second, first.getBounds(), 0), 0);

    // Opaque everywhere, and the sections carry their tints: olive, bronze, navy.
    EXPECT_EQ (pixelsMatching (first, first.getBounds(), [] (juce::Colour c)
                               { return c.getAlpha() != 255; }),
               0);
    // Each point is sampled inside one section, and its dominant channel identifies the tint:
    // green over blue, red over blue, blue over red.
    const auto olive = first.getPixelAt (67, 480), bronze = first.getPixelAt (167, 610), navy = first.getPixelAt (67, 600);
    EXPECT_GT (olive.getGreen(), olive.getBlue());
    EXPECT_GT (bronze.getRed(), bronze.getBlue());
    EXPECT_GT (navy.getBlue(), navy.getRed());
}

TEST_F (EditorTest, BypassedViewShowsOnlyTheDimmedPlateAndTheTwoButtons)
{
    set (paramId::bypass, 1.0f);
    exports().inputLevel.store (1.0f);
    exports().learned.store (true);
    auto editor = openEditor();
    const auto image = snapshot (*editor);
    const auto& plate = editor->getBackgroundImage();
    const auto& layout = editor->getLayout();

    for (int i = 0; i < hoopvane::numKnobs; ++i)
    {
        const auto k = (Knob) i;
        // The expression is true only for a visible knob other than range and lfTight, so those
        // two are the only knobs allowed to stay visible while bypassed.
        EXPECT_FALSE (k != Knob::range && k != Knob::lfTight && editor->getKnob (k).isVisible()) << "knob " << i;
    }
    // No child component covers the dial centre, so clicks there reach the editor itself.
    EXPECT_EQ (editor->getComponentAt (juce::Point<int> (220, 231)), editor.get());

    // Mode buttons, LEARN, the level ring and the lower controls are not drawn: the plate shows, dimmed.
    const juce::Point<int> hidden[] = { layout.modeButtons[0].getCentre(), layout.modeButtons[2].getCentre(), layout.learnButton.getCentre(), onCircle ({ 220.0f, 231.0f }, 108.0f, juce::MathConstants<float>::pi * 1.3f), layout.sidechainRows[0].getCentre(), layout.listenRows[0].getCentre() };
    for (const auto& p : hidden)
        EXPECT_LE (channelDistance (image.getPixelAt (p.x, p.y), dimmed (plate.getPixelAt (p.x, p.y))), 2) << p.x << ", " << p.y;

    // The power button in its bypassed colours, and the help button on top of the dimming.
    const auto bypass = layout.bypassButton.getCentre();
    // The sampled pixel is offset from the button's centre so that it falls on the button face
    // rather than on its symbol.
    EXPECT_LE (channelDistance (image.getPixelAt (bypass.x - 8, bypass.y + 4), hoopvane::palette::bgDeep), 2);
    // The help button stays drawn on top of the dim, so more than 10 of its pixels differ from the
    // plain plate.
    EXPECT_GT (pixelsChanged (image, plate, layout.helpButton), 10);
}

TEST_F (EditorTest, GhostButtonOnlyForASnareTop)
{
    const struct
    {
        int mode, snarePosition;
        bool partner, drawn;
    } cases[] = { { 1, 0, true, true }, { 1, 0, false, true }, { 1, 1, true, false }, { 0, 0, true, false }, { 2, 0, true, false } };

    for (const auto& c : cases)
    {
        set (paramId::mode, (float) c.mode);
        set (paramId::snarePos, (float) c.snarePosition);
        exports().snarePartnerAvailable.store (c.partner ? 1 : 0);
        auto editor = openEditor();
        const auto image = snapshot (*editor);
        // More than 100 pixels inside ghostButton differing from the plate counts as drawn, which
        // ignores stray antialiasing.
        const bool drawn = pixelsChanged (image, editor->getBackgroundImage(), editor->getLayout().ghostButton) > 100;
        EXPECT_EQ (drawn, c.drawn) << "mode " << c.mode << ", position " << c.snarePosition << ", partner " << c.partner;
    }
}

TEST_F (EditorTest, LfFocusArcForKicksAndLowLearnedToms)
{
    const struct
    {
        int mode;
        bool learned;
        float lowCentroidHz;
        bool drawn;
    } cases[] = {
        { 0, false, 0.0f, true },
        { 1, true, 90.0f, false },
        { 2, false, 90.0f, false },
        { 2, true, 95.0f, true },
        { 2, true, 180.0f, false },
        { 2, true, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        set (paramId::mode, (float) c.mode);
        exports().learned.store (c.learned);
        exports().learnedLowCentroidHz.store (c.lowCentroidHz);
        auto editor = openEditor();
        const auto image = snapshot (*editor);
        // The arc's dark track, halfway along, left of the dial.
        const auto trackPoint = onCircle (editor->getLayout().lfArc.toFloat(), 144.0f, -juce::MathConstants<float>::pi * 0.625f);
        // More than 20 of the 49 pixels in the 7 by 7 box must differ by over 8 per channel, so a
        // faint edge does not count as the track.
        const bool drawn = pixelsChanged (image, editor->getBackgroundImage(), around (trackPoint), 8) > 20;
        EXPECT_EQ (drawn, c.drawn) << "mode " << c.mode << ", learned " << c.learned << ", centroid " << c.lowCentroidHz;
    }
}

TEST_F (EditorTest, LearnButtonShowsProgressWhileLearningAndLockedWhenLearned)
{
    const auto& layout = hoopvane::EditorLayout::forSize (440, 745);
    // Above the count text: the left end of the bar, and its right end.
    const juce::Point<int> barStart { layout.learnButton.getX() + 5, layout.learnButton.getY() + 3 };
    // Both points sit 3 pixels below the button's top, 5 pixels in from each side, above where the
    // hit count is printed.
    const juce::Point<int> barEnd { layout.learnButton.getRight() - 5, layout.learnButton.getY() + 3 };
    const auto brightness = [] (juce::Colour c)
    { return (int) c.getRed() + c.getGreen() + c.getBlue(); };

    const struct
    {
        int hits;
        bool startLit, endLit;
    } cases[] = { { 0, false, false }, { 3, true, false }, { 8, true, true } };
    for (const auto& c : cases)
    {
        exports().learning.store (true);
        exports().learnHitCount.store (c.hits);
        auto editor = openEditor();
        const auto image = snapshot (*editor);
        const auto unlit = hoopvane::palette::accent.darker (0.25f);
        // Lit means more than 30 above the summed brightness of the accent colour darkened by a
        // quarter, the colour taken here for the unlit bar.
        EXPECT_EQ (brightness (image.getPixelAt (barStart.x, barStart.y)) > brightness (unlit) + 30, c.startLit) << c.hits << "/8";
        EXPECT_EQ (brightness (image.getPixelAt (barEnd.x, barEnd.y)) > brightness (unlit) + 30, c.endLit) << c.hits << "/8";
    }

    exports().learning.store (false);
    exports().learned.store (true);
    auto editor = openEditor();
    const auto locked = snapshot (*editor).getPixelAt (barStart.x, barStart.y);
    // Once learned and no longer learning, the same spot shows darkened green instead of the
    // progress bar.
    EXPECT_LE (channelDistance (locked, hoopvane::palette::green.darker (0.2f)), 3);
}

TEST_F (EditorTest, LevelRingIsEmptyAtSilenceAndLightsFromTheStart)
{
    const juce::Point<float> centre { 220.0f, 231.0f };
    const auto segmentMiddle = [&] (int i)
    {
        // Segment i's middle lies at 1.25π + (i + 0.5) * step; 28 segments span 1.5π, so step is
        // about 0.168 radians and segment 0's middle sits at about 1.25π + 0.084.
        const float step = juce::MathConstants<float>::pi * 1.5f / 28.0f;
        return onCircle (centre, 108.0f, juce::MathConstants<float>::pi * 1.25f + ((float) i + 0.5f) * step);
    };

    // NaN is treated like silence here: every one of the 28 segments must show the unlit well
    // colour.
    for (const float silent : { 0.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        exports().inputLevel.store (silent);
        exports().inputPeakHold.store (silent);
        auto editor = openEditor();
        const auto image = snapshot (*editor);
        for (int i = 0; i < 28; ++i)
        {
            const auto p = segmentMiddle (i);
            EXPECT_LE (channelDistance (image.getPixelAt (p.x, p.y), hoopvane::palette::well), 3) << "segment " << i;
        }
    }

    // A level of -30 dB must light the first segment green but leave the last one unlit, so the
    // ring fills from its start.
    exports().inputLevel.store (juce::Decibels::decibelsToGain (-30.0f));
    exports().inputPeakHold.store (0.0f);
    auto editor = openEditor();
    const auto image = snapshot (*editor);
    const auto first = segmentMiddle (0), last = segmentMiddle (27);
    EXPECT_LE (channelDistance (image.getPixelAt (first.x, first.y), hoopvane::palette::green), 3);
    EXPECT_LE (channelDistance (image.getPixelAt (last.x, last.y), hoopvane::palette::well), 3);
}

TEST (PanelSections, EachSectionPaintsAloneFromAView)
{
    const auto layout = hoopvane::EditorLayout::forSize (440, 745);
    hoopvane::PanelView view;
    view.mode = 1;
    view.learning = true;
    view.learnHitCount = 3;
    juce::Path scratch, outline;

    juce::Image image (juce::Image::ARGB, 440, 745, true);
    juce::Graphics g (image);
    // The sections share one Graphics and scratch path; paintLowerKnobs runs with no knob
    // components to show that it tolerates their absence.
    hoopvane::PanelPaint p { g, layout, view, {}, scratch };
    hoopvane::paintSnarePosition (p);
    hoopvane::paintLearnButton (p);
    hoopvane::paintContextSwitch (p, outline);
    hoopvane::paintLowerKnobs (p); // no knob components: nothing to paint, nothing to crash

    const auto blank = juce::Image (juce::Image::ARGB, 440, 745, true);
    // Each section paints only its own rectangle: the snare position and LEARN areas gain more
    // than 500 pixels, while the ghost button area stays blank.
    EXPECT_GT (pixelsChanged (image, blank, layout.snarePosButton, 0), 500);
    EXPECT_GT (pixelsChanged (image, blank, layout.learnButton, 0), 500);
    EXPECT_EQ (pixelsChanged (image, blank, layout.ghostButton, 0), 0);

    // The CONTEXT switch hangs below the dial, between the ends of the level ring.
    EXPECT_TRUE (outline.contains (220.0f, 360.0f));
    EXPECT_FALSE (outline.contains (220.0f, 300.0f));
    EXPECT_FALSE (outline.contains (220.0f, 385.0f));
}
