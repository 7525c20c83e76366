/*
 * Resolves where the manual link points. findInstalledManual looks beside the plug-in binary,
 * addressFor turns a file that exists into a file URL or falls back to the web page, and
 * openInBrowser hands the chosen URL to the system browser.
 */
#include "ManualLink.h"

namespace hoopvane
{
juce::File ManualLink::findInstalledManual (const juce::File& pluginBinary)
{
    const auto folder = pluginBinary.getParentDirectory();
    // VST3: Hoopvane.vst3/Contents/<architecture>/Hoopvane.so, manual in Contents/Resources.
    const auto inResources = folder.getSiblingFile ("Resources").getChildFile (manualFileName);
    if (inResources.existsAsFile())
        return inResources;
    // Falls back to the binary's own folder, and may return a file that does not exist; addressFor
    // checks existence before using it.
    return folder.getChildFile (manualFileName);
}

juce::File ManualLink::currentPluginBinary()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

juce::URL ManualLink::webManual()
{
    return juce::URL (juce::String (JucePlugin_ManufacturerWebsite) + "/plugins/hoopvane/manual");
}

juce::URL ManualLink::addressFor (const juce::File& pluginBinary)
{
    const auto local = findInstalledManual (pluginBinary);
    return local.existsAsFile() ? juce::URL (local) : webManual();
}

void ManualLink::openInBrowser (const juce::URL& address)
{
    address.launchInDefaultBrowser();
}
} // namespace hoopvane
