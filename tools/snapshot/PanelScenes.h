#pragma once

#include "processor/HoopvaneAudioProcessor.h"

#include <functional>
#include <vector>

class HoopvaneEditor;

namespace hoopvane::tools
{
/** One picture of the panel: the processor's parameters and engine state, and what the editor
    shows on top (meters, overlays). */
struct PanelScene
{
    juce::String fileName;
    juce::String description;
    std::function<void (HoopvaneAudioProcessor&)> setUpProcessor;
    std::function<void (HoopvaneEditor&)> setUpEditor;
};

/** Each drum mode, learning and learned, bypassed, and the quick reference. */
std::vector<PanelScene> standardScenes();

/** Sets a parameter in its own units (dB, Hz, choice index). */
void setParameter (HoopvaneAudioProcessor& processor, const char* id, float value);

/** Builds a processor in the scene's state among a few linked peers, opens its editor and
    renders it. */
juce::Image renderScene (const PanelScene& scene);
} // namespace hoopvane::tools
