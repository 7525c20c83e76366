/*
 * Runs the snapshot tool in-process with string streams as its output. With --out it must write
 * seven named scenes, each a 440 by 745 PNG; without --out it must return 2 and name the option on
 * the error stream.
 */
#include "SnapshotTool.h"
#include "support/TemporaryFolder.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <sstream>

TEST (SnapshotTool, WritesAFullSizePngForEveryScene)
{
    const auto folder = makeUniqueTemporaryFolder ("hoopvane-snapshot");
    std::ostringstream out, err;
    const auto code = hoopvane::tools::runSnapshotTool ({ "--out", folder.getFullPathName() }, out, err);
    ASSERT_EQ (code, 0) << err.str();

    for (const auto* name : { "kick.png", "snare.png", "snare-bottom.png", "tom.png", "tom-learned-low.png", "bypassed.png", "quick-reference.png" })
    {
        const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile (name));
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_EQ (image.getWidth(), 440) << name;
        EXPECT_EQ (image.getHeight(), 745) << name;
    }
    folder.deleteRecursively();
}

TEST (SnapshotTool, RefusesToRunWithoutAnOutputFolder)
{
    std::ostringstream out, err;
    EXPECT_EQ (hoopvane::tools::runSnapshotTool ({}, out, err), 2);
    EXPECT_NE (err.str().find ("--out"), std::string::npos);
}
