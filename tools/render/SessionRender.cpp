#include "SessionRender.h"

#include "DutySchedule.h"
#include "LinkLog.h"
#include "LockstepRenderer.h"
#include "processor/ParameterIds.h"

#include <algorithm>

namespace hoopvane::render
{
namespace
{
    using Processors = std::vector<HoopvaneAudioProcessor*>;
    using Inputs = std::vector<const juce::AudioBuffer<float>*>;

    void prepareAll (const Processors& processors, const SessionSettings& settings)
    {
        for (auto* processor : processors)
        {
            processor->setNonRealtime (true);
            processor->setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
            processor->prepareToPlay (settings.sampleRate, settings.blockSize);
        }
    }

    juce::RangedAudioParameter& calibrateParameter (HoopvaneAudioProcessor& processor)
    {
        return *processor.getParameterState().getParameter (paramId::calibrate);
    }

    std::vector<juce::AudioBuffer<float>> runPass (const Processors& processors,
                                                   const Inputs& inputs,
                                                   const SessionSettings& settings,
                                                   RenderPhase phase,
                                                   int passIndex,
                                                   const ProgressReport& progress)
    {
        std::vector<LockstepTrack> tracks;
        for (size_t i = 0; i < processors.size(); ++i)
            tracks.push_back ({ *processors[i], *inputs[i] });

        // Each pass starts its clock after the one before: the message thread's time never runs
        // backwards.
        const auto passLength = (double) inputs.front()->getNumSamples();
        DutySchedule duties (processors, settings.sampleRate, passIndex * passLength);

        return renderLockstep (tracks, settings.blockSize, [&] (std::int64_t rendered, std::int64_t total)
                               {
                                   duties.afterBlock (rendered);
                                   if (settings.linkLog != nullptr)
                                       settings.linkLog->observe (phase, passIndex, (double) rendered / settings.sampleRate);
                                   if (progress)
                                       progress (phase, (double) rendered / (double) total); });
    }

    bool anyStillLearning (const Processors& processors)
    {
        return std::any_of (processors.begin(), processors.end(), [] (auto* p) { return calibrateParameter (*p).getValue() >= 0.5f; });
    }

    /** Returns the number of learning passes played. */
    int learnFromSession (const Processors& processors, const Inputs& inputs, const SessionSettings& settings, const ProgressReport& progress)
    {
        for (auto* processor : processors)
            calibrateParameter (*processor).setValueNotifyingHost (1.0f);

        // A drum that caught fewer than eight clean hits (a tom whose fills keep coinciding with
        // the kick) hears the passage again, as an engineer would loop it.
        int passes = 0;
        do
            runPass (processors, inputs, settings, RenderPhase::learning, passes++, progress);
        while (passes < SessionSettings::maximumLearningPasses && anyStillLearning (processors));

        // LEARN still lit means the track had fewer than eight clean hits. The engineer switches
        // it off before the final pass; the engine sums up what it caught at the next block.
        for (auto* processor : processors)
            if (calibrateParameter (*processor).getValue() >= 0.5f)
                calibrateParameter (*processor).setValueNotifyingHost (0.0f);

        for (auto* processor : processors)
            processor->releaseResources();
        prepareAll (processors, settings);
        return passes;
    }
} // namespace

std::vector<juce::AudioBuffer<float>> renderSession (const Processors& processors,
                                                     const Inputs& inputs,
                                                     const SessionSettings& settings,
                                                     const ProgressReport& progress)
{
    jassert (processors.size() == inputs.size());
    prepareAll (processors, settings);

    const int learningPasses = settings.learnFirst ? learnFromSession (processors, inputs, settings, progress) : 0;
    auto outputs = runPass (processors, inputs, settings, RenderPhase::rendering, learningPasses, progress);

    for (auto* processor : processors)
        processor->releaseResources();
    return outputs;
}
} // namespace hoopvane::render
