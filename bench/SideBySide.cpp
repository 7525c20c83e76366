// Hoopvane's VST3 and LSP Gate Mono (LV2) in one process and one thread, taking turns one block
// each as a DAW's audio thread runs a session's tracks, on the same tom track with kick bleed.
//
//   hoopvane_side_by_side [--seconds S]
//       times every block of both with the thread's CPU clock, at 64 and at 512 samples, and
//       prints the median ns per sample of each and their ratio
//   hoopvane_side_by_side --only hoopvane|gate --block N [--seconds S]
//       processes one of them alone through processCountedBlock, for callgrind's
//       --toggle-collect (scripts/bench-side-by-side.sh), and prints a hash of everything it
//       put out: two builds that hash alike sound alike, which shows that a change of how the
//       plug-in is built left its sound alone

#include "DrumSignals.h"
#include "SideBySidePlugins.h"
#include "ThreadCpuClock.h"

#include <cstring>
#include <iostream>

namespace
{
using namespace hoopvane::bench;

constexpr int warmUpBlocks = 100;
constexpr int largestBlock = 512;

struct Options
{
    juce::String only;
    int blockSize = 0;
    double seconds = 20.0;
};

struct Track
{
    LoadedPlugin plugin;
    juce::AudioBuffer<float> buffer;
    std::vector<double> nsPerSample;
};

Options parse (const juce::StringArray& arguments)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const auto value = arguments[i + 1];
        if (argument == "--only" && (value == "hoopvane" || value == "gate"))
            options.only = value;
        else if (argument == "--block" && (value == "64" || value == "512"))
            options.blockSize = value.getIntValue();
        else if (argument == "--seconds" && value.getDoubleValue() > 0.0)
            options.seconds = value.getDoubleValue();
        else
            throw std::runtime_error ("usage: hoopvane_side_by_side [--only hoopvane|gate --block 64|512] [--seconds S]");
        ++i;
    }
    if (options.only.isNotEmpty() != (options.blockSize > 0))
        throw std::runtime_error ("--only and --block go together");
    return options;
}

std::vector<float> learningTrack()
{
    return tomTrackWithKickBleed ((int) sampleRate * 8, 2.0);
}

/** Eight seconds of the tom played four times a second with the kick bleeding between, looped. */
const std::vector<float>& playedTrack()
{
    static const auto track = tomTrackWithKickBleed ((int) sampleRate * 8, 4.0);
    return track;
}

void fillBlock (juce::AudioBuffer<float>& buffer, std::int64_t blockIndex, int blockSize)
{
    const auto& track = playedTrack();
    const auto blocksInTrack = (std::int64_t) track.size() / blockSize;
    buffer.clear();
    buffer.copyFrom (0, 0, track.data() + (blockIndex % blocksInTrack) * blockSize, blockSize);
}

Track makeTrack (LoadedPlugin plugin, int blockSize)
{
    const auto& instance = *plugin.instance;
    const int channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    return { std::move (plugin), juce::AudioBuffer<float> (channels, blockSize), {} };
}

/** Not inlined: callgrind's --toggle-collect counts exactly what runs inside it. */
[[gnu::noinline]] void processCountedBlock (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    plugin.processBlock (buffer, midi);
}

double timedBlockNs (Track& track, std::int64_t blockIndex, juce::MidiBuffer& midi)
{
    const int blockSize = track.buffer.getNumSamples();
    fillBlock (track.buffer, blockIndex, blockSize);
    const auto start = threadCpuNanoseconds();
    track.plugin.instance->processBlock (track.buffer, midi);
    return (double) (threadCpuNanoseconds() - start);
}

void runRoundRobin (std::vector<Track>& tracks, int blockSize, double seconds)
{
    const auto blocks = (std::int64_t) (seconds * sampleRate / blockSize);
    juce::MidiBuffer midi;
    for (std::int64_t block = -warmUpBlocks; block < blocks; ++block)
        for (auto& track : tracks)
        {
            const auto ns = timedBlockNs (track, block + warmUpBlocks, midi);
            if (block >= 0)
                track.nsPerSample.push_back (ns / blockSize);
        }
}

void compare (int blockSize, double seconds)
{
    std::vector<Track> tracks;
    tracks.push_back (makeTrack (loadLearnedHoopvane (sampleRate, blockSize, learningTrack()), blockSize));
    tracks.push_back (makeTrack (loadPlainGate (sampleRate, blockSize), blockSize));
    runRoundRobin (tracks, blockSize, seconds);

    const auto hoopvane = median (tracks[0].nsPerSample), gate = median (tracks[1].nsPerSample);
    std::cout << "block " << blockSize << ": Hoopvane " << juce::String (hoopvane, 1) << " ns/sample, LSP Gate Mono "
              << juce::String (gate, 1) << " ns/sample, ratio " << juce::String (hoopvane / gate, 1)
              << " (medians of " << tracks[0].nsPerSample.size() << " blocks each)\n";
}

/** The settings and the latency each reports once it has run: JUCE's LV2 host takes the gate's
    latency, where its look-ahead shows, from the port the gate writes while processing. */
void describe (const char* name, LoadedPlugin plugin)
{
    auto track = makeTrack (std::move (plugin), largestBlock);
    juce::MidiBuffer midi;
    for (int block = 0; block < warmUpBlocks; ++block)
        timedBlockNs (track, block, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    std::cout << name << ": " << describeSettings (track.plugin) << "; latency " << track.plugin.instance->getLatencySamples() << " samples\n";
}

void describeSetup()
{
    describe ("Hoopvane", loadLearnedHoopvane (sampleRate, largestBlock, learningTrack()));
    describe ("LSP Gate Mono", loadPlainGate (sampleRate, largestBlock));
}

/** FNV-1a over the bits of every sample of the block. */
std::uint64_t hashOutput (std::uint64_t hash, const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float sample = buffer.getSample (channel, i);
            std::uint32_t bits = 0;
            std::memcpy (&bits, &sample, sizeof (bits));
            hash = (hash ^ bits) * 1099511628211ull;
        }
    return hash;
}

void runAlone (const Options& options)
{
    auto plugin = options.only == "hoopvane" ? loadLearnedHoopvane (sampleRate, options.blockSize, learningTrack())
                                             : loadPlainGate (sampleRate, options.blockSize);
    auto track = makeTrack (std::move (plugin), options.blockSize);
    const auto blocks = (std::int64_t) (options.seconds * sampleRate / options.blockSize);
    juce::MidiBuffer midi;
    std::uint64_t outputHash = 14695981039346656037ull;
    for (std::int64_t block = 0; block < warmUpBlocks + blocks; ++block)
    {
        fillBlock (track.buffer, block, options.blockSize);
        if (block < warmUpBlocks)
            track.plugin.instance->processBlock (track.buffer, midi);
        else
            processCountedBlock (*track.plugin.instance, track.buffer, midi);
        outputHash = hashOutput (outputHash, track.buffer);
    }
    std::cout << "counted samples " << blocks * options.blockSize << "\n";
    std::cout << "output hash " << outputHash << "\n";
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    // As a DAW's audio thread runs: denormals flushed to zero.
    juce::ScopedNoDenormals noDenormals;
    try
    {
        const auto options = parse (juce::StringArray (argv, argc));
        if (options.only.isNotEmpty())
        {
            runAlone (options);
            return 0;
        }
        describeSetup();
        for (const int blockSize : { 64, 512 })
            compare (blockSize, options.seconds);
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "hoopvane_side_by_side: " << e.what() << "\n";
        return 1;
    }
}
