#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace hoopvane
{
/** Where the quick reference's "User Manual" link leads: the HTML manual installed in the
    plug-in's bundle, or the maker's web page when the bundle carries none. */
class ManualLink
{
public:
    using Opener = std::function<void (const juce::URL&)>;

    static constexpr const char* manualFileName = "manual.html";

    /** The manual beside a plug-in binary: Contents/Resources of a VST3 bundle, or the folder of
        an LV2 bundle; a non-existent file when neither has one. */
    static juce::File findInstalledManual (const juce::File& pluginBinary);

    /** The binary this code was loaded from (the plug-in's shared object inside a host). */
    static juce::File currentPluginBinary();

    static juce::URL webManual();

    /** The local page when installed, the web page otherwise. */
    static juce::URL addressFor (const juce::File& pluginBinary);

    /** Opens the system's browser. */
    static void openInBrowser (const juce::URL& address);
};
} // namespace hoopvane
