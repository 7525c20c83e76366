#include "MessageThreadDuties.h"

#include "HoopvaneAudioProcessor.h"
#include "ParameterIds.h"
#include "link/SharedInstanceRegistry.h"

#include <atomic>

namespace
{
/** One count for the whole process: more open windows do not mean more passes per call. */
std::atomic<int> dutyCallsSinceAnalysis { 0 };
} // namespace

MessageThreadDuties::MessageThreadDuties (HoopvaneAudioProcessor& p, Clock c)
    : processor (p), clock (std::move (c))
{
}

double MessageThreadDuties::wallClockMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

void MessageThreadDuties::perform()
{
    finishLearning();
    switchLinkOnWhenRequested();
    applySnarePositionDecision();
    runLinkAnalysisInTurn();
}

void MessageThreadDuties::finishLearning()
{
    // Eight hits are in: the LEARN button goes off by itself.
    if (hoopvane::EngineExports::consume (processor.getEngine().getExports().learnCompletedEvent))
        setParameter (hoopvane::paramId::calibrate, 0.0f);
}

void MessageThreadDuties::switchLinkOnWhenRequested()
{
    if (hoopvane::EngineExports::consume (processor.getEngine().getExports().linkRequestEvent))
        setParameter (hoopvane::paramId::link, 1.0f);
}

void MessageThreadDuties::applySnarePositionDecision()
{
    const int decision = processor.getEngine().getExports().isSnareBottomShared.exchange (-1);
    if (decision >= 0)
        setParameter (hoopvane::paramId::snarePos, decision != 0 ? 1.0f : 0.0f);
}

void MessageThreadDuties::runLinkAnalysisInTurn()
{
    if (dutyCallsSinceAnalysis.fetch_add (1) + 1 < callsPerAnalysisPass)
        return;
    dutyCallsSinceAnalysis.store (0);
    hoopvane::SharedInstanceRegistry::get().runLinkAnalysisPass (clock());
}

void MessageThreadDuties::setParameter (const char* id, float value)
{
    if (auto* parameter = processor.getParameterState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
