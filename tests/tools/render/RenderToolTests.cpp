#include "CommandLine.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

namespace hoopvane::render::test
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double trackSeconds = 2.5;
    constexpr double hitInterval = 0.25;

    /** A mono WAV kick and a stereo AIFF snare, ten hits each. */
    class RenderedSession : public ::testing::Test
    {
    protected:
        RenderedSession()
        {
            writeTestAudio (session.getChildFile ("kick_in.wav"), kick, sampleRate);
            writeTestAudio (session.getChildFile ("snare_top.aiff"), snare, sampleRate);
        }

        juce::StringArray arguments (const juce::String& options) const
        {
            auto list = juce::StringArray::fromTokens (options, " ", "");
            list.addArray ({ "--out", outputFolder().getFullPathName(), session.getChildFile ("kick_in.wav").getFullPathName() + ":kick", session.getChildFile ("snare_top.aiff").getFullPathName() + ":snare:top" });
            list.removeEmptyStrings();
            return list;
        }

        juce::File outputFolder() const { return session.getChildFile ("rendered/mix"); }

        const juce::AudioBuffer<float> kick = makeDrumTrack (1, sampleRate, trackSeconds, hitInterval, 60.0);
        const juce::AudioBuffer<float> snare = makeDrumTrack (2, sampleRate, trackSeconds, hitInterval, 220.0);
        TemporaryFolder session;
        TemporaryFolder scratch;
    };
} // namespace

// Each track comes back as a float WAV of its own length and channel count, named after it, and
// the summary tells that both instances learned in the first pass.
TEST_F (RenderedSession, WritesAlignedFloatWavPerTrackAndLearnsFirst)
{
    const auto run = runRenderExecutable (arguments ("--block 128"), scratch);
    ASSERT_EQ (run.exitCode, 0) << run.errors;

    const std::vector<std::pair<const char*, const juce::AudioBuffer<float>*>> expected { { "kick_in.wav", &kick }, { "snare_top.wav", &snare } };
    for (const auto& [name, input] : expected)
    {
        const auto info = readTestAudio (outputFolder().getChildFile (name));
        EXPECT_EQ (info.audio.getNumChannels(), input->getNumChannels()) << name;
        EXPECT_EQ (info.audio.getNumSamples(), input->getNumSamples()) << name;
        EXPECT_EQ (info.sampleRate, sampleRate) << name;
        EXPECT_EQ (info.bitsPerSample, 32u) << name;
        EXPECT_TRUE (info.usesFloatingPoint) << name;
    }

    const auto lines = juce::StringArray::fromLines (run.output.trim());
    ASSERT_EQ (lines.size(), 4) << run.output;
    EXPECT_TRUE (lines[0].startsWith ("kick_in") && lines[0].contains ("kick") && lines[0].contains ("learned yes")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith ("snare_top") && lines[1].contains ("snare top") && lines[1].contains ("learned yes")) << lines[1];
    EXPECT_TRUE (lines[0].endsWith ("named \"KICK\"") && lines[1].endsWith ("named \"SNARE TOP\"")) << run.output;
    EXPECT_TRUE (lines[2].contains ("s of audio per second")) << lines[2];
    EXPECT_EQ (lines[3], "locked as one drum: none") << "a kick and a snare never share a drum";
    EXPECT_TRUE (run.errors.isEmpty()) << "no progress bar when stderr is not a terminal: " << run.errors;
}

TEST_F (RenderedSession, NoLearnSkipsTheLearningPass)
{
    const auto run = runRenderExecutable (arguments ("--no-learn"), scratch);
    ASSERT_EQ (run.exitCode, 0) << run.errors;
    EXPECT_FALSE (run.output.contains ("learned yes")) << run.output;
    EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 4) << run.output;
}

// Linked instances order and hash each other by id: the tool gives them ids that repeat, so a
// session renders to the same samples every time.
TEST_F (RenderedSession, RendersTheSameLinkedSessionIdenticallyTwice)
{
    std::vector<juce::AudioBuffer<float>> first;
    for (int pass = 0; pass < 2; ++pass)
    {
        const auto run = runRenderExecutable (arguments ("--block 128"), scratch);
        ASSERT_EQ (run.exitCode, 0) << run.errors;
        for (const auto* name : { "kick_in.wav", "snare_top.wav" })
        {
            auto audio = readTestAudio (outputFolder().getChildFile (name)).audio;
            if (pass == 0)
                first.push_back (std::move (audio));
            else
                for (int c = 0; c < audio.getNumChannels(); ++c)
                    for (int i = 0; i < audio.getNumSamples(); ++i)
                        ASSERT_EQ (audio.getSample (c, i), first[name[0] == 'k' ? 0 : 1].getSample (c, i)) << name << " channel " << c << " sample " << i;
        }
    }
}

// Two microphones on one kick, the outer one half a millisecond later: the instances find out by
// themselves that they hear the same drum, and the tool says when. The hits are far enough apart
// for the gate to close between them, so each one counts.
TEST (RenderLinkedSession, TwoMicrophonesOfOneKickLock)
{
    TemporaryFolder session, scratch;
    const auto inside = makeDrumTrack (1, sampleRate, 20.0, 1.2, 60.0);
    juce::AudioBuffer<float> outside (1, inside.getNumSamples());
    outside.clear();
    const int offset = (int) (0.0005 * sampleRate);
    outside.copyFrom (0, offset, inside, 0, 0, inside.getNumSamples() - offset);
    writeTestAudio (session.getChildFile ("kick_in.wav"), inside, sampleRate);
    writeTestAudio (session.getChildFile ("kick_out.wav"), outside, sampleRate);

    const juce::StringArray arguments { "--no-learn", "--out", session.getChildFile ("out").getFullPathName(), session.getChildFile ("kick_in.wav").getFullPathName() + ":kick", session.getChildFile ("kick_out.wav").getFullPathName() + ":kick" };
    const auto run = runRenderExecutable (arguments, scratch);
    ASSERT_EQ (run.exitCode, 0) << run.errors;

    const auto lines = juce::StringArray::fromLines (run.output.trim());
    const auto lockLine = lines.indexOf ("locked as one drum:");
    ASSERT_GE (lockLine, 0) << run.output;
    ASSERT_EQ (lines.size(), lockLine + 2) << run.output;
    const auto lock = lines[lockLine + 1];
    EXPECT_TRUE (lock.contains ("kick_in") && lock.contains ("kick_out") && lock.contains ("of the rendering pass")) << lock;
    // Locked, they name themselves as one kick's two microphones.
    EXPECT_TRUE (run.output.contains ("named \"KICK KICK-IN\"") && run.output.contains ("named \"KICK KICK-OUT\"")) << run.output;
}

// Paths may hold colons: the mode and position are read from the right.
TEST (RenderCommandLine, SplitsTrackArgumentsFromTheRight)
{
    const auto plain = parseTrackArgument ("a:b.wav:tom");
    EXPECT_EQ (plain.file.getFileName(), "a:b.wav");
    EXPECT_EQ (plain.mode, "tom");
    EXPECT_TRUE (plain.position.isEmpty());

    const auto snare = parseTrackArgument ("c:d.wav:snare:bottom");
    EXPECT_EQ (snare.file.getFileName(), "c:d.wav");
    EXPECT_EQ (snare.mode, "snare");
    EXPECT_EQ (snare.position, "bottom");
}
// A learned session saved by the tool renders again from its states as a reloaded project would:
// no learning pass, and every instance starts learned.
TEST_F (RenderedSession, SavedStatesRenderTheSessionAgainWithoutLearning)
{
    const auto states = session.getChildFile ("states");
    const auto first = runRenderExecutable (arguments ("--save-state " + states.getFullPathName()), scratch);
    ASSERT_EQ (first.exitCode, 0) << first.errors;
    ASSERT_TRUE (states.getChildFile ("kick_in.state").existsAsFile());
    ASSERT_TRUE (states.getChildFile ("snare_top.state").existsAsFile());

    const auto reloaded = session.getChildFile ("reloaded");
    auto again = arguments ("--load-state " + states.getFullPathName());
    again.set (again.indexOf ("--out") + 1, reloaded.getFullPathName());
    const auto second = runRenderExecutable (again, scratch);
    ASSERT_EQ (second.exitCode, 0) << second.errors;

    const auto lines = juce::StringArray::fromLines (second.output.trim());
    EXPECT_TRUE (lines[0].contains ("learned yes")) << second.output;
    EXPECT_TRUE (lines[1].contains ("learned yes")) << second.output;
    EXPECT_FALSE (second.output.contains ("learning pass")) << second.output;

    const auto missing = runRenderExecutable (arguments ("--load-state " + session.getChildFile ("none").getFullPathName()), scratch);
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_TRUE (missing.errors.contains ("cannot read the saved state")) << missing.errors;
}

} // namespace hoopvane::render::test
