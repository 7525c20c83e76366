/*
 * Scores a whole session. It reads tracks.csv and hits.csv from the session folder and makes sure
 * the PNG folder exists. For each listed track it then loads the input, its own and bleed stems
 * and the rendered output, renders a plain gate from the same input, scores both renderings
 * against the same stems and hits, and writes the track's plot. Tracks are handled in list order,
 * and the first failure stops everything, leaving scored with only the tracks finished so far.
 * Every file must match the input's length and sample rate, because the scorers walk all four
 * signals with one sample count.
 */
#include "SessionScoring.h"

#include "PlainGate.h"
#include "ScorePlot.h"

#include <common/AudioFiles.h>

namespace hoopvane::tools
{
namespace
{
    /** The four signals of one track, all of the input's length and rate. */
    struct TrackAudio
    {
        AudioData input, output, own, bleed;
    };

    bool requireFile (const juce::File& file, juce::String& error)
    {
        if (file.existsAsFile())
            return true;
        error = "cannot read " + file.getFullPathName() + ": no such file";
        return false;
    }

    bool readSessionLists (const juce::File& session, std::vector<TrackRecord>& tracks, std::vector<HitRecord>& hits, juce::String& error)
    {
        const auto tracksFile = session.getChildFile ("tracks.csv");
        const auto hitsFile = session.getChildFile ("hits.csv");
        // Short-circuits: hits.csv is not touched unless tracks.csv was found and read.
        return requireFile (tracksFile, error) && readTracks (tracksFile, tracks, error)
               && requireFile (hitsFile, error) && readHits (hitsFile, hits, error);
    }

    /** Reads a file that must match the input track sample for sample. */
    bool readMatching (const juce::File& file, const AudioData& input, const juce::File& inputFile, AudioData& data, juce::String& error)
    {
        auto read = readAudioFile (file, error);
        if (! read.has_value())
            return false;

        const auto mismatch = [&] (const juce::String& what, const juce::String& found, const juce::String& expected)
        {
            error = "cannot score " + file.getFullPathName() + ": " + what + " " + found + ", but the input "
                    + inputFile.getFullPathName() + " has " + expected;
            return false;
        };
        // Lengths are compared in samples, so a 47999-sample file fails against a 48000-sample
        // input; channel counts are not compared.
        if (read->buffer.getNumSamples() != input.buffer.getNumSamples())
            return mismatch ("length", juce::String (read->buffer.getNumSamples()) + " samples", juce::String (input.buffer.getNumSamples()));
        // Rates must be exactly equal, so a 44100 Hz stem fails against a 48000 Hz input.
        if (read->sampleRate != input.sampleRate)
            return mismatch ("sample rate", juce::String (read->sampleRate) + " Hz", juce::String (input.sampleRate));

        // data is assigned only on success, so on failure it keeps its earlier contents.
        data = std::move (*read);
        return true;
    }

    bool loadTrack (const ScoreOptions& options, const juce::String& name, TrackAudio& audio, juce::String& error)
    {
        const auto inputFile = options.session.getChildFile (name + ".wav");
        const auto stems = options.session.getChildFile ("stems");
        auto input = readAudioFile (inputFile, error);
        if (! input.has_value())
            return false;
        audio.input = std::move (*input);

        // Read in this order: own stem, bleed stem, rendered output; the first one that fails sets
        // the error.
        return readMatching (stems.getChildFile (name + ".own.wav"), audio.input, inputFile, audio.own, error)
               && readMatching (stems.getChildFile (name + ".bleed.wav"), audio.input, inputFile, audio.bleed, error)
               && readMatching (options.rendered.getChildFile (name + ".wav"), audio.input, inputFile, audio.output, error);
    }

    std::vector<juce::int64> hitSamples (const std::vector<HitRecord>& hits, const juce::String& drum, bool ofThisDrum)
    {
        std::vector<juce::int64> samples;
        for (const auto& h : hits)
            if ((h.drum == drum) == ofThisDrum)
                samples.push_back (h.sample);
        return samples;
    }

    // Microphone tracks are mono; of a multichannel file the first channel is scored.
    const float* firstChannel (const AudioData& data)
    {
        return data.buffer.getReadPointer (0);
    }

    /** The hits of one track: its own drum's, and every other drum's (the bleed sources). */
    struct TrackHits
    {
        std::vector<juce::int64> own, other;
    };

    RenderingScore scoreRendering (const TrackAudio& audio, const float* output, const TrackHits& hits)
    {
        const int numSamples = audio.input.buffer.getNumSamples();
        const auto* input = firstChannel (audio.input);
        const auto* own = firstChannel (audio.own);
        const auto* bleed = firstChannel (audio.bleed);
        // Both renderings are measured against the same input, stems and hits; only the output
        // differs.
        return { scoreTrack (input, output, own, bleed, numSamples, audio.input.sampleRate, hits.own),
                 measureBleedTiming (input, output, own, bleed, numSamples, audio.input.sampleRate, hits.other) };
    }

    bool scoreOneTrack (const ScoreOptions& options, const TrackRecord& track, const std::vector<HitRecord>& hits, ScoredTrack& scored, juce::String& error)
    {
        TrackAudio audio;
        if (! loadTrack (options, track.track, audio, error))
            return false;

        const int numSamples = audio.input.buffer.getNumSamples();
        const TrackHits trackHits { hitSamples (hits, track.drum, true), hitSamples (hits, track.drum, false) };
        // The plain gate runs on the input's first channel, with the chosen range as its floor.
        const auto gated = renderPlainGate (firstChannel (audio.input), numSamples, audio.input.sampleRate, options.rangeDb);
        scored.track = track;
        scored.plugin = scoreRendering (audio, firstChannel (audio.output), trackHits);
        // gated is a local that lives until this function returns, so its data stays valid for the
        // whole scoring call.
        scored.plainGate = scoreRendering (audio, gated.data(), trackHits);

        // The plot shows the plug-in's output, not the plain gate's, and its title comes from the
        // plug-in's scores.
        const TrackPlotData plot { firstChannel (audio.input), firstChannel (audio.output), numSamples, trackHits.own, trackHits.other, describeScore (scored), audio.input.sampleRate };
        // Each plot is named after its track: a track named kick_in writes kick_in.png.
        return writePng (drawTrackPlot (plot), options.pngFolder.getChildFile (track.track + ".png"), error);
    }

    bool preparePngFolder (const juce::File& folder, juce::String& error)
    {
        // An existing folder is reused; otherwise one is created.
        if (folder.isDirectory() || folder.createDirectory().wasOk())
            return true;
        error = "cannot create the PNG folder " + folder.getFullPathName();
        return false;
    }
} // namespace

bool scoreSession (const ScoreOptions& options, std::vector<ScoredTrack>& scored, juce::String& error)
{
    std::vector<TrackRecord> tracks;
    std::vector<HitRecord> hits;
    // Both checks run before any audio is read, so a bad session list or PNG folder fails early.
    if (! readSessionLists (options.session, tracks, hits, error) || ! preparePngFolder (options.pngFolder, error))
        return false;

    // Cleared so that a reused vector holds only this run's tracks.
    scored.clear();
    for (const auto& track : tracks)
    {
        ScoredTrack result;
        if (! scoreOneTrack (options, track, hits, result, error))
            return false;
        scored.push_back (result);
    }
    return true;
}
} // namespace hoopvane::tools
