/*
 * Tests drawTrackPlot, which draws a track's input and output in two panels placed by plotLayout,
 * and also tests writePng. plotOf plots a SyntheticTrack's input against any output, and
 * differingPixels compares two rectangles pixel by pixel. The tests check three things: identical
 * signals draw identical panels, a written PNG decodes at the default size, and the gain trace
 * sits on the row that rowOfDecibels gives for the applied gain.
 */
#include "SyntheticTrack.h"

#include <ScorePlot.h>

#include <gtest/gtest.h>

#include <cmath>

namespace hoopvane::tools::test
{
namespace
{
    // Reads both rectangles at the same offsets using a's width and height, so b must be at least
    // as large as a.
    int differingPixels (const juce::Image& image, juce::Rectangle<int> a, juce::Rectangle<int> b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (image.getPixelAt (a.getX() + x, a.getY() + y) != image.getPixelAt (b.getX() + x, b.getY() + y))
                    ++count;
        return count;
    }

    juce::Image plotOf (const SyntheticTrack& track, const std::vector<float>& output)
    {
        return drawTrackPlot ({ track.input.data(), output.data(), track.numSamples(), track.ownHits, track.otherHits, "kick_in", track.sampleRate });
    }

    // The tests look pixels up in these panels, so this layout must match the one drawTrackPlot
    // draws at the default size.
    const PlotLayout layout = plotLayout (defaultPlotWidth, defaultPlotHeight);

    TEST (ScorePlot, IdenticalInputAndOutputDrawIdenticalLevels)
    {
        ASSERT_EQ (layout.inputPanel.getWidth(), layout.outputPanel.getWidth());
        ASSERT_EQ (layout.inputPanel.getHeight(), layout.outputPanel.getHeight());

        const auto track = makeSyntheticTrack (6);
        // A unity gain draws its trace along the top rows of the input panel only.
        constexpr int unityTraceRows = 2;
        // Leaving out the top rows leaves out the unity gain trace, which is drawn only in the
        // input panel; everything below must match exactly.
        EXPECT_EQ (differingPixels (plotOf (track, track.input), layout.inputPanel.withTrimmedTop (unityTraceRows), layout.outputPanel.withTrimmedTop (unityTraceRows)), 0);
    }

    TEST (ScorePlot, WrittenPngDecodesAtThePlotSizeAndShowsTheGatedOutput)
    {
        const auto track = makeSyntheticTrack (6);
        const juce::TemporaryFile png (".png");
        juce::String error;
        ASSERT_TRUE (writePng (plotOf (track, gateByHits (track, 0.0, -40.0)), png.getFile(), error)) << error;

        const auto decoded = juce::ImageFileFormat::loadFrom (png.getFile());
        ASSERT_TRUE (decoded.isValid());
        EXPECT_EQ (decoded.getWidth(), defaultPlotWidth);
        EXPECT_EQ (decoded.getHeight(), defaultPlotHeight);
        // The gate removed the bleed bursts from the lower panel: many columns change.
        EXPECT_GT (differingPixels (decoded, layout.inputPanel, layout.outputPanel), layout.inputPanel.getWidth());
    }

    TEST (ScorePlot, GainTraceSitsAtTheGainAppliedOnTheSharedDecibelScale)
    {
        constexpr double cutDb = -30.0;
        // A default track whose hit lists stay as constructed; only its input is filled here, and
        // its default sample rate is used.
        SyntheticTrack track;
        juce::Random random (3);
        // One second of noise: the first half passes at unity and the second half is cut by cutDb,
        // about a factor of 0.0316.
        const int length = (int) track.sampleRate;
        std::vector<float> output;
        for (int i = 0; i < length; ++i)
        {
            track.input.push_back (0.5f * (2.0f * random.nextFloat() - 1.0f));
            output.push_back (track.input.back() * (i < length / 2 ? 1.0f : (float) std::pow (10.0, cutDb / 20.0)));
        }
        const auto image = plotOf (track, output);

        const auto topOfTrace = [&] (int column)
        {
            // Scans down from the panel's top and returns the first row drawn in the gain trace
            // colour, or -1 if the column has none.
            for (int y = layout.inputPanel.getY(); y < layout.inputPanel.getBottom(); ++y)
                if (image.getPixelAt (layout.inputPanel.getX() + column, y) == gainTraceColour)
                    return y;
            return -1;
        };
        const int width = layout.inputPanel.getWidth();
        // The columns at a quarter and three quarters of the width lie well inside the unity half
        // and the cut half; one row of tolerance allows for rounding.
        EXPECT_NEAR (topOfTrace (width / 4), rowOfDecibels (layout.inputPanel, 0.0), 1);
        EXPECT_NEAR (topOfTrace (width * 3 / 4), rowOfDecibels (layout.inputPanel, cutDb), 1);
    }
} // namespace
} // namespace hoopvane::tools::test
