#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace hoopvane::state
{
/** The shortest text that reads back as exactly the same double, independent of the locale. */
juce::String exactNumberText (double value);

/** A finite number written as plain decimal text (surrounding spaces allowed), independent of
    the locale; nullopt for anything else: empty, words, "inf", "nan", trailing junk. */
std::optional<double> parseFiniteNumber (const juce::String& text);
} // namespace hoopvane::state
