#pragma once

#include <juce_core/juce_core.h>

namespace hoopvane
{
/** A new instance id: a random version-4 UUID as 32 lowercase hex digits. Never saved. */
juce::String makeInstanceId();

} // namespace hoopvane
