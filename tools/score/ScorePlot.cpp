/*
 * Draws one track's plot into an image and saves it as PNG. plotLayout splits the image into a
 * title, then a label and a panel for the input, then the same for the output. drawTrackPlot fills
 * each panel with a background, grid lines, hit markers, a peak level bar per pixel column and
 * grid labels, and adds the smoothed gain trace over the input panel only. All vertical positions
 * go through rowOfDecibels, so levels, gain and grid share one scale from 0 dB down to
 * plotFloorDb. Samples map to pixel columns in proportion to the panel's width.
 */
#include "ScorePlot.h"

#include "SmoothedGain.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace hoopvane::tools
{
namespace
{
    constexpr int margin = 8;
    constexpr int titleHeight = 32;
    constexpr int labelHeight = 20;
    constexpr float titleFontHeight = 18.0f;
    constexpr float labelFontHeight = 14.0f;
    constexpr float gridFontHeight = 11.0f;
    constexpr double gridStepDb = 12.0;
    // Short enough to show a gate opening on a single bleed hit, long enough to average a cycle
    // of a snare's body.
    constexpr double gainSmoothingSeconds = 0.005;
    // Thick enough to read against the level fill even where the gain stays constant.
    constexpr int gainTraceMinHeight = 2;

    const juce::Colour background { 0xff16181c };
    const juce::Colour panelBackground { 0xff20242a };
    const juce::Colour gridLine { 0xff3a3f47 };
    const juce::Colour levelFill { 0xff3f6f9f };
    const juce::Colour text { 0xffe6e6e6 };
    const juce::Colour ownHitMarker = juce::Colour (0xffffb347).withAlpha (0.85f);
    const juce::Colour otherHitMarker = juce::Colour (0xffb0b0b0).withAlpha (0.25f);

    struct Span
    {
        int start = 0, end = 0;
    };

    /** The samples one pixel column shows; none once the columns run past the track. */
    std::optional<Span> columnSpan (int column, int width, int numSamples)
    {
        // The 64-bit product matters because column times numSamples overflows int on tracks of a
        // few million samples. Inside the panel, start stays below numSamples whenever the track
        // has samples, so the empty result only stops the loops for an empty track.
        const int start = (int) ((juce::int64) column * numSamples / width);
        if (start >= numSamples)
            return std::nullopt;
        // The end is at least one past the start, so every column reads at least one sample. For
        // example, 1000 samples over 1584 columns give column 1583 the span 999 to 1000.
        const int end = std::max (start + 1, (int) ((juce::int64) (column + 1) * numSamples / width));
        return Span { start, std::min (end, numSamples) };
    }

    double decibelsOf (float magnitude)
    {
        // Silence maps to the plot floor instead of minus infinity.
        return magnitude > 0.0f ? 20.0 * std::log10 ((double) magnitude) : plotFloorDb;
    }

    template <typename DrawAtRow>
    void forEachGridLevel (juce::Rectangle<int> area, DrawAtRow draw)
    {
        // Lines at -12, -24, -36 and -48 dB; the loop stops before reaching the -60 dB floor.
        for (double db = -gridStepDb; db > plotFloorDb; db -= gridStepDb)
            draw (db, rowOfDecibels (area, db));
    }

    void drawGridLines (juce::Graphics& g, juce::Rectangle<int> area)
    {
        g.setColour (gridLine);
        forEachGridLevel (area, [&] (double, int y)
                          { g.drawHorizontalLine (y, (float) area.getX(), (float) area.getRight()); });
    }

    /** Drawn over the levels, so the scale stays readable where the level fill is high. */
    void drawGridLabels (juce::Graphics& g, juce::Rectangle<int> area)
    {
        g.setColour (text.withAlpha (0.7f));
        g.setFont (gridFontHeight);
        forEachGridLevel (area, [&] (double db, int y)
                          { g.drawText (juce::String (db, 0) + " dB", area.getX() + 4, y - (int) gridFontHeight - 1, 48, (int) gridFontHeight, juce::Justification::centredLeft, false); });
    }

    void drawMarkers (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<juce::int64>& hits, int numSamples, juce::Colour colour)
    {
        g.setColour (colour);
        for (const auto hit : hits)
        {
            if (hit < 0 || hit >= numSamples)
                continue;
            // The 64-bit product keeps hit times width from overflowing; hits outside the track
            // were skipped above.
            const int x = area.getX() + (int) (hit * area.getWidth() / numSamples);
            g.drawVerticalLine (x, (float) area.getY(), (float) area.getBottom());
        }
    }

    /** One bar per pixel column from the floor up to the column's peak level. */
    void drawLevels (juce::Graphics& g, juce::Rectangle<int> area, const float* x, int numSamples)
    {
        g.setColour (levelFill);
        for (int column = 0; column < area.getWidth(); ++column)
        {
            const auto span = columnSpan (column, area.getWidth(), numSamples);
            if (! span.has_value())
                break;
            float peak = 0.0f;
            for (int i = span->start; i < span->end; ++i)
                peak = std::max (peak, std::abs (x[i]));
            // At least one pixel tall, so near-silence still shows as a line.
            const int top = std::min (rowOfDecibels (area, decibelsOf (peak)), area.getBottom() - 1);
            g.fillRect (area.getX() + column, top, 1, area.getBottom() - top);
        }
    }

    /** One stroke per pixel column over the range of the smoothed gain in that column. */
    void drawGainTrace (juce::Graphics& g, juce::Rectangle<int> area, const TrackPlotData& data)
    {
        // At 48 kHz this is 240 samples.
        const int window = (int) std::lround (gainSmoothingSeconds * data.sampleRate);
        const auto gains = smoothedGainDb (data.input, data.output, data.numSamples, window, plotFloorDb);
        g.setColour (gainTraceColour);
        for (int column = 0; column < area.getWidth(); ++column)
        {
            const auto span = columnSpan (column, area.getWidth(), data.numSamples);
            if (! span.has_value())
                break;
            std::optional<float> low, high;
            for (int i = span->start; i < span->end; ++i)
                if (const auto gain = gains[(size_t) i])
                {
                    low = std::min (*gain, low.value_or (*gain));
                    high = std::max (*gain, high.value_or (*gain));
                }
            // Samples for which smoothedGainDb gives no value are skipped, and a column with none
            // of them is left blank.
            if (! high.has_value())
                continue;
            // Keeps the stroke at least gainTraceMinHeight tall: top stays that far above the
            // panel's bottom and bottom that far below top, so a constant gain still draws a
            // 2-pixel line.
            const int top = std::min (rowOfDecibels (area, *high), area.getBottom() - gainTraceMinHeight);
            const int bottom = std::max (rowOfDecibels (area, *low), top + gainTraceMinHeight);
            g.fillRect (area.getX() + column, top, 1, bottom - top);
        }
    }

    void drawPanel (juce::Graphics& g, juce::Rectangle<int> area, const float* x, const TrackPlotData& data)
    {
        g.setColour (panelBackground);
        g.fillRect (area);
        drawGridLines (g, area);
        drawMarkers (g, area, data.otherHits, data.numSamples, otherHitMarker);
        // Own hits are drawn after other hits, so they show where both fall in one column. Both
        // are drawn before the levels, whose fill covers them below the level line.
        drawMarkers (g, area, data.ownHits, data.numSamples, ownHitMarker);
        drawLevels (g, area, x, data.numSamples);
        drawGridLabels (g, area);
    }

    void drawLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, float fontHeight)
    {
        g.setColour (text);
        g.setFont (fontHeight);
        g.drawText (label, area, juce::Justification::centredLeft, true);
    }
} // namespace

int rowOfDecibels (juce::Rectangle<int> panel, double decibels)
{
    // Linear in dB: -30 dB gives depth 0.5, halfway down. Values above 0 dB clamp to the top, and
    // the floor lands on getBottom, one row past the panel, which is why the callers clamp to the
    // bottom minus one.
    const double depth = juce::jlimit (0.0, 1.0, decibels / plotFloorDb);
    return panel.getY() + (int) std::lround (depth * panel.getHeight());
}

PlotLayout plotLayout (int width, int height)
{
    auto area = juce::Rectangle<int> (width, height).reduced (margin);
    PlotLayout layout;
    layout.title = area.removeFromTop (titleHeight);
    // Each panel gets half the remaining height minus its label. At 600 pixels tall: 584 after the
    // margins, 552 after the title, so each panel is 256 pixels.
    const int panelHeight = area.getHeight() / 2 - labelHeight;
    layout.inputLabel = area.removeFromTop (labelHeight);
    layout.inputPanel = area.removeFromTop (panelHeight);
    layout.outputLabel = area.removeFromTop (labelHeight);
    layout.outputPanel = area.removeFromTop (panelHeight);
    return layout;
}

juce::Image drawTrackPlot (const TrackPlotData& data, int width, int height)
{
    // The true argument clears the image before drawing.
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);

    const auto layout = plotLayout (width, height);
    drawLabel (g, layout.title, data.title, titleFontHeight);
    drawLabel (g, layout.inputLabel, "input level (dBFS, peak) with the rendered gain in green (dB, output against input over 5 ms); orange: own hits, grey: other drums' hits", labelFontHeight);
    drawPanel (g, layout.inputPanel, data.input, data);
    // Drawn after the input panel, so the trace sits over the level bars and the grid labels.
    drawGainTrace (g, layout.inputPanel, data);
    drawLabel (g, layout.outputLabel, "output level (dBFS, peak, rendered)", labelFontHeight);
    drawPanel (g, layout.outputPanel, data.output, data);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file, juce::String& error)
{
    // A hidden sibling in the same folder, for example ".kick.png.partial" for "kick.png".
    const auto temporary = file.getSiblingFile ("." + file.getFileName() + ".partial");
    // JUCE's FileOutputStream appends to an existing file, so a leftover partial file is deleted
    // first.
    temporary.deleteFile();
    bool written = false;
    {
        juce::FileOutputStream stream (temporary);
        written = stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }

    if (! written || ! temporary.moveFileTo (file))
    {
        // On any failure the partial file is removed.
        temporary.deleteFile();
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}
} // namespace hoopvane::tools
