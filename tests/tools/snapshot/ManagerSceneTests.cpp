/*
 * Tests the instance-manager scene and its snapshot on a demo session built once per suite from
 * the installed drum kit library. If the build fails, SetUp skips every fixture test. One test
 * reads the rows the scene lists for the session's own track. Another runs the snapshot tool with
 * --session and checks the manager picture's size. A third checks the tool's one-line failure on a
 * folder with no session.
 */
#include "DemoSession.h"
#include "KitLibrary.h"
#include "ManagerScene.h"
#include "SnapshotTool.h"
#include "support/TemporaryFolder.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
/** A short demo session, rendered once for all tests here. */
class ManagerSceneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = makeUniqueTemporaryFolder ("hoopvane-snapshot-session");
        hoopvane::tools::demo::SessionOptions options;
        options.outputFolder = folder.getChildFile ("session");
        options.seconds = 15.0;
        juce::String error;
        // The build error is dropped; only success is kept, so that SetUp can skip the tests.
        made = hoopvane::tools::demo::buildDemoSession (options, hoopvane::tools::demo::KitLibrary::defaultFolder(), error).has_value();
    }

    static void TearDownTestSuite() { folder.deleteRecursively(); }

    void SetUp() override
    {
        if (! made)
            GTEST_SKIP() << "the hydrogen-drumkits package (ForzeeStereo) is not installed";
    }

    // These are static inline so the suite-level setup and teardown share one folder and one flag
    // with every test.
    static inline juce::File folder;
    static inline bool made = false;
};
} // namespace

// The kick_in window lists the other six microphones, named, with kick_out locked to it.
// (Which kick is named KICK-IN may differ between runs, as in hoopvane-render.)
TEST_F (ManagerSceneTest, ListsTheSixOtherMicrophonesNamedAndTheKickPairLocked)
{
    hoopvane::tools::ManagerScene scene (folder.getChildFile ("session"));
    const juce::StringArray kickNames { "KICK KICK-IN", "KICK KICK-OUT" };
    EXPECT_TRUE (kickNames.contains (scene.getOwnName())) << scene.getOwnName();

    const auto& rows = scene.getRows();
    // Six rows, one for each microphone other than the scene's own.
    ASSERT_EQ (rows.size(), 6u);
    EXPECT_TRUE (kickNames.contains (rows[0].entry.name)) << rows[0].entry.name;
    // The first row is the other kick, never the own one, and it is paired with the own
    // microphone.
    EXPECT_NE (scene.getOwnName(), juce::String (rows[0].entry.name));
    EXPECT_TRUE (rows[0].paired) << "kick_in and kick_out are one drum";
    for (std::size_t k = 1; k < rows.size(); ++k)
    {
        // Trimming catches names that are only spaces.
        EXPECT_NE (juce::String (rows[k].entry.name).trim(), "") << "row " << k;
        EXPECT_FALSE (rows[k].paired) << rows[k].entry.name;
    }
}

TEST_F (ManagerSceneTest, TheToolWritesTheManagerBesideThePanels)
{
    const auto out = folder.getChildFile ("pictures");
    std::ostringstream output, err;
    const auto code = hoopvane::tools::runSnapshotTool ({ "--out", out.getFullPathName(), "--session", folder.getChildFile ("session").getFullPathName() }, output, err);
    ASSERT_EQ (code, 0) << err.str();

    const auto image = juce::ImageFileFormat::loadFrom (out.getChildFile ("instance-manager.png"));
    ASSERT_TRUE (image.isValid());
    // The same 440 by 745 size as the panel snapshots.
    EXPECT_EQ (image.getWidth(), 440);
    EXPECT_EQ (image.getHeight(), 745);
}

TEST (ManagerScene, AFolderWithoutASessionFailsWithOneLine)
{
    const auto empty = makeUniqueTemporaryFolder ("hoopvane-snapshot-nosession");
    std::ostringstream output, err;
    // A missing session returns 1, unlike the usage failure, which returns 2.
    EXPECT_EQ (hoopvane::tools::runSnapshotTool ({ "--out", empty.getChildFile ("out").getFullPathName(), "--session", empty.getFullPathName() }, output, err), 1);
    EXPECT_NE (err.str().find ("cannot render the session"), std::string::npos) << err.str();
    // The check above is an EXPECT, not an ASSERT, so this cleanup still runs when it fails.
    empty.deleteRecursively();
}
