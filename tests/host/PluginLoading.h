#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

/** Loading built or installed plug-ins the way a DAW does; shared by the host tests and the
    side-by-side benchmark. */
namespace hoopvane::hosting
{
/** The one effect in a VST3 bundle, or nullptr with `error` set. */
inline std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error, juce::PluginDescription* descriptionOut = nullptr)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.size() != 1)
    {
        error = bundle.getFullPathName() + " holds " + juce::String (types.size()) + " plug-ins, expected one";
        return nullptr;
    }

    if (descriptionOut != nullptr)
        *descriptionOut = *types[0];
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

/** The plug-in's VST3 component behind a loaded instance, or nullptr for another format. The
    host keeps the reference. */
inline Steinberg::Vst::IComponent* findVst3Component (juce::AudioPluginInstance& plugin)
{
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } finder;
    plugin.getExtensions (finder);
    return finder.component;
}

/** JUCE's LV2 format (lilv) also searches ~/.lv2, whose bundles lilv prefers to any other of the
    same URI: it is created with an empty home folder, so only the system's and the given folders
    count. */
inline std::unique_ptr<juce::LV2PluginFormat> createLv2FormatWithoutUserBundles()
{
    const juce::TemporaryFile emptyHome;
    emptyHome.getFile().createDirectory();
    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    setenv ("HOME", emptyHome.getFile().getFullPathName().toRawUTF8(), 1);
    auto format = std::make_unique<juce::LV2PluginFormat>();
    setenv ("HOME", home.toRawUTF8(), 1);
    return format;
}

/** The LV2 plug-in `uri`, found on the LV2 path, or nullptr with `error` set. */
inline std::unique_ptr<juce::AudioPluginInstance> loadLv2 (juce::LV2PluginFormat& format, const juce::String& uri, double sampleRate, int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, uri);
    if (types.size() != 1)
    {
        error = "no LV2 plug-in " + uri;
        return nullptr;
    }
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}
} // namespace hoopvane::hosting
