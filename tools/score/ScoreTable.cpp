/*
 * Builds the text tables the tool prints. Each table is a list of rows of cells: a header, then
 * for each track a row for the plug-in's rendering and one for the plain gate's. formatColumns
 * pads every column to its widest cell. Both tables share formatTrackRows and differ only in their
 * header and in the callable that turns one RenderingScore into cells. formatDecibels gives every
 * dB cell one decimal, an explicit plus sign and "n/a" for missing values.
 */
#include "ScoreTable.h"

namespace hoopvane::tools
{
namespace
{
    constexpr int columnGap = 2;
    // Reference rows name the plain gate where plug-in rows name the drum.
    const juce::String plainGateLabel = "plain gate";

    juce::StringArray scoreHeaderCells()
    {
        // Eight headings in the same order as the eight cells of scoreCells. Widths are sized from
        // the first line, so no row may have more cells than the header.
        return { "track", "drum", "hits", "retention mean dB", "retention worst 5% dB", "bleed suppression dB", "bleed-only s", "attack dB" };
    }

    juce::StringArray scoreCells (const juce::String& track, const juce::String& label, const TrackScore& s)
    {
        // Seconds are printed with one decimal and no sign, unlike the dB cells.
        return { track,
                 label,
                 juce::String (s.scoredHits),
                 formatDecibels (s.retentionMeanDb),
                 formatDecibels (s.retentionWorstDb),
                 formatDecibels (s.suppressionDb),
                 juce::String (s.bleedOnlySeconds, 1),
                 formatDecibels (s.attackMeanDb) };
    }

    juce::StringArray bleedTimingHeaderCells()
    {
        juce::StringArray cells { "track", "drum" };
        for (size_t b = 0; b < numBleedTimingBins; ++b)
            cells.add (juce::String (bleedTimingEdgesMs[b], 0) + "-" + juce::String (bleedTimingEdgesMs[b + 1], 0) + " ms");
        return cells;
    }

    juce::StringArray bleedTimingCells (const juce::String& track, const juce::String& label, const BleedTiming& timing)
    {
        juce::StringArray cells { track, label };
        for (const auto& decibels : timing.outputDb)
            cells.add (formatDecibels (decibels));
        return cells;
    }

    /** Names and drums read left-aligned, numbers right-aligned under their headings. */
    juce::String formatLine (const juce::StringArray& cells, const std::vector<int>& widths)
    {
        // The track column and the drum column.
        constexpr int leftAlignedColumns = 2;
        juce::String line;
        for (int c = 0; c < cells.size(); ++c)
        {
            const int width = widths[(size_t) c];
            line += c < leftAlignedColumns ? cells[c].paddedRight (' ', width) : cells[c].paddedLeft (' ', width);
            // There is no gap after the last cell, and trimEnd drops the padding of a left-aligned
            // last cell.
            if (c + 1 < cells.size())
                line += juce::String::repeatedString (" ", columnGap);
        }
        return line.trimEnd();
    }

    juce::String formatColumns (const std::vector<juce::StringArray>& lines)
    {
        // Needs at least one line; every call here passes the header first.
        std::vector<int> widths ((size_t) lines.front().size(), 0);
        for (const auto& cells : lines)
            for (int c = 0; c < cells.size(); ++c)
                widths[(size_t) c] = std::max (widths[(size_t) c], cells[c].length());

        juce::StringArray text;
        for (const auto& cells : lines)
            text.add (formatLine (cells, widths));
        // The trailing newline gives a blank line between the tables once Main adds its own.
        return text.joinIntoString ("\n") + "\n";
    }

    /** A header and, per track, the plug-in's row followed by the plain gate's. */
    template <typename RowCells>
    juce::String formatTrackRows (const juce::StringArray& header, const std::vector<ScoredTrack>& tracks, RowCells rowCells)
    {
        std::vector<juce::StringArray> lines { header };
        for (const auto& t : tracks)
        {
            lines.push_back (rowCells (t.track.track, t.track.drum, t.plugin));
            // The plain gate's row repeats the track name and puts "plain gate" in the drum
            // column.
            lines.push_back (rowCells (t.track.track, plainGateLabel, t.plainGate));
        }
        return formatColumns (lines);
    }
} // namespace

juce::String formatDecibels (std::optional<double> decibels)
{
    if (! decibels.has_value())
        return "n/a";
    // Values that round to zero print as "0.0", never "-0.0".
    const double value = std::abs (*decibels) < 0.05 ? 0.0 : *decibels;
    return (value > 0.0 ? "+" : "") + juce::String (value, 1);
}

juce::String describeScore (const ScoredTrack& scored)
{
    const auto& s = scored.plugin.score;
    // Shows only the plug-in's scores; the plain gate's appear only in the tables.
    return scored.track.track + "  |  retention " + formatDecibels (s.retentionMeanDb) + " dB mean, "
           + formatDecibels (s.retentionWorstDb) + " dB worst 5%  |  bleed suppression "
           + formatDecibels (s.suppressionDb) + " dB  |  attack " + formatDecibels (s.attackMeanDb) + " dB";
}

juce::String formatScoreTable (const std::vector<ScoredTrack>& tracks)
{
    return formatTrackRows (scoreHeaderCells(), tracks, [] (const auto& track, const auto& label, const RenderingScore& r)
                            { return scoreCells (track, label, r.score); });
}

juce::String formatBleedTimingTable (const std::vector<ScoredTrack>& tracks)
{
    // Built from the constants, so the text follows any change to the frame length or the
    // dominance margin.
    const auto explanation = "When bleed gets through: output against input energy (dB) in " + juce::String (bleedTimingFrameMs, 0)
                             + " ms frames where the bleed stem is at least " + juce::String (bleedDominanceDb, 0)
                             + " dB above the own stem, by time since the latest hit of another drum (n/a: no such frames)";
    return explanation + "\n"
           + formatTrackRows (bleedTimingHeaderCells(), tracks, [] (const auto& track, const auto& label, const RenderingScore& r)
                              { return bleedTimingCells (track, label, r.bleedTiming); });
}
} // namespace hoopvane::tools
