/*
 * Runs the render tool from start to finish. It parses the arguments and prints usage on request.
 * Otherwise it parses the shared parameter settings, checks output names, reads the inputs and
 * builds one linked processor per track, loading saved states when asked. It then renders with a
 * progress bar while a LinkLog records lock events, writes the outputs, saves states when asked,
 * and prints a per-track summary and the lock list. Any exception becomes a message on err and an
 * exit code in runRenderTool.
 */
#include "RenderTool.h"

#include "CommandLine.h"
#include "LinkLog.h"
#include "OutputFolder.h"
#include "ProgressBar.h"
#include "SessionInputs.h"
#include "SessionRender.h"
#include "StateFiles.h"
#include "ToolError.h"
#include "TrackSetup.h"

#include "processor/InstanceIdentity.h"

namespace hoopvane::render
{
namespace
{
    using Processors = std::vector<std::unique_ptr<HoopvaneAudioProcessor>>;

    // Every track's processor gets these settings in createTrackProcessor, before the track's own
    // mode and position are applied.
    std::vector<ParameterSetting> parseSharedSettings (const juce::StringArray& assignments)
    {
        // The texts are read against a spare instance before any track is set up.
        HoopvaneAudioProcessor reference;
        std::vector<ParameterSetting> settings;
        for (const auto& assignment : assignments)
            settings.push_back (parseParameterAssignment (reference.getParameterState(), assignment));
        return settings;
    }

    // Processors follow the order of inputs.tracks, and later code pairs them by index; each bus
    // layout follows its track's channel count.
    Processors createProcessors (const SessionInputs& inputs, const std::vector<ParameterSetting>& sharedSettings)
    {
        Processors processors;
        for (const auto& track : inputs.tracks)
            processors.push_back (createTrackProcessor (track.request, sharedSettings, track.audio.getNumChannels()));
        return processors;
    }

    std::vector<juce::AudioBuffer<float>> renderWithProgress (const Processors& processors,
                                                              const SessionInputs& inputs,
                                                              const RenderOptions& options,
                                                              ProgressBar& progressBar,
                                                              LinkLog& linkLog)
    {
        // renderSession takes non-owning pointer vectors, so both are built in track order and
        // have the same length.
        std::vector<HoopvaneAudioProcessor*> instances;
        std::vector<const juce::AudioBuffer<float>*> audio;
        for (size_t i = 0; i < processors.size(); ++i)
        {
            instances.push_back (processors[i].get());
            audio.push_back (&inputs.tracks[i].audio);
        }

        const SessionSettings settings { inputs.sampleRate, options.blockSize, options.learnFirst, &linkLog };
        // The callback only relabels the phase; finish() runs only if renderSession returns
        // without throwing.
        auto outputs = renderSession (instances, audio, settings, [&] (RenderPhase phase, double fraction)
                                      { progressBar.update (fraction, phase == RenderPhase::learning ? "learning" : "rendering"); });
        progressBar.finish();
        return outputs;
    }

    juce::String describeMode (const TrackRequest& request)
    {
        // For example, mode snare with position top gives "snare top", and an empty position gives
        // just "snare".
        return request.position.isEmpty() ? request.mode : request.mode + " " + request.position;
    }

    /** How many other drums this instance learned the bleed of: "2 of 5 learned". */
    juce::String describeProfiles (HoopvaneAudioProcessor& processor)
    {
        ProfileListEntry list[BleedProfiles::capacity];
        // Only the first count entries filled by readList are examined.
        const int count = processor.getEngine().getBleedProfiles().readList (list);
        const auto learned = std::count_if (list, list + count, [] (const ProfileListEntry& e)
                                            { return e.learned; });
        return juce::String ((int) learned) + " of " + juce::String (count) + " learned";
    }

    void printSummary (std::ostream& out, const SessionInputs& inputs, const Processors& processors, double wallSeconds)
    {
        // The name column is as wide as the longest track name plus two spaces, so the columns
        // line up.
        int nameWidth = 0;
        for (const auto& track : inputs.tracks)
            nameWidth = std::max (nameWidth, track.name.length());

        double audioSeconds = 0.0;
        for (size_t i = 0; i < processors.size(); ++i)
        {
            const auto& track = inputs.tracks[i];
            // For example, 96000 samples at 48000 Hz gives 2.00 s.
            const auto seconds = track.audio.getNumSamples() / inputs.sampleRate;
            const bool learned = processors[i]->getEngine().getLearning().isLearned();
            audioSeconds += seconds;

            out << track.name.paddedRight (' ', nameWidth + 2) << describeMode (track.request).paddedRight (' ', 14)
                << "learned " << (learned ? "yes" : "no ") << juce::String (seconds, 2).paddedLeft (' ', 10) << " s"
                << "   bleed profiles " << describeProfiles (*processors[i])
                << "   named \"" << processors[i]->getInstanceName() << "\"\n";
        }

        // The divisor is floored at 1e-6 so an instant render cannot divide by zero; 60 s of audio
        // in 2 s prints 30.0.
        const auto speed = audioSeconds / std::max (wallSeconds, 1.0e-6);
        out << "render speed: " << juce::String (speed, 1) << " s of audio per second (" << juce::String (audioSeconds, 2)
            << " s of audio in " << juce::String (wallSeconds, 2) << " s)\n";
    }

    // Maps a lock's id hash back to a track through the index shared by processors and
    // inputs.tracks, or gives "?" when no processor has that hash.
    juce::String trackNameOf (std::int32_t hash, const SessionInputs& inputs, const Processors& processors)
    {
        for (size_t i = 0; i < processors.size(); ++i)
            if (processors[i]->getIdHash() == hash)
                return inputs.tracks[i].name;
        return "?";
    }

    juce::String describePass (const LinkLog::Lock& lock)
    {
        if (lock.phase == RenderPhase::rendering)
            return "the rendering pass";
        // Pass indexes start at zero but are shown from one, so index 2 reads "learning pass 3".
        return lock.passIndex == 0 ? "the learning pass" : "learning pass " + juce::String (lock.passIndex + 1);
    }

    void printLocks (std::ostream& out, const LinkLog& log, const SessionInputs& inputs, const Processors& processors)
    {
        out << "locked as one drum:";
        // With no locks, "none" goes on the heading line; otherwise each lock gets one indented
        // line in the order it was recorded.
        if (log.getLocks().empty())
            out << " none";
        out << "\n";

        for (const auto& lock : log.getLocks())
            out << "  " << trackNameOf (lock.hashA, inputs, processors) << " + " << trackNameOf (lock.hashB, inputs, processors)
                << " at " << juce::String (lock.seconds, 2) << " s of " << describePass (lock) << "\n";
    }

    int renderFiles (const RenderOptions& options, std::ostream& out, std::ostream& err, bool showProgress)
    {
        // Everything that can be checked is checked before the first file is written.
        const auto sharedSettings = parseSharedSettings (options.parameterAssignments);
        checkOutputNames (options.tracks, options.outputFolder);
        const auto inputs = readSessionInputs (options.tracks, options.outputFolder);
        const auto processors = createProcessors (inputs, sharedSettings);
        // A default juce::File means no folder was given. States load before renderSession
        // prepares the instances.
        if (options.loadStateFolder != juce::File())
            loadTrackStates (processors, inputs, options.loadStateFolder);
        OutputFolder folder (options.outputFolder);

        // The timer spans only the render, not reading or writing files, so the printed speed
        // measures processing alone.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        ProgressBar progressBar (err, showProgress);
        LinkLog linkLog;
        const auto outputs = renderWithProgress (processors, inputs, options, progressBar, linkLog);
        const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        // outputs line up with inputs.tracks by index, because renderSession returns one output
        // per input.
        for (size_t i = 0; i < outputs.size(); ++i)
            folder.write (inputs.tracks[i].outputFile, outputs[i], inputs.sampleRate);
        // Reached only after every write succeeded; a throwing write skips keep().
        folder.keep();
        // Saved after the render, so the files hold what the instances learned during it.
        if (options.saveStateFolder != juce::File())
            saveTrackStates (processors, inputs, options.saveStateFolder);

        printSummary (out, inputs, processors, wallSeconds);
        printLocks (out, linkLog, inputs, processors);
        return 0;
    }

    int reportError (std::ostream& err, const char* message, int exitCode)
    {
        err << "hoopvane-render: " << message << std::endl;
        return exitCode;
    }
} // namespace

int runRenderTool (const juce::StringArray& arguments, std::ostream& out, std::ostream& err, bool showProgress)
{
    try
    {
        // A ToolError thrown here keeps its own exit code in the handler below.
        const auto options = parseCommandLine (arguments);
        if (options.helpRequested)
        {
            out << getUsageText();
            return 0;
        }
        // The same files render to the same output on every run, linked tracks included.
        useRepeatableInstanceIds();
        return renderFiles (options, out, err, showProgress);
    }
    catch (const ToolError& error)
    {
        return reportError (err, error.what(), error.getExitCode());
    }
    catch (const std::exception& error)
    {
        // Any other std::exception exits with the generic failure code, keeping only its message.
        return reportError (err, error.what(), ToolError::failureExitCode);
    }
}
} // namespace hoopvane::render
