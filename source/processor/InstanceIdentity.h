#pragma once

#include <juce_core/juce_core.h>

namespace hoopvane
{
/** A new instance id: 32 lowercase hex digits. Never saved. In a host a random version-4 UUID;
    after useRepeatableInstanceIds() a sequence that is the same on every run. */
juce::String makeInstanceId();

/** For offline tools: instances created from now on get ids from a fixed sequence, so that
    everything the links order or hash by id, and with it a whole linked rendering, repeats
    exactly from run to run. [message thread] */
void useRepeatableInstanceIds();

} // namespace hoopvane
