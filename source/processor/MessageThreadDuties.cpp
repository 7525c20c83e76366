/*
 * Turns what the engine's exports and the shared registry report into host-visible parameter
 * changes and instance names, in the fixed sequence of perform. Naming reads a registry snapshot
 * and writes each computed automatic name back to the registry. This processor's own name is set
 * only for the entry carrying its own id. A process-wide counter spreads the link analysis over
 * the calls of all instances.
 */
#include "MessageThreadDuties.h"

#include "HoopvaneAudioProcessor.h"
#include "ParameterIds.h"
#include "link/SharedInstanceRegistry.h"

#include <atomic>

namespace
{
/** One count for the whole process: more open windows do not mean more passes per call. */
std::atomic<int> dutyCallsSinceAnalysis { 0 };

// Indices of the MODE choice, in the order Kick, Snare, Tom that the parameter layout gives.
constexpr int kickMode = 0, snareMode = 1, tomMode = 2;

std::string_view view (const juce::String& s)
{
    return { s.toRawUTF8(), s.getNumBytesAsUTF8() };
}
} // namespace

MessageThreadDuties::MessageThreadDuties (HoopvaneAudioProcessor& p, Clock c)
    : processor (p), clock (std::move (c))
{
}

double MessageThreadDuties::wallClockMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// The registry's name is taken before the naming steps, so a name those steps give this instance
// in the same call is the one it ends with.
void MessageThreadDuties::perform (bool followRegistryName)
{
    finishLearning();
    if (followRegistryName)
        followNameInRegistry();
    switchLinkOnWhenRequested();
    applySnarePositionDecision();
    renameAfterChanges();
    runLinkAnalysisInTurn();
}

int MessageThreadDuties::preparedMode() const
{
    return hoopvane::toIndex (processor.getEngine().getPreparedMode());
}

void MessageThreadDuties::finishLearning()
{
    // Eight hits are in: the LEARN button goes off by itself.
    if (hoopvane::EngineExports::consume (processor.getEngine().getExports().learnCompletedEvent))
        setParameter (hoopvane::paramId::calibrate, 0.0f);
}

void MessageThreadDuties::followNameInRegistry()
{
    // A rename made in another window reaches this instance through the registry.
    if (processor.getInstanceId().isEmpty())
        return;
    const auto entry = hoopvane::SharedInstanceRegistry::get().tryFindEntry (view (processor.getInstanceId()));
    if (! entry.has_value() || entry->name[0] == '\0')
        return;

    const auto name = juce::String::fromUTF8 (entry->name);
    const bool byUser = ! entry->autoNamed;
    // A rename also happens when the names match but the registry holds the name as typed and this
    // instance does not, so the typed flag follows too. The reverse case, typed here and automatic
    // there, changes nothing.
    if (name != processor.getInstanceName() || (byUser && ! processor.isInstanceNameChosenByUser()))
        processor.setInstanceName (name, byUser);
}

void MessageThreadDuties::switchLinkOnWhenRequested()
{
    if (! hoopvane::EngineExports::consume (processor.getEngine().getExports().linkRequestEvent))
        return;
    setParameter (hoopvane::paramId::link, 1.0f);
    if (preparedMode() == tomMode)
        autoNameInstances (tomMode);
}

void MessageThreadDuties::applySnarePositionDecision()
{
    // -1 means no decision is pending, and exchanging it back in means each decision is applied
    // once. Any other non-zero value picks Bottom (1); zero picks Top (0).
    const int decision = processor.getEngine().getExports().isSnareBottomShared.exchange (-1);
    if (decision < 0)
        return;
    const int position = decision != 0 ? 1 : 0;
    setParameter (hoopvane::paramId::snarePos, (float) position);
    if (processor.getInstanceId().isEmpty())
        return;
    hoopvane::SharedInstanceRegistry::get().setSnarePosition (view (processor.getInstanceId()), position);
    if (preparedMode() == snareMode)
        autoNameInstances (snareMode);
}

void MessageThreadDuties::renameAfterChanges()
{
    const int mode = preparedMode();
    if (mode != lastPreparedMode)
    {
        // A mode change registers no name: both modes are named afresh, so the instance takes
        // the new mode's name and the old mode's instances close their ranks.
        if (lastPreparedMode >= 0)
            autoNameInstances (lastPreparedMode);
        autoNameInstances (mode);
        lastPreparedMode = mode;
    }

    const auto generation = hoopvane::SharedInstanceRegistry::get().getLinkGeneration();
    if (generation == lastLinkGeneration)
        return;
    // A new link generation renames kick and tom instances only; snare names follow the snare
    // position decision instead.
    lastLinkGeneration = generation;
    if (mode == tomMode || mode == kickMode)
        autoNameInstances (mode);
}

void MessageThreadDuties::autoNameInstances (int mode)
{
    // Not registered before the first preparation: nothing to name yet.
    if (processor.getInstanceId().isEmpty())
        return;

    auto& registry = hoopvane::SharedInstanceRegistry::get();
    const auto snapshot = registry.snapshotForNaming (processor.getIdHash());
    const auto ownId = processor.getInstanceId().toStdString();
    for (const auto& named : hoopvane::autoNamesForMode (snapshot, mode))
    {
        registry.setAutoName (named.id, named.name);
        if (named.id == ownId)
            processor.setInstanceName (juce::String::fromUTF8 (named.name.c_str()), false);
    }
}

void MessageThreadDuties::runLinkAnalysisInTurn()
{
    // Shared by every instance: calls one to five return, and the sixth resets the count and runs
    // a pass. Two instances ticking together therefore reach a pass every third tick each.
    if (dutyCallsSinceAnalysis.fetch_add (1) + 1 < callsPerAnalysisPass)
        return;
    dutyCallsSinceAnalysis.store (0);
    hoopvane::SharedInstanceRegistry::get().runLinkAnalysisPass (clock());
}

void MessageThreadDuties::setParameter (const char* id, float value)
{
    // An unknown id finds no parameter and nothing happens. The plain value is converted to the
    // normalised one (Snare Position 1 of two choices becomes 1.0), and the host is notified of
    // it.
    if (auto* parameter = processor.getParameterState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
