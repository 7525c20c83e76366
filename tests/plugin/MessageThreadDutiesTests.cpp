#include "processor/HoopvaneAudioProcessor.h"
#include "processor/MessageThreadDuties.h"

#include "link/SharedInstanceRegistry.h"
#include "state/StateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
float rawValue (HoopvaneAudioProcessor& p, const char* id)
{
    return p.getParameterState().getRawParameterValue (id)->load();
}
} // namespace

// The audio thread's requests become host-visible parameter changes, each exactly once.
TEST (MessageThreadDuties, TurnEngineRequestsIntoParameterChangesOnce)
{
    HoopvaneAudioProcessor processor;
    MessageThreadDuties duties (processor);
    auto& exports = processor.getEngine().getExports();
    processor.getParameterState().getParameter ("CALIBRATE")->setValueNotifyingHost (1.0f);

    duties.perform();
    EXPECT_EQ (rawValue (processor, "CALIBRATE"), 1.0f) << "nothing pending, nothing changes";
    EXPECT_EQ (rawValue (processor, "SNARE_POS"), 0.0f);

    exports.learnCompletedEvent = 1;
    exports.linkRequestEvent = 1;
    exports.isSnareBottomShared = 1;
    duties.perform();
    EXPECT_EQ (rawValue (processor, "CALIBRATE"), 0.0f);
    EXPECT_EQ (rawValue (processor, "LINK"), 1.0f);
    EXPECT_EQ (rawValue (processor, "SNARE_POS"), 1.0f);
    EXPECT_EQ (exports.learnCompletedEvent.load(), 0);
    EXPECT_EQ (exports.linkRequestEvent.load(), 0);
    EXPECT_EQ (exports.isSnareBottomShared.load(), -1);

    processor.getParameterState().getParameter ("LINK")->setValueNotifyingHost (0.0f);
    duties.perform();
    EXPECT_EQ (rawValue (processor, "LINK"), 0.0f) << "a request is acted on once";

    exports.isSnareBottomShared = 0;
    duties.perform();
    EXPECT_EQ (rawValue (processor, "SNARE_POS"), 0.0f);
}

namespace
{
/** Prepared instances of one process, each with its duties, as an offline host runs them. */
struct NamingSession
{
    NamingSession() { hoopvane::SharedInstanceRegistry::get().resetForTests(); }
    ~NamingSession() { hoopvane::SharedInstanceRegistry::get().resetForTests(); }

    HoopvaneAudioProcessor& add (int mode)
    {
        auto& p = *processors.emplace_back (std::make_unique<HoopvaneAudioProcessor>());
        auto* parameter = p.getParameterState().getParameter ("MODE");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) mode));
        p.prepareToPlay (48000.0, 256);
        duties.push_back (std::make_unique<MessageThreadDuties> (p));
        return p;
    }

    void performAll()
    {
        for (auto& d : duties)
            d->perform();
    }

    /** The processors in the registry's key order (ids compared as text). */
    std::vector<HoopvaneAudioProcessor*> inKeyOrder()
    {
        std::vector<HoopvaneAudioProcessor*> sorted;
        for (auto& p : processors)
            sorted.push_back (p.get());
        std::sort (sorted.begin(), sorted.end(), [] (auto* a, auto* b)
                   { return a->getInstanceId().toStdString() < b->getInstanceId().toStdString(); });
        return sorted;
    }

    std::vector<std::unique_ptr<HoopvaneAudioProcessor>> processors;
    std::vector<std::unique_ptr<MessageThreadDuties>> duties;
};

std::string_view idOf (const HoopvaneAudioProcessor& p)
{
    return { p.getInstanceId().toRawUTF8(), p.getInstanceId().getNumBytesAsUTF8() };
}
} // namespace

// Without a window (the render tool's case) the instances name themselves, and a lock renames them.
TEST (MessageThreadDuties, NameTheInstancesAndFollowTheirLinks)
{
    NamingSession session;
    session.add (0);
    session.add (0);
    session.performAll();
    const auto kicks = session.inKeyOrder();
    EXPECT_EQ (kicks[0]->getInstanceName(), "KICK 1");
    EXPECT_EQ (kicks[1]->getInstanceName(), "KICK 2");

    hoopvane::SharedInstanceRegistry::get().lockPair (kicks[0]->getIdHash(), kicks[1]->getIdHash());
    session.performAll();
    session.performAll(); // the second instance takes the name the first one's pass gave it
    EXPECT_EQ (kicks[0]->getInstanceName(), "KICK KICK-IN");
    EXPECT_EQ (kicks[1]->getInstanceName(), "KICK KICK-OUT");
}

TEST (MessageThreadDuties, ASnareBottomDecisionReachesTheRegistryAndTheNames)
{
    NamingSession session;
    auto& top = session.add (1);
    auto& bottom = session.add (1);
    hoopvane::SharedInstanceRegistry::get().lockPair (top.getIdHash(), bottom.getIdHash());
    session.performAll();

    bottom.getEngine().getExports().isSnareBottomShared = 1;
    session.performAll();
    session.performAll();
    EXPECT_EQ (top.getInstanceName(), "SNARE TOP");
    EXPECT_EQ (bottom.getInstanceName(), "SNARE BOTTOM");
    EXPECT_EQ (hoopvane::SharedInstanceRegistry::get().tryFindEntry (idOf (bottom))->snarePosition, 1);
}

// Two microphones on one snare set to top and bottom keep those positions after learning and
// locking, even when the top sounds dull on its own and brighter than the bottom (its hi-hat).
TEST (MessageThreadDuties, SnareMicrophonesSetTopAndBottomKeepTheirPositions)
{
    NamingSession session;
    auto& top = session.add (1);
    auto& bottom = session.add (1);
    statetest::setParameter (bottom, "SNARE_POS", 1.0f);
    statetest::learnDrum (top, 48000.0, 1400.0f);
    statetest::learnDrum (bottom, 48000.0, 900.0f);
    ASSERT_TRUE (top.getEngine().getLearning().isLearned() && bottom.getEngine().getLearning().isLearned());

    hoopvane::SharedInstanceRegistry::get().lockPair (top.getIdHash(), bottom.getIdHash());
    juce::AudioBuffer<float> silence (1, 256);
    silence.clear();
    juce::MidiBuffer midi;
    for (int block = 0; block < 32; ++block)
        for (auto* p : { &top, &bottom })
            p->processBlock (silence, midi);
    session.performAll();
    session.performAll();

    EXPECT_FALSE (top.getEngine().getLearning().isSnareBottom());
    EXPECT_TRUE (bottom.getEngine().getLearning().isSnareBottom());
    EXPECT_EQ (statetest::rawValue (top, "SNARE_POS"), 0.0f);
    EXPECT_EQ (statetest::rawValue (bottom, "SNARE_POS"), 1.0f);
    EXPECT_EQ (top.getInstanceName(), "SNARE TOP");
    EXPECT_EQ (bottom.getInstanceName(), "SNARE BOTTOM");
}

// A mode change registers no name: the instance is named for its new mode, and the old mode's
// remaining instance loses its number.
TEST (MessageThreadDuties, AModeChangeRenamesBothModes)
{
    NamingSession session;
    auto& a = session.add (0);
    auto& b = session.add (0);
    session.performAll();
    ASSERT_TRUE (a.getInstanceName().startsWith ("KICK "));

    auto* mode = a.getParameterState().getParameter ("MODE");
    mode->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> buffer (1, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    a.processBlock (buffer, midi);
    session.performAll();
    session.performAll();
    EXPECT_EQ (a.getInstanceName(), "TOM");
    EXPECT_EQ (b.getInstanceName(), "KICK");
}

// A rename made in another window marks the instance user-named: its own duties take the name,
// naming passes leave it alone, and its saved state carries it.
TEST (MessageThreadDuties, ARenameFromAnotherWindowSurvivesNamingAndSaveReload)
{
    NamingSession session;
    auto& a = session.add (0);
    auto& b = session.add (0);
    session.performAll();

    hoopvane::SharedInstanceRegistry::get().setUserName (idOf (b), "Sub Kick");
    session.performAll();
    EXPECT_EQ (b.getInstanceName(), "Sub Kick");
    EXPECT_TRUE (b.isInstanceNameChosenByUser());

    hoopvane::SharedInstanceRegistry::get().lockPair (a.getIdHash(), b.getIdHash());
    session.performAll();
    session.performAll();
    EXPECT_EQ (b.getInstanceName(), "Sub Kick");
    EXPECT_TRUE (a.getInstanceName().startsWith ("KICK KICK-"));

    juce::MemoryBlock saved;
    b.getStateInformation (saved);
    HoopvaneAudioProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (reloaded.getInstanceName(), "Sub Kick");
}
