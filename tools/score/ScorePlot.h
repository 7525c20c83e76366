#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace hoopvane::tools
{
/** Where the parts of a track plot go in an image of the given size. */
struct PlotLayout
{
    juce::Rectangle<int> title, inputLabel, inputPanel, outputLabel, outputPanel;
};

PlotLayout plotLayout (int width, int height);

/** What to draw: the input and rendered output of one track, both `numSamples` long, with the
    track's own hits and the other drums' hits as sample indices. */
struct TrackPlotData
{
    const float* input = nullptr;
    const float* output = nullptr;
    int numSamples = 0;
    std::vector<juce::int64> ownHits, otherHits;
    juce::String title;
    double sampleRate = 48000.0;
};

constexpr int defaultPlotWidth = 1600;
constexpr int defaultPlotHeight = 600;

/** Both panels and the gain trace share one dB scale, this deep. */
constexpr double plotFloorDb = -60.0;

/** The colour of the rendered gain drawn over the input. */
const juce::Colour gainTraceColour { 0xff5cff8a };

/** The row of a panel where a level or gain of `decibels` is drawn: 0 dB at the top, the plot
    floor at the bottom. */
int rowOfDecibels (juce::Rectangle<int> panel, double decibels);

/** The input's level in dBFS (peak per pixel column) with the rendered gain (output against
    input energy, smoothed over 5 ms) drawn over it, and the output's level below on the same
    scale, both with hit markers. Draws into a software image, so no display is needed. */
juce::Image drawTrackPlot (const TrackPlotData& data, int width = defaultPlotWidth, int height = defaultPlotHeight);

/** Writes the image as PNG through a temporary file renamed over the target when complete. */
bool writePng (const juce::Image& image, const juce::File& file, juce::String& error);
} // namespace hoopvane::tools
