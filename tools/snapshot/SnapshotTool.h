#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace hoopvane::tools
{
juce::String snapshotUsage();

/** Writes one PNG per panel scene into the folder given with --out; returns the exit code. */
int runSnapshotTool (const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
} // namespace hoopvane::tools
