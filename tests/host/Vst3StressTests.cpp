#include "PluginLoading.h"
#include "stress/AudioThreadWorker.h"
#include "stress/LatencyProbe.h"
#include "support/CodeUnderTest.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

using namespace hoopvane::stress;

namespace
{
constexpr int numInstances = 16, numAudioThreads = 4, maximumOpenEditors = 3;
constexpr double sampleRates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };
constexpr int maximumBlockSizes[] = { AudioThreadWorker::maximumBlockSize, 4096, 1024, 512, 160, 64, 16 };

/** Half a minute unless HOOPVANE_STRESS_SECONDS says otherwise. */
double runSeconds()
{
    return juce::SystemStats::getEnvironmentVariable ("HOOPVANE_STRESS_SECONDS", "30").getDoubleValue();
}

juce::uint32 now() { return juce::Time::getMillisecondCounter(); }

void dispatchMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

/** Mono, stereo with a mono side chain, or mono with a stereo side chain. */
juce::AudioProcessor::BusesLayout layoutFor (int index)
{
    using Set = juce::AudioChannelSet;
    const Set mains[] = { Set::mono(), Set::stereo(), Set::mono() };
    const Set sideChains[] = { Set::disabled(), Set::mono(), Set::stereo() };
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (mains[index % 3]);
    layout.inputBuses.add (sideChains[index % 3]);
    layout.outputBuses.add (mains[index % 3]);
    return layout;
}

/** Opens the host's display as a host application does, before any plug-in is loaded. The
    framework only makes Xlib thread-safe and replaces its error handler, which ends the process
    on the first harmless error (such as an atom a bare X server lacks), in a standalone
    application: this test's main() is not a JUCEApplication, so it says it is one. */
void connectHostToDisplay()
{
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::Desktop::getInstance().getDisplays();
}

/** Counted allocations and waits are the plug-in's when its code is on the stack, except a wait
    for the lock JUCE holds while it notifies a parameter's listeners: the framework's VST3
    wrapper takes it on the audio thread to deliver automation, and the message thread holds it
    whenever a parameter is set there (a restored state sets them all; the plug-in's duties set
    some, for instance when learning ends). Those waits come from the framework's design, not
    from the plug-in's code: they are counted apart and printed. */
void blameThePlugIn (juce::AudioPluginInstance& plugin)
{
    codeUnderTest::chooseModule (*reinterpret_cast<void**> (hoopvane::hosting::findVst3Component (plugin)));
    ASSERT_TRUE (codeUnderTest::excuseFunction ("_ZN4juce23AudioProcessorParameter34sendValueChangedMessageToListenersEf"))
        << "the plug-in's symbol table lacks JUCE's parameter notification (a stripped build?)";
}

struct OpenEditor
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::uint32 closeAt;
};

/** The host around the audio threads: the message thread prepares instances again at other
    rates and block sizes, saves and restores states while they play, and opens and closes
    editors, whose timers run the plug-in's message-thread duties in this thread's loop. */
class StressHost
{
public:
    explicit StressHost (bool withEditors) : editorsEnabled (withEditors) {}

    ~StressHost()
    {
        openEditors.clear();
        for (auto& worker : workers)
            worker->stop();
    }

    void loadAndPrepare()
    {
        for (int i = 0; i < numInstances; ++i)
        {
            auto& instance = *instances.emplace_back (std::make_unique<StressInstance>());
            juce::String error;
            instance.plugin = hoopvane::hosting::loadVst3 (juce::File (HOOPVANE_VST3_BUNDLE), 48000.0, 512, error);
            ASSERT_NE (instance.plugin, nullptr) << error;
            if (i == 0)
                blameThePlugIn (*instance.plugin);
            ASSERT_TRUE (instance.plugin->setBusesLayout (layoutFor (i)));
            instance.plugin->setPlayHead (&instance.playHead);
            // Between them, the first preparations cover every rate and every largest block.
            prepare (instance, sampleRates[(size_t) i % std::size (sampleRates)], maximumBlockSizes[(size_t) i % std::size (maximumBlockSizes)]);
        }
    }

    void startAudioThreads()
    {
        for (int t = 0; t < numAudioThreads; ++t)
        {
            std::vector<StressInstance*> own;
            for (int i = t; i < numInstances; i += numAudioThreads)
                own.push_back (instances[(size_t) i].get());
            workers.push_back (std::make_unique<AudioThreadWorker> (own, 1000 + t));
        }
        for (auto& worker : workers)
            worker->start();
    }

    void runMessageThread (double seconds)
    {
        const auto endAt = now() + (juce::uint32) (seconds * 1000.0);
        for (int iteration = 0; now() < endAt; ++iteration)
        {
            dispatchMessages (10);
            if (iteration % 5 == 0)
                prepareAgain (*instances[(size_t) random.nextInt (numInstances)]);
            if (random.nextInt (4) == 0)
                saveAndRestore();
            if (editorsEnabled)
                cycleEditors();
        }
        openEditors.clear();
        for (auto& worker : workers)
            worker->stop();
    }

    AudioThreadCounts audioCounts() const
    {
        AudioThreadCounts total;
        for (auto& worker : workers)
            total += worker->getCounts();
        return total;
    }

    std::vector<LatencyCheck> latencyChecks;
    int restores = 0, editorsOpened = 0, editorsWithoutView = 0, stuckAudioThreads = 0;

private:
    void prepare (StressInstance& instance, double sampleRate, int maximumBlockSize)
    {
        instance.sampleRate = sampleRate;
        instance.maximumBlockSize = maximumBlockSize;
        latencyChecks.push_back (prepareAndCheckLatency (*instance.plugin, sampleRate, maximumBlockSize));
    }

    /** As a host whose audio settings changed: it stops calling the instance, prepares it and
        lets it play on. */
    void prepareAgain (StressInstance& instance)
    {
        if (! pauseAudio (instance))
            return;
        prepare (instance, sampleRates[random.nextInt ((int) std::size (sampleRates))], maximumBlockSizes[random.nextInt ((int) std::size (maximumBlockSizes))]);
        instance.access = StressInstance::Access::audioThread;
    }

    /** One instance's state into another (or itself) while both play, like a preset or a
        pasted plug-in during playback. */
    void saveAndRestore()
    {
        auto& source = *instances[(size_t) random.nextInt (numInstances)]->plugin;
        auto& target = *instances[(size_t) random.nextInt (numInstances)]->plugin;
        juce::MemoryBlock state;
        source.getStateInformation (state);
        target.setStateInformation (state.getData(), (int) state.getSize());
        ++restores;
    }

    /** Waits, running the message loop, until the instance's audio thread has let go of it. */
    bool pauseAudio (StressInstance& instance)
    {
        instance.access = StressInstance::Access::pauseRequested;
        const auto giveUpAt = now() + 10000;
        while (instance.access.load() != StressInstance::Access::paused)
        {
            if (now() > giveUpAt)
            {
                ++stuckAudioThreads;
                return false;
            }
            dispatchMessages (1);
        }
        return true;
    }

    void cycleEditors()
    {
        const auto time = now();
        std::erase_if (openEditors, [time] (const OpenEditor& e) { return time >= e.closeAt; });

        auto& plugin = *instances[(size_t) random.nextInt (numInstances)]->plugin;
        if (openEditors.size() >= maximumOpenEditors || plugin.getActiveEditor() != nullptr || random.nextInt (3) != 0)
            return;

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        if (editor == nullptr)
            return;

        // Shown on the desktop, the host's window attaches the plug-in's view to it.
        editor->setVisible (false);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ++editorsOpened;
        if (editor->getWidth() <= 10)
            ++editorsWithoutView;
        openEditors.push_back ({ std::move (editor), time + 300 + (juce::uint32) random.nextInt (700) });
    }

    const bool editorsEnabled;
    juce::Random random { 77 };
    std::vector<std::unique_ptr<StressInstance>> instances;
    std::vector<std::unique_ptr<AudioThreadWorker>> workers;
    std::vector<OpenEditor> openEditors;
};

juce::String describe (const LatencyCheck& check)
{
    return juce::String (check.sampleRate) + " Hz: impulse delayed " + juce::String (check.measured) + ", plug-in reports "
         + juce::String (check.reportedByPlugin) + ", host holds " + juce::String (check.heldByHost);
}
} // namespace

// A session of a host at its busiest: sixteen instances on four audio threads with automation
// in every block, while the message thread prepares them again, restores states and opens
// editors. Whatever happens, every output sample stays finite and within +-4, the audio
// threads neither allocate nor wait for a lock, and after each preparation the reported
// latency is the delay an impulse takes.
TEST (Vst3HostStress, SixteenInstancesOnFourAudioThreadsWithEditorsAndRestores)
{
    const bool withEditors = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    if (withEditors)
        connectHostToDisplay();
    else
        std::cout << "[ WARNING  ] DISPLAY is not set: the stress test runs without opening editors (run it under xvfb-run)\n";

    const auto seconds = runSeconds();
    StressHost host (withEditors);
    host.loadAndPrepare();
    if (HasFatalFailure())
        return;
    host.startAudioThreads();
    host.runMessageThread (seconds);

    const auto audio = host.audioCounts();
    std::set<double> ratesChecked;
    for (const auto& check : host.latencyChecks)
    {
        ratesChecked.insert (check.sampleRate);
        EXPECT_TRUE (check.agrees()) << describe (check);
    }

    EXPECT_EQ (audio.badSamples, 0) << "first: " << audio.firstBadSample;
    EXPECT_EQ (audio.allocations, 0);
    EXPECT_EQ (audio.lockWaits, 0);
    EXPECT_EQ (host.stuckAudioThreads, 0);
    EXPECT_EQ (ratesChecked.size(), std::size (sampleRates));
    EXPECT_GT (audio.blocks, 1000);
    EXPECT_GT (host.restores, 0);
    EXPECT_GT (audio.bypassToggles, 0);
    if (withEditors)
    {
        EXPECT_GT (host.editorsOpened, 0);
        EXPECT_EQ (host.editorsWithoutView, 0);
    }

    std::cout << "Vst3HostStress: " << numInstances << " instances x " << numAudioThreads << " audio threads x " << seconds << " s: "
              << audio.blocks << " blocks, " << audio.parameterChanges << " parameter changes, " << audio.allocations << " allocations and "
              << audio.lockWaits << " lock waits in the plug-in on the audio threads (" << audio.parameterListenerLockWaits
              << " on JUCE's parameter listener lock; JUCE's hosting code: " << audio.hostAllocations
              << " allocations, " << audio.hostLockWaits << " lock waits; dynamic linker: " << audio.dynamicLinkerAllocations
              << " thread-local blocks), " << host.restores << " restores, " << audio.bypassToggles << " bypass toggles, "
              << host.editorsOpened << " editors opened, " << host.latencyChecks.size() << " preparations at " << ratesChecked.size()
              << " sample rates with latency = impulse delay"<< std::endl;
}
