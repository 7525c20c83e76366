#pragma once

#include "InstanceState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace hoopvane::state
{
/** Builds the saved document: the parameter tree's "PARAM" children (nothing else of the tree
    survives: stale children or attributes would be read back first), then the instance
    attributes in their fixed order, the fingerprint with its learned statistics, and the bleed
    profiles. */
std::unique_ptr<juce::XmlElement> writeStateDocument (const juce::ValueTree& parameterTree, const InstanceState& state);
} // namespace hoopvane::state
