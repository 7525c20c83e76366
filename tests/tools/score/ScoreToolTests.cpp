/*
 * Runs the built score tool as a child process on a two-track session in a temporary folder, and
 * checks its printed tables, its plots and its one-line failures. SetUp writes the same synthetic
 * kick track as both kick_in and kick_out. That means the input in the session folder, the own and
 * bleed stems under session/stems and a hit-gated rendering under rendered. It also writes
 * tracks.csv and hits.csv, where the kick hits are the track's own and the snare hits are the
 * other drum. runTool passes the session, rendered and plot folders and returns the exit code with
 * the captured output. Each broken-session case damages one file before running.
 */
#include "SyntheticTrack.h"
#include "support/TemporaryFolder.h"

#include <common/AudioFiles.h>
#include <common/SessionFiles.h>

#include <gtest/gtest.h>

#include <functional>

namespace hoopvane::tools::test
{
namespace
{
    const juce::StringArray trackNames { "kick_in", "kick_out" };

    // An ASSERT inside a void helper returns only from this helper, so a failed write is recorded
    // but SetUp carries on.
    void writeWav (const juce::File& file, const std::vector<float>& samples, double sampleRate)
    {
        juce::AudioBuffer<float> buffer (1, (int) samples.size());
        buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
        juce::String error;
        ASSERT_TRUE (writeFloatWav (file, buffer, sampleRate, error)) << error;
    }

    /** A two-track session whose rendered files come from a gate driven by the true hits. */
    class ScoreTool : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Creating stems also creates its parent session folder, so every folder written below
            // exists.
            ASSERT_TRUE (stems.createDirectory().wasOk() && rendered.createDirectory().wasOk());
            const auto track = makeSyntheticTrack (8);
            const auto gated = gateByHits (track, 0.0, -40.0);
            std::vector<TrackRecord> records;
            std::vector<HitRecord> hits;
            for (const auto& name : trackNames)
            {
                // Every track gets the same input, stems and rendering; only the name differs.
                writeWav (session.getChildFile (name + ".wav"), track.input, track.sampleRate);
                writeWav (stems.getChildFile (name + ".own.wav"), track.own, track.sampleRate);
                writeWav (stems.getChildFile (name + ".bleed.wav"), track.bleed, track.sampleRate);
                writeWav (rendered.getChildFile (name + ".wav"), gated, track.sampleRate);
                records.push_back ({ name, "kick", "", "kick" });
            }
            for (const auto h : track.ownHits)
                hits.push_back ({ h, "kick", 100 });
            for (const auto h : track.otherHits)
                hits.push_back ({ h, "snare", 90 });

            juce::String error;
            ASSERT_TRUE (writeTracks (session.getChildFile ("tracks.csv"), records, error)) << error;
            ASSERT_TRUE (writeHits (session.getChildFile ("hits.csv"), hits, error)) << error;
        }

        void TearDown() override { root.deleteRecursively(); }

        struct Result
        {
            int exitCode = -1;
            juce::String output;
        };

        // If the process cannot start, the result keeps exit code -1 and empty output.
        Result runTool (const juce::StringArray& extraArguments = {}) const
        {
            juce::ChildProcess process;
            juce::StringArray command { TOOL_PATH, "--session", session.getFullPathName(), "--rendered", rendered.getFullPathName(), "--png", plots.getFullPathName() };
            command.addArray (extraArguments);
            if (! process.start (command))
                return {};
            Result result;
            // With start's default flags both standard output and standard error are captured; the
            // read returns once the child closes them, and only then is the exit code fetched.
            result.output = process.readAllProcessOutput();
            process.waitForProcessToFinish (-1);
            result.exitCode = (int) process.getExitCode();
            return result;
        }

        // Each fixture gets a fresh unique folder, and every other path lies inside it. That lets
        // TearDown's recursive delete remove everything, and lets culprit paths be given relative
        // to root.
        const juce::File root = makeUniqueTemporaryFolder ("hoopvane-score-test");
        const juce::File session = root.getChildFile ("session");
        const juce::File stems = session.getChildFile ("stems");
        const juce::File rendered = root.getChildFile ("rendered");
        const juce::File plots = root.getChildFile ("plots");
    };

    /** The output's blocks of lines, split at empty lines. */
    std::vector<juce::StringArray> blocksOf (const juce::String& output)
    {
        juce::StringArray lines;
        lines.addLines (output.trim());
        // Starts with one block, and each empty line opens a new one. Trimming first keeps leading
        // or trailing blank lines from adding blocks, but two blank lines in a row would make an
        // empty block.
        std::vector<juce::StringArray> blocks (1);
        for (const auto& line : lines)
        {
            if (line.trim().isEmpty())
                blocks.emplace_back();
            else
                blocks.back().add (line);
        }
        return blocks;
    }

    juce::StringArray cellsOf (const juce::String& row)
    {
        // Splits on spaces; "plain gate" is joined first so the gate's label stays in one cell.
        // Runs of spaces leave empty tokens, which are then dropped.
        auto cells = juce::StringArray::fromTokens (row.replace ("plain gate", "plain_gate"), " ", "");
        cells.removeEmptyStrings();
        return cells;
    }

    TEST_F (ScoreTool, PrintsEachTrackWithItsPlainGateReferenceInBothTablesAndWritesThePlots)
    {
        constexpr double rangeDb = -30.0;
        // The range is passed as its text, "-30".
        const auto result = runTool ({ "--range", juce::String (rangeDb) });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto blocks = blocksOf (result.output);
        ASSERT_EQ (blocks.size(), 3u) << "score table, bleed-timing table, PNG folder: " << result.output;
        const auto& scores = blocks[0];
        const auto& timing = blocks[1];
        // The score table has a header line and then two rows per track, the rendering first and
        // the plain gate second. The timing table has two lines before its header-plus-rows and
        // two rows per track.
        ASSERT_EQ (scores.size(), 1 + 2 * trackNames.size()) << result.output;
        ASSERT_EQ (timing.size(), 2 + 2 * trackNames.size()) << result.output;
        EXPECT_TRUE (scores[0].startsWith ("track"));
        // The header is the timing table's second line and must name the first and last bins.
        EXPECT_TRUE (timing[1].startsWith ("track") && timing[1].contains ("0-5 ms") && timing[1].contains ("60-250 ms")) << timing[1];

        for (int t = 0; t < trackNames.size(); ++t)
        {
            const auto pluginRow = cellsOf (scores[1 + 2 * t]), gateRow = cellsOf (scores[2 + 2 * t]);
            EXPECT_EQ (pluginRow[0], trackNames[t]);
            // Cell 5 is the bleed suppression; -40.0 matches the floor that SetUp passed to
            // gateByHits.
            EXPECT_EQ (pluginRow[5], "-40.0") << "the rendering's bleed suppression: " << scores[1 + 2 * t];
            EXPECT_EQ (gateRow[0], trackNames[t]);
            EXPECT_EQ (gateRow[1], "plain_gate");
            EXPECT_EQ (gateRow[3], "0.0") << "the gate opens on the own hits: " << scores[2 + 2 * t];
            // The 0.05 dB margin allows for the one-decimal rounding of the printed value.
            EXPECT_GE (gateRow[5].getDoubleValue(), rangeDb - 0.05) << "the gate's floor is the range: " << scores[2 + 2 * t];

            const auto pluginTiming = cellsOf (timing[2 + 2 * t]), gateTiming = cellsOf (timing[3 + 2 * t]);
            EXPECT_EQ (pluginTiming[0], trackNames[t]);
            EXPECT_EQ (pluginTiming[2], "-40.0") << "bleed right after the other drum's hit: " << timing[2 + 2 * t];
            EXPECT_EQ (gateTiming[1], "plain_gate");
            EXPECT_TRUE (plots.getChildFile (trackNames[t] + ".png").existsAsFile());
        }
        // The last line of the final block must name the folder the PNGs went to.
        EXPECT_TRUE (blocks[2].strings.getLast().contains (plots.getFullPathName()));
    }

    struct BrokenSessionCase
    {
        const char* name;
        const char* culprit; // relative to the test folder
        // Receives the culprit's absolute path and damages that file in place.
        std::function<void (const juce::File& culprit)> breakIt;
    };

    void PrintTo (const BrokenSessionCase& c, std::ostream* os) { *os << c.name; }

    class ScoreToolBrokenSession : public ScoreTool, public ::testing::WithParamInterface<BrokenSessionCase>
    {
    };

    TEST_P (ScoreToolBrokenSession, FailsWithOneLineNamingTheFile)
    {
        const auto culprit = root.getChildFile (GetParam().culprit);
        GetParam().breakIt (culprit);

        const auto result = runTool();
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (culprit.getFullPathName())) << result.output;
        // Trimming first lets a trailing newline through; any newline left inside means more than
        // one line was printed.
        EXPECT_FALSE (result.output.trim().containsChar ('\n')) << result.output;
    }

    const auto deleteFile = [] (const juce::File& f)
    { f.deleteFile(); };

    // 1000 samples is far shorter than the synthetic track, so the rendering's length no longer
    // matches the input.
    const auto replaceWithShortTrack = [] (const juce::File& f)
    { writeWav (f, std::vector<float> (1000, 0.0f), 48000.0); };

    INSTANTIATE_TEST_SUITE_P (Files,
                              ScoreToolBrokenSession,
                              ::testing::Values (BrokenSessionCase { "MissingRenderedTrack", "rendered/kick_out.wav", deleteFile },
                                                 BrokenSessionCase { "RenderedTrackOfOtherLength", "rendered/kick_in.wav", replaceWithShortTrack },
                                                 BrokenSessionCase { "MissingBleedStem", "session/stems/kick_out.bleed.wav", deleteFile },
                                                 BrokenSessionCase { "MissingHitList", "session/hits.csv", deleteFile }),
                              [] (const auto& testParam)
                              { return std::string (testParam.param.name); });
} // namespace
} // namespace hoopvane::tools::test
