#include "AudioDifference.h"
#include "common/AudioFiles.h"

#include <iostream>

namespace
{
constexpr double defaultLimitDbfs = -100.0;

/** hoopvane-compare-audio REFERENCE.wav CANDIDATE.wav [LIMIT_DBFS]
    Prints the RMS and peak of the difference; exits 1 when the RMS is above the limit (default
    -100 dBFS) or the files differ in shape, 2 when a file cannot be read. */
int run (const juce::StringArray& arguments)
{
    using namespace hoopvane::tools;
    if (arguments.size() < 2)
    {
        std::cerr << "usage: hoopvane-compare-audio REFERENCE.wav CANDIDATE.wav [LIMIT_DBFS]" << std::endl;
        return 2;
    }

    juce::String error;
    const auto reference = readAudioFile (juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]), error);
    const auto candidate = reference ? readAudioFile (juce::File::getCurrentWorkingDirectory().getChildFile (arguments[1]), error) : std::nullopt;
    if (! reference || ! candidate)
    {
        std::cerr << "hoopvane-compare-audio: " << error << std::endl;
        return 2;
    }

    const double limit = arguments.size() > 2 ? arguments[2].getDoubleValue() : defaultLimitDbfs;
    const auto difference = differenceOf (reference->buffer, candidate->buffer);
    if (! difference.sameShape)
    {
        std::cout << "different channel counts or lengths" << std::endl;
        return 1;
    }

    std::cout << juce::String (difference.rmsDbfs, 1) << " dBFS RMS, peak " << juce::String (difference.peak, 9) << std::endl;
    return difference.rmsDbfs <= limit ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (argv[i]);
    return run (arguments);
}
