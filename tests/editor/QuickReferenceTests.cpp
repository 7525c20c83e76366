/*
 * Tests the quick reference overlay and the manual link. The layout test pins the 16 entry boxes
 * to a two-column grid and fixes where the manual link sits. The editor test opens help and checks
 * that each entry's title and description are drawn while the knobs are hidden, and that closing
 * help shows the knobs again. The last test replaces the URL opener with a recorder, then uses
 * ManualLink::addressFor on binary paths in a temporary folder to show that an installed
 * manual.html is preferred over the web page.
 */
#include "EditorTestSupport.h"
#include "editor/ManualLink.h"
#include "editor/QuickReference.h"
#include "support/TemporaryFolder.h"

namespace quickReference = hoopvane::quickReference;

TEST (QuickReference, EntriesStandInTwoColumnsFrom58To576)
{
    // The rows are spaced 74 pixels apart, starting at 58.
    const int rows[] = { 58, 132, 206, 280, 354, 428, 502, 576 };
    ASSERT_EQ (quickReference::entries().size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        const auto box = quickReference::entryBounds (i, 440);
        EXPECT_EQ (box.getY(), rows[i % 8]) << quickReference::entries()[(size_t) i].title;
        // Entries 0 to 7 form the left column at x 22 and entries 8 to 15 the right column at x
        // 234; with width 196 the gap between columns is 16, and the right column ends at 430.
        EXPECT_EQ (box.getX(), i < 8 ? 22 : 234) << quickReference::entries()[(size_t) i].title;
        EXPECT_EQ (box.getWidth(), 196);
    }
    // The eighth row at 576 plus 68 puts the last divider at 644.
    EXPECT_EQ (quickReference::entryBounds (7, 440).getY() + 68, 644); // the last divider
    EXPECT_EQ (quickReference::manualLinkBounds (440, 745), juce::Rectangle<int> (14, 723, 424, 28));
    EXPECT_STREQ (quickReference::entries()[0].title, "LEARN");
    EXPECT_STREQ (quickReference::entries()[8].title, "MODE");
}

TEST_F (EditorTest, QuickReferenceCoversThePanelAndHidesTheKnobs)
{
    auto editor = openEditor();
    editor->setHelpOpen (true);
    EXPECT_FALSE (editor->getKnob (hoopvane::Knob::sens).isVisible());
    EXPECT_FALSE (editor->getKnob (hoopvane::Knob::outLpfFreq).isVisible());

    const auto image = snapshot (*editor);
    for (int i = 0; i < 16; ++i)
    {
        const auto box = quickReference::entryBounds (i, 440);
        // Each box's top 16 pixels hold the accent-coloured title, and the 46 pixels starting 18
        // down hold the description.
        const auto title = box.withHeight (16);
        const auto description = box.withTrimmedTop (18).withHeight (46);
        EXPECT_GT (pixelsMatching (image, title, isAccentLike), 15) << quickReference::entries()[(size_t) i].title;
        // The description text is taken to be bright and nearly grey, with brightness above 0.4
        // and saturation below 0.2.
        EXPECT_GT (pixelsMatching (image, description, [] (juce::Colour c)
                                   { return c.getBrightness() > 0.4f && c.getSaturation() < 0.2f; }),
                   30)
            << quickReference::entries()[(size_t) i].title;
    }

    editor->setHelpOpen (false);
    EXPECT_TRUE (editor->getKnob (hoopvane::Knob::sens).isVisible());
}

TEST_F (EditorTest, ManualLinkOpensTheInstalledPageOrTheMakersSite)
{
    auto editor = openEditor();
    juce::Array<juce::URL> opened;
    // The recorder replaces the real opener, so the test launches no browser and sees the exact
    // URL.
    editor->setManualOpener ([&opened] (const juce::URL& url)
                             { opened.add (url); });
    editor->openManual();

    // The test program carries no manual beside it: the maker's page.
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0].toString (false), "https://tarvex.audio/plugins/hoopvane/manual");
    EXPECT_EQ (editor->getManualLinkBounds(), juce::Rectangle<int> (14, 723, 424, 28));

    // addressFor takes the path of the plugin binary; while no manual.html exists beside either
    // bundle it returns a non-file address.
    const auto folder = makeUniqueTemporaryFolder ("hoopvane-manual");
    const auto vst3Binary = folder.getChildFile ("Hoopvane.vst3/Contents/x86_64-linux/Hoopvane.so");
    const auto lv2Binary = folder.getChildFile ("Hoopvane.lv2/libHoopvane.so");
    EXPECT_FALSE (hoopvane::ManualLink::addressFor (vst3Binary).isLocalFile());

    const auto vst3Manual = folder.getChildFile ("Hoopvane.vst3/Contents/Resources/manual.html");
    const auto lv2Manual = folder.getChildFile ("Hoopvane.lv2/manual.html");
    for (const auto& manual : { vst3Manual, lv2Manual })
    {
        // The VST3 manual sits in the bundle's Contents/Resources, and the LV2 manual at the
        // bundle root; each file is written only after its folder exists.
        manual.getParentDirectory().createDirectory();
        manual.replaceWithText ("<html></html>");
    }
    EXPECT_EQ (hoopvane::ManualLink::addressFor (vst3Binary).getLocalFile(), vst3Manual);
    EXPECT_EQ (hoopvane::ManualLink::addressFor (lv2Binary).getLocalFile(), lv2Manual);
    // The folder is removed so that later runs start without a manual.
    folder.deleteRecursively();
}
