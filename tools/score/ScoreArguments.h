#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace hoopvane::tools
{
/** The folders hoopvane-score works on, and the floor of the plain gate it renders as the
    reference (the depth of the plug-in's "RANGE"). */
struct ScoreOptions
{
    juce::File session, rendered, pngFolder;
    double rangeDb = -18.0;
};

/** Parses `--session DIR --rendered RDIR [--png DIR2] [--range DB]` (the PNG folder defaults to
    RDIR, the range to -18 dB; a range is a number of dB at or below 0). On failure returns
    nothing and sets a one-line error naming the argument. */
std::optional<ScoreOptions> parseScoreArguments (const juce::StringArray& arguments, juce::String& error);

juce::String scoreUsage();
} // namespace hoopvane::tools
