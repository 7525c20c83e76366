/*
 * Turns parameter values into legal ones and moves them between a saved document, the processor
 * and its value tree state. Every walk goes through forEachRangedParameter in host order, so
 * vectors built by separate walks line up index by index. Reading first collects the first
 * parseable saved value per known id, then overlays it onto the current values, so a parameter
 * missing from the document keeps its current value. Applying rebuilds the state tree and then
 * pushes each value to the host explicitly.
 */
#include "ParameterSanitiser.h"

#include "NumberText.h"

#include <cmath>
#include <map>

namespace hoopvane::state
{
namespace
{
    template <typename Visit>
    void forEachRangedParameter (juce::AudioProcessor& processor, Visit&& visit)
    {
        // Parameters that are not ranged are skipped by every walk alike, which keeps the indices
        // consistent.
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                visit (*ranged);
    }

    /** A legal value of the parameter: inside its range and on its steps. */
    float legalValue (const juce::RangedAudioParameter& p, double value)
    {
        // A NaN or infinity falls back to the default, which is stored normalised and so is
        // converted back to the real range first.
        if (! std::isfinite (value))
            value = p.convertFrom0to1 (p.getDefaultValue());
        const auto& range = p.getNormalisableRange();
        const auto clamped = juce::jlimit ((double) range.start, (double) range.end, value);
        // The round trip through 0 … 1 snaps the value to the range's steps. For example, a choice
        // spanning 0 … 2 in steps of 1 gives 1.4 → 0.7 → 1, and 7 is clamped to 2 first.
        return p.convertFrom0to1 (p.convertTo0to1 ((float) clamped));
    }

    /** The first parseable "value" of each known id; unknown and repeated children cost one look-up. */
    std::map<juce::String, double> valuesByKnownId (const juce::XmlElement& root, const std::map<juce::String, bool>& known)
    {
        std::map<juce::String, double> values;
        for (auto* child : root.getChildWithTagNameIterator (tag::param))
        {
            const auto id = child->getStringAttribute ("id");
            // An id is only inserted once it has parsed, so an unreadable first child does not
            // block a later readable child with the same id.
            if (known.count (id) == 0 || values.count (id) != 0)
                continue;
            if (const auto v = parseFiniteNumber (child->getStringAttribute ("value")))
                values.emplace (id, *v);
        }
        return values;
    }
} // namespace

std::vector<ParameterValue> currentParameterValues (juce::AudioProcessor& processor)
{
    std::vector<ParameterValue> values;
    forEachRangedParameter (processor, [&] (juce::RangedAudioParameter& p)
                            { values.push_back ({ p.paramID, legalValue (p, p.convertFrom0to1 (p.getValue())) }); });
    return values;
}

std::vector<ParameterValue> readParameterValues (const juce::XmlElement& root, juce::AudioProcessor& processor)
{
    std::map<juce::String, bool> known;
    forEachRangedParameter (processor, [&] (juce::RangedAudioParameter& p)
                            { known[p.paramID] = true; });
    const auto saved = valuesByKnownId (root, known);

    // Starting from the current values gives every parameter without a usable saved child its
    // present value.
    auto values = currentParameterValues (processor);
    std::size_t i = 0;
    forEachRangedParameter (processor, [&] (juce::RangedAudioParameter& p)
                            {
                                // `i` follows the same host-order walk as currentParameterValues,
                                // so values[i] is the entry for p.
                                if (const auto it = saved.find (p.paramID); it != saved.end())
                                    values[i].value = legalValue (p, it->second);
                                ++i; });
    return values;
}

void applyParameterValues (juce::AudioProcessorValueTreeState& parameterState, const std::vector<ParameterValue>& values)
{
    // The children keep the order the framework gave them, so a restore followed by a save
    // writes the same bytes.
    juce::ValueTree tree (parameterState.state.getType());
    const auto add = [&tree] (const ParameterValue& v)
    { tree.appendChild (juce::ValueTree (tag::param, { { "id", v.id }, { "value", v.value } }), nullptr); };
    // Each pass adds a value only when the new tree has no child with its id yet. A repeated id in
    // `values` is therefore written once, with its first value.
    for (const auto& child : parameterState.state)
        for (const auto& v : values)
            if (child.hasType (tag::param) && child.getProperty ("id").toString() == v.id && ! tree.getChildWithProperty ("id", v.id).isValid())
                add (v);
    // Values whose ids the old tree did not hold are appended after the rest, in the order of
    // `values`.
    for (const auto& v : values)
        if (! tree.getChildWithProperty ("id", v.id).isValid())
            add (v);
    parameterState.replaceState (tree);

    for (const auto& v : values)
        if (auto* p = parameterState.getParameter (v.id))
            p->setValueNotifyingHost (p->convertTo0to1 (v.value));
}
} // namespace hoopvane::state
