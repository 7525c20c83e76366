/*
 * Command-line entry point: passes the arguments after the program name to runSnapshotTool and
 * returns its exit code. Any exception that escapes is reported on stderr, and the process then
 * exits with 1.
 */
#include "SnapshotTool.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    try
    {
        // The editor paints into an image: no display is needed.
        juce::ScopedJuceInitialiser_GUI framework;
        juce::StringArray arguments;
        for (int i = 1; i < argc; ++i)
            arguments.add (juce::String::fromUTF8 (argv[i]));
        return hoopvane::tools::runSnapshotTool (arguments, std::cout, std::cerr);
    }
    catch (const std::exception& e)
    {
        std::cerr << "hoopvane-snapshot: " << e.what() << std::endl;
    }
    catch (...)
    {
        std::cerr << "hoopvane-snapshot: unexpected failure" << std::endl;
    }
    return 1;
}
