/*
 * Tests the built LV2 bundle through lilv as a host would use it. Lv2World points lilv at the
 * bundle's parent folder, finds the plug-in by URI, loads its data and owns every node it makes,
 * freeing them with the world. Lv2Host instantiates the plug-in at 48 kHz, supplying URID mapping,
 * an options list with the maximum block length, and bounded block length. It connects ports, runs
 * blocks with forged patch messages and decodes the patch:Set replies into a map from property URI
 * to value. Each test compares the description or the replies with the parameters of a
 * HoopvaneAudioProcessor built in the test.
 */
#include "processor/HoopvaneAudioProcessor.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>

#include <map>

// The built bundle as a lilv host (Ardour, Carla) reads and runs it, loaded from the build folder
// only, never from an installed copy.
namespace
{
const std::string pluginUri = HOOPVANE_LV2_URI;

// Property URIs are the plug-in URI, a colon and the parameter id, the form the tests also build
// by hand for RANGE and BYPASS.
std::string propertyUri (const juce::RangedAudioParameter& parameter)
{
    return pluginUri + ":" + parameter.getParameterID().toStdString();
}

struct Lv2World
{
    Lv2World()
    {
        // Only the bundle's parent folder is on lilv's search path, so the built bundle is the one
        // found.
        auto* path = lilv_new_string (world, juce::File (HOOPVANE_LV2_BUNDLE).getParentDirectory().getFullPathName().toRawUTF8());
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
        lilv_node_free (path);
        lilv_world_load_all (world);

        auto* uri = node (pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        // Loads the plug-in's data files so properties of its parameters can be queried with
        // lilv_world_get.
        if (plugin != nullptr)
            lilv_world_load_resource (world, uri);
    }

    ~Lv2World()
    {
        for (auto* n : nodes)
            lilv_node_free (n);
        lilv_world_free (world);
    }

    const LilvNode* node (const std::string& uri)
    {
        // Every node made here is kept in nodes and freed in the destructor; the returned pointer
        // stays valid until then.
        return nodes.emplace_back (lilv_new_uri (world, uri.c_str()));
    }

    const LilvNode* get (const LilvNode* subject, const char* predicate)
    {
        auto* value = lilv_world_get (world, subject, node (predicate), nullptr);
        // The node from lilv_world_get belongs to the caller, so it is kept for freeing too. Null
        // means no such statement.
        return value != nullptr ? nodes.emplace_back (value) : nullptr;
    }

    float getFloat (const LilvNode* subject, const char* predicate)
    {
        auto* value = get (subject, predicate);
        // NaN when the statement is missing, so any float comparison with it fails.
        return value != nullptr ? lilv_node_as_float (value) : std::numeric_limits<float>::quiet_NaN();
    }

    // Created during member initialisation, before the constructor body uses it; the destructor
    // frees the nodes before the world.
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    std::vector<LilvNode*> nodes;
};

/** A minimal LV2 host: the features JUCE's wrapper requires, the audio ports it is given and the
    patch messages it exchanges through its atom ports. */
class Lv2Host
{
public:
    static constexpr int blockSize = 256;

    explicit Lv2Host (const LilvPlugin& pluginIn) : plugin (pluginIn)
    {
        lv2_atom_forge_init (&forge, &uridMap);
        // All members, including the feature array, are initialised before this body runs.
        instance = lilv_plugin_instantiate (&plugin, 48000.0, features);
    }

    ~Lv2Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    /** Connects what every host connects; the ports in `unconnected` stay null, as LV2 allows
        for ports marked connectionOptional. */
    void connect (Lv2World& lv2, const std::vector<std::string>& unconnected)
    {
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (&plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (&plugin, i);
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (&plugin, port));
            const auto optional = lilv_port_has_property (&plugin, port, lv2.node (LV2_CORE__connectionOptional));
            void* data = nullptr;

            if (symbol == "audio_in_1")
                data = audioIn.data();
            else if (symbol == "audio_out_1")
                data = audioOut.data();
            else if (symbol == "in")
                data = eventsIn.data();
            else if (symbol == "out")
                data = eventsOut.data();
            else if (symbol == "latency")
                data = &latency;
            else
                EXPECT_TRUE (optional) << symbol << " must be connected but this host leaves it unconnected";

            // Ports the test names are left null, and each must be optional.
            if (std::find (unconnected.begin(), unconnected.end(), symbol) != unconnected.end())
            {
                EXPECT_TRUE (optional) << symbol;
                data = nullptr;
            }

            lilv_instance_connect_port (instance, i, data);
        }
        // Activated only once every port has its buffer.
        lilv_instance_activate (instance);
    }

    LV2_URID map (const char* uri)
    {
        // URIDs are numbered from 1 in order of first use; a repeated URI keeps its first number.
        const auto [it, inserted] = urids.emplace (uri, (LV2_URID) urids.size() + 1);
        return it->second;
    }

    /** Runs one block with these messages on the input atom port; returns the patch:Set values
        the plug-in sent back, by property URI. */
    std::map<std::string, float> run (const std::function<void (LV2_Atom_Forge&)>& writeMessages)
    {
        lv2_atom_forge_set_buffer (&forge, (uint8_t*) eventsIn.data(), eventsIn.size() * sizeof (eventsIn[0]));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        writeMessages (forge);
        lv2_atom_forge_pop (&forge, &sequence);

        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (eventsOut.data());
        // The output sequence's size gives the plug-in the space it may write after the header, as
        // LV2 hosts do.
        out->atom.type = 0;
        out->atom.size = (uint32_t) (eventsOut.size() * sizeof (eventsOut[0]) - sizeof (LV2_Atom));

        lilv_instance_run (instance, blockSize);
        return readPatchSets (*out);
    }

    void patchSet (LV2_Atom_Forge& f, const std::string& property, float value)
    {
        LV2_Atom_Forge_Frame frame;
        // Every message is placed at frame 0 of the block.
        lv2_atom_forge_frame_time (&f, 0);
        lv2_atom_forge_object (&f, &frame, 0, map (LV2_PATCH__Set));
        lv2_atom_forge_key (&f, map (LV2_PATCH__property));
        lv2_atom_forge_urid (&f, map (property.c_str()));
        lv2_atom_forge_key (&f, map (LV2_PATCH__value));
        lv2_atom_forge_float (&f, value);
        lv2_atom_forge_pop (&f, &frame);
    }

    /** A patch:Get for one property, or for all of them (as Ardour sends) when none is named. */
    void patchGet (LV2_Atom_Forge& f, const std::string& property = {})
    {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&f, 0);
        lv2_atom_forge_object (&f, &frame, 0, map (LV2_PATCH__Get));
        // Without a property the Get carries only its type and asks for every property.
        if (! property.empty())
        {
            lv2_atom_forge_key (&f, map (LV2_PATCH__property));
            lv2_atom_forge_urid (&f, map (property.c_str()));
        }
        lv2_atom_forge_pop (&f, &frame);
    }

    LilvInstance* instance = nullptr;
    std::vector<float> audioIn = std::vector<float> (blockSize), audioOut = std::vector<float> (blockSize);
    // −1 shows a latency port the plug-in never wrote.
    float latency = -1.0f;

private:
    std::map<std::string, float> readPatchSets (const LV2_Atom_Sequence& sequence)
    {
        std::map<std::string, float> values;
        LV2_ATOM_SEQUENCE_FOREACH (&sequence, event)
        {
            if (event->body.type != forge.Object)
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);
            // Only patch:Set objects with a float value are read; the property URID is turned back
            // into its URI for the key.
            if (object->body.otype == map (LV2_PATCH__Set) && property != nullptr && value != nullptr && value->type == forge.Float)
                values[unmap (((const LV2_Atom_URID*) property)->body)] = ((const LV2_Atom_Float*) value)->body;
        }
        return values;
    }

    std::string unmap (LV2_URID urid) const
    {
        // Linear search; an unknown URID gives an empty string.
        for (const auto& [uri, id] : urids)
            if (id == urid)
                return uri;
        return {};
    }

    const LilvPlugin& plugin;
    std::map<std::string, LV2_URID> urids;
    // The map callback receives this host as its handle and forwards to map.
    LV2_URID_Map uridMap { this, [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<Lv2Host*> (self)->map (uri); } };
    LV2_Atom_Forge forge {};

    int32_t maxBlockLength = blockSize;
    // The options list ends with a zeroed entry; the maximum block length is given as an LV2 Int
    // of 256.
    LV2_Options_Option options[2] { { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlockLength },
                                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedBlockFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // LV2 feature arrays end with a null pointer.
    const LV2_Feature* features[4] { &mapFeature, &optionsFeature, &boundedBlockFeature, nullptr };

    // 64-bit elements keep the atom buffers 8-byte aligned: 32 KiB in and 64 KiB out.
    std::vector<uint64_t> eventsIn = std::vector<uint64_t> (4096), eventsOut = std::vector<uint64_t> (8192);
};

float plainDefault (const juce::RangedAudioParameter& parameter)
{
    // The default as a plain value in the parameter's own range, not normalised.
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}
} // namespace

TEST (Lv2Bundle, IsLoadedFromTheBuildFolder)
{
    Lv2World lv2;
    ASSERT_NE (lv2.plugin, nullptr) << "no " << pluginUri << " in " << HOOPVANE_LV2_BUNDLE;
    // The bundle URI lilv reports, as a local path, must be the build folder's bundle.
    const auto bundle = juce::URL (juce::String (lilv_node_as_uri (lilv_plugin_get_bundle_uri (lv2.plugin)))).getLocalFile();
    EXPECT_EQ (bundle, juce::File (HOOPVANE_LV2_BUNDLE));
}

// Every parameter is a patch:writable property whose range, default and labelled values are the
// plain values the plug-in reads: a host that picks a label gets that choice.
TEST (Lv2Bundle, DescribesEveryParameterAsThePluginReadsIt)
{
    Lv2World lv2;
    ASSERT_NE (lv2.plugin, nullptr);
    HoopvaneAudioProcessor processor;

    auto* writable = lilv_world_find_nodes (lv2.world, lilv_plugin_get_uri (lv2.plugin), lv2.node (LV2_PATCH__writable), nullptr);
    // One writable property per parameter, no more.
    EXPECT_EQ ((int) lilv_nodes_size (writable), processor.getParameters().size());
    lilv_nodes_free (writable);

    for (auto* p : processor.getParameters())
    {
        auto& parameter = *dynamic_cast<juce::RangedAudioParameter*> (p);
        SCOPED_TRACE (parameter.getParameterID().toStdString());
        const auto* property = lv2.node (propertyUri (parameter));

        EXPECT_TRUE (lilv_world_ask (lv2.world, lilv_plugin_get_uri (lv2.plugin), lv2.node (LV2_PATCH__writable), property));
        const auto* label = lv2.get (property, LILV_NS_RDFS "label");
        ASSERT_NE (label, nullptr);
        // 1024 is the longest name allowed, so the name is compared whole.
        EXPECT_EQ (juce::String (lilv_node_as_string (label)), parameter.getName (1024));
        EXPECT_FLOAT_EQ (lv2.getFloat (property, LV2_CORE__minimum), parameter.getNormalisableRange().start);
        EXPECT_FLOAT_EQ (lv2.getFloat (property, LV2_CORE__maximum), parameter.getNormalisableRange().end);
        // The tolerance is a ten-thousandth of the parameter's range.
        EXPECT_NEAR (lv2.getFloat (property, LV2_CORE__default), plainDefault (parameter), 1e-4f * parameter.getNormalisableRange().getRange().getLength());

        auto* points = lilv_world_find_nodes (lv2.world, property, lv2.node (LV2_CORE__scalePoint), nullptr);
        // Discrete parameters have one scale point per step; continuous ones have none.
        EXPECT_EQ ((int) lilv_nodes_size (points), parameter.isDiscrete() ? parameter.getNumSteps() : 0);
        std::map<float, juce::String> labels; // by value: RDF gives the scale points in no order
        LILV_FOREACH (nodes, i, points)
        {
            const auto* point = lilv_nodes_get (points, i);
            const juce::String text = lilv_node_as_string (lv2.get (point, LILV_NS_RDFS "label"));
            const auto value = lv2.getFloat (point, LILV_NS_RDF "value");
            // As JUCE's LV2 wrapper applies a host's value: plain, converted to the 0..1 range.
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
            // The label at each scale point must be the text the parameter shows at that value.
            EXPECT_EQ (parameter.getCurrentValueAsText(), text);
            labels[value] = text;
        }
        lilv_nodes_free (points);

        // For choices, the labels sorted by value must list the choices in their order.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        {
            juce::StringArray byValue;
            for (const auto& [value, text] : labels)
                byValue.add (text);
            EXPECT_EQ (byValue.joinIntoString ("|"), choice->choices.joinIntoString ("|"));
        }
    }
}

// Runs as a host that leaves the optional side chain, lv2:enabled and free-wheeling ports
// unconnected, and reads the parameter values back as Ardour does, with patch:Get.
TEST (Lv2Bundle, RunsWithTheSideChainUnconnectedAndReportsParameterValues)
{
    Lv2World lv2;
    ASSERT_NE (lv2.plugin, nullptr);
    Lv2Host host (*lv2.plugin);
    ASSERT_NE (host.instance, nullptr);
    // Side chain, enabled and free-wheeling ports stay null.
    host.connect (lv2, { "audio_in_2", "enabled", "freeWheeling" });

    HoopvaneAudioProcessor processor;
    std::map<std::string, float> expected;
    for (auto* p : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            expected[propertyUri (*parameter)] = plainDefault (*parameter);

    // After insertion, unasked.
    EXPECT_EQ (host.run ([] (auto&) {}), expected);

    // "RANGE" 0 dB lets the impulse through unchanged; the host's "BYPASS" stays as it was set.
    const auto range = pluginUri + ":RANGE", bypass = pluginUri + ":BYPASS";
    expected[range] = 0.0f;
    expected[bypass] = 1.0f;
    // Both values are set and a Get for everything follows in the same block, so the reply carries
    // the new values.
    EXPECT_EQ (host.run ([&] (auto& forge)
                         {
                             host.patchSet (forge, range, 0.0f);
                             host.patchSet (forge, bypass, 1.0f);
                             host.patchGet (forge);
                         }),
               expected);

    // An impulse at sample 10 must come out at 10 + 48 = 58, matching the reported latency.
    host.audioIn[10] = 0.5f;
    const auto answer = host.run ([&] (auto& forge) { host.patchGet (forge, bypass); });
    // A Get naming one property is answered with that property only.
    EXPECT_EQ (answer, (std::map<std::string, float> { { bypass, 1.0f } }));
    EXPECT_EQ (host.latency, 48.0f);
    for (int i = 0; i < Lv2Host::blockSize; ++i)
        EXPECT_NEAR (host.audioOut[(size_t) i], i == 10 + 48 ? 0.5f : 0.0f, 0.01f) << i;
}

// Ardour runs one block right after instantiating the plug-in and after restoring its state, to
// measure the latency, and reads nothing the plug-in sends in it; it then activates the instance
// for real. The values must still reach the host unasked (Ardour asks only from its generic UI).
TEST (Lv2Bundle, ReportsParameterValuesAgainAfterABlockWhoseOutputTheHostDropped)
{
    Lv2World lv2;
    ASSERT_NE (lv2.plugin, nullptr);
    Lv2Host host (*lv2.plugin);
    ASSERT_NE (host.instance, nullptr);
    host.connect (lv2, {});
    // The replies of this block are thrown away, as the host described above does.
    host.run ([] (auto&) {});
    // Deactivate then activate, as that host does before running for real.
    lilv_instance_deactivate (host.instance);
    lilv_instance_activate (host.instance);

    HoopvaneAudioProcessor processor;
    std::map<std::string, float> expected;
    for (auto* p : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            expected[propertyUri (*parameter)] = plainDefault (*parameter);
    // The first block after reactivation must still report every parameter unasked.
    EXPECT_EQ (host.run ([] (auto&) {}), expected);
}
