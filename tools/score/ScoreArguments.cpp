/*
 * Turns the command line into ScoreOptions. Every argument must be a known option followed by a
 * non-empty value. Folder options are resolved against the working directory into one
 * ParsedArguments, and --range is checked to be a dB number. After the loop, the session and
 * rendered folders must both be given and exist; the PNG folder is not checked here and falls back
 * to the rendered folder. Parsing stops at the first problem with a one-line error.
 */
#include "ScoreArguments.h"

namespace hoopvane::tools
{
namespace
{
    const juce::String rangeOption = "--range";

    struct ParsedArguments
    {
        std::optional<juce::File> session, rendered, png;
        // Starts at ScoreOptions' default, so leaving out --range keeps -18 dB.
        double rangeDb = ScoreOptions().rangeDb;
    };

    juce::File resolve (const juce::String& path)
    {
        // Relative paths are taken from the current working directory.
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    bool requireFolder (const juce::String& option, const juce::File& folder, juce::String& error)
    {
        if (folder.isDirectory())
            return true;
        error = option + ": " + folder.getFullPathName() + " is not a folder";
        return false;
    }

    std::optional<juce::File>* folderTarget (ParsedArguments& parsed, const juce::String& option)
    {
        // Returns null for any string that is not a folder option; the caller uses this to tell
        // --range apart from unknown arguments.
        return option == "--session" ? &parsed.session : option == "--rendered" ? &parsed.rendered
                                                     : option == "--png"        ? &parsed.png
                                                                                : nullptr;
    }

    /** A gate floor in dB: a plain number at or below 0, such as "-18" or "-24.5". */
    std::optional<double> parseRange (const juce::String& text)
    {
        const auto trimmed = text.trim();
        // Accepts only digits, at most one sign which must come first, and at most one point, with
        // at least one digit: "-24.5" and ".5" pass, while "+-3", "1-2" and "--" do not.
        const bool isNumber = trimmed.containsOnly ("+-.0123456789") && trimmed.containsAnyOf ("0123456789")
                              && trimmed.lastIndexOfAnyOf ("+-") <= 0 && trimmed.indexOfChar ('.') == trimmed.lastIndexOfChar ('.');
        // Positive values are rejected; "0", "-0" and "+0" pass because none is above 0.
        if (! isNumber || trimmed.getDoubleValue() > 0.0)
            return std::nullopt;
        return trimmed.getDoubleValue();
    }

    bool applyRange (ParsedArguments& parsed, const juce::String& value, juce::String& error)
    {
        const auto range = parseRange (value);
        if (! range.has_value())
        {
            error = rangeOption + ": " + value.quoted() + " is not a number of dB at or below 0";
            return false;
        }
        parsed.rangeDb = *range;
        return true;
    }
} // namespace

std::optional<ScoreOptions> parseScoreArguments (const juce::StringArray& arguments, juce::String& error)
{
    ParsedArguments parsed;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& option = arguments[i];
        const bool isRange = option == rangeOption;
        auto* folder = folderTarget (parsed, option);
        if (folder == nullptr && ! isRange)
        {
            error = "unknown argument " + option.quoted();
            return std::nullopt;
        }
        // A missing or empty value is an error. Any other value is taken as it stands, so
        // "--session --rendered" takes "--rendered" as the session folder's name.
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
        {
            error = option + (isRange ? " needs a value in dB" : " needs a folder");
            return std::nullopt;
        }

        // Skips past the value so the loop resumes at the next option; a repeated option
        // overwrites the earlier value.
        const auto& value = arguments[++i];
        if (isRange && ! applyRange (parsed, value, error))
            return std::nullopt;
        if (folder != nullptr)
            *folder = resolve (value);
    }

    if (! parsed.session.has_value() || ! parsed.rendered.has_value())
    {
        // When both folders are missing, only the session is reported.
        error = parsed.session.has_value() ? "--rendered is missing" : "--session is missing";
        return std::nullopt;
    }
    if (! requireFolder ("--session", *parsed.session, error) || ! requireFolder ("--rendered", *parsed.rendered, error))
        return std::nullopt;

    // The PNG folder defaults to the rendered folder.
    return ScoreOptions { *parsed.session, *parsed.rendered, parsed.png.value_or (*parsed.rendered), parsed.rangeDb };
}

juce::String scoreUsage()
{
    return "usage: hoopvane-score --session DIR --rendered RDIR [--png DIR2] [--range DB]";
}
} // namespace hoopvane::tools
