/*
 * Turns hoopvane-render's arguments into RenderOptions, throwing ToolError::usage with a one-line
 * message at the first problem. parseCommandLine walks the arguments once, and applyOption
 * consumes the known options. It moves the shared index past each option's value through
 * takeValue. Any other word starting with a dash is rejected, and the remaining words are parsed
 * as FILE:MODE[:POSITION] tracks. The required --out and the need for at least one track are
 * checked after the walk, and skipped when help is requested.
 */
#include "CommandLine.h"

#include "ToolError.h"

namespace hoopvane::render
{
namespace
{
    const juce::StringArray modeNames { "kick", "snare", "tom" };
    const juce::StringArray positionNames { "top", "bottom" };

    // index is passed by reference and moved to the value, so the caller's loop continues after
    // it; an option given as the last argument fails.
    juce::String takeValue (const juce::StringArray& arguments, int& index)
    {
        const auto& option = arguments[index];
        if (index + 1 >= arguments.size())
            throw ToolError::usage (option + " needs a value");
        return arguments[++index];
    }

    int parseBlockSize (const juce::String& text)
    {
        // Only digits, and at most six of them, so getIntValue cannot overflow; signs, spaces and
        // decimals fail, as do 0 and anything above the maximum.
        const bool isNumber = text.isNotEmpty() && text.containsOnly ("0123456789") && text.length() <= 6;
        const int value = isNumber ? text.getIntValue() : 0;
        if (value < 1 || value > RenderOptions::maximumBlockSize)
            throw ToolError::usage ("bad --block " + text.quoted() + ": expected a whole number from 1 to "
                                    + juce::String (RenderOptions::maximumBlockSize));
        return value;
    }

    // Relative names resolve against the working directory; an absolute path is used as given.
    juce::File parseFolder (const juce::String& option, const juce::String& text)
    {
        if (text.trim().isEmpty())
            throw ToolError::usage ("bad " + option + ": the folder name is empty");
        return juce::File::getCurrentWorkingDirectory().getChildFile (text);
    }

    bool applyOption (RenderOptions& options, const juce::StringArray& arguments, int& index)
    {
        const auto& argument = arguments[index];
        if (argument == "--out")
            options.outputFolder = parseFolder (argument, takeValue (arguments, index));
        else if (argument == "--block")
            options.blockSize = parseBlockSize (takeValue (arguments, index));
        else if (argument == "--no-learn")
            options.learnFirst = false;
        else if (argument == "--save-state")
            options.saveStateFolder = parseFolder (argument, takeValue (arguments, index));
        else if (argument == "--load-state")
        {
            // Loading a state always turns the learning pass off, whether --no-learn comes before
            // or after this option or not at all.
            options.loadStateFolder = parseFolder (argument, takeValue (arguments, index));
            options.learnFirst = false;
        }
        else if (argument == "--param")
            options.parameterAssignments.add (takeValue (arguments, index));
        else if (argument == "--help" || argument == "-h")
            options.helpRequested = true;
        else
            return false;
        // true tells the caller that the argument, and any value it took, has been consumed.
        return true;
    }

    void checkComplete (const RenderOptions& options)
    {
        // A default-constructed File means --out was never given.
        if (options.outputFolder == juce::File())
            throw ToolError::usage ("missing --out DIR");
        if (options.tracks.empty())
            throw ToolError::usage ("no tracks given: expected FILE:MODE[:POSITION] arguments");
    }
} // namespace

TrackRequest parseTrackArgument (const juce::String& argument)
{
    // The string is split at its last colon. For "a:b.wav:snare:top", rest is "a:b.wav:snare" and
    // last is "top". Only the trailing one or two fields are taken, so colons inside the file name
    // survive.
    auto rest = argument.upToLastOccurrenceOf (":", false, false);
    const auto last = argument.fromLastOccurrenceOf (":", false, false);
    // Without a colon both halves would be the whole argument, so the colon is checked; ":kick"
    // leaves an empty file part.
    if (! argument.containsChar (':') || rest.isEmpty())
        throw ToolError::usage ("bad track " + argument.quoted() + ": expected FILE:MODE[:POSITION]");

    TrackRequest request;
    request.argument = argument;

    if (modeNames.contains (last))
    {
        request.mode = last;
    }
    else
    {
        const auto previous = rest.fromLastOccurrenceOf (":", false, false);
        // If last is not a mode, the field before it must be a mode and last must be a position;
        // "f.wav:top" fails here as an unknown mode.
        if (! rest.containsChar (':') || ! modeNames.contains (previous))
            throw ToolError::usage ("unknown mode " + last.quoted() + " in " + argument.quoted() + ": use kick, snare or tom");
        if (! positionNames.contains (last))
            throw ToolError::usage ("unknown position " + last.quoted() + " in " + argument.quoted() + ": use top or bottom");

        request.mode = previous;
        request.position = last;
        // For "a:b.wav:snare:top", this strips ":snare" and leaves "a:b.wav" as the file.
        rest = rest.upToLastOccurrenceOf (":", false, false);
    }

    // This catches ":snare:top", whose file part is empty once the mode is removed.
    if (rest.isEmpty())
        throw ToolError::usage ("bad track " + argument.quoted() + ": the file name is missing");

    request.file = juce::File::getCurrentWorkingDirectory().getChildFile (rest);
    return request;
}

RenderOptions parseCommandLine (const juce::StringArray& arguments)
{
    RenderOptions options;
    for (int index = 0; index < arguments.size(); ++index)
    {
        const auto& argument = arguments[index];
        if (applyOption (options, arguments, index))
            continue;
        // Known options were already taken above, so any remaining dash-prefixed word, including a
        // lone "-", is an error, not a file.
        if (argument.startsWith ("-"))
            throw ToolError::usage ("unknown option " + argument.quoted());

        options.tracks.push_back (parseTrackArgument (argument));
    }

    // With --help, missing --out or tracks are allowed so the usage text can still be shown.
    if (! options.helpRequested)
        checkComplete (options);
    return options;
}

juce::String getUsageText()
{
    return "usage: hoopvane-render --out DIR [--block N] [--no-learn] [--save-state DIR] [--load-state DIR]\n"
           "                       [--param ID=VALUE]... FILE:MODE[:POSITION]...\n"
           "  MODE is kick, snare or tom; POSITION (snare) is top or bottom.\n"
           "  --block N        block size in samples (default 256)\n"
           "  --no-learn       skip the learning pass\n"
           "  --save-state DIR write each track's saved state (TRACK.state) after the render\n"
           "  --load-state DIR start each track from its saved state, as a reloaded project does\n"
           "                   (no learning pass)\n"
           "  --param ID=VALUE set a parameter on every track, in its own text (SENS=0.7, RES_MODE=DUAL)\n";
}
} // namespace hoopvane::render
