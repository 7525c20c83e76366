// The editor's 16 ms timer: the shared message-thread duties, the smoothed meters, the lamps of
// the instances that hit, this window's locked pairs, and a repaint.

#include "HoopvaneEditor.h"

#include "link/SharedInstanceRegistry.h"
#include "processor/HoopvaneAudioProcessor.h"

#include <cmath>

namespace
{
// Input level maps linearly from -20 dB (0) to 0 dB (1).
constexpr float levelFloorDb = -20.0f;
// One-pole weights on the old value: a rise closes 85% of the gap each tick, while a fall keeps
// 96% of the old value and decays slowly.
constexpr float activityRise = 0.15f, activityFall = 0.96f;
constexpr float reductionSmoothing = 0.12f, contextSmoothing = 0.08f, contextJumpDb = 3.0f;
constexpr int numModes = 3;
} // namespace

void HoopvaneEditor::timerCallback()
{
    // While this window renames another instance, its own name is not taken from the registry.
    duties.perform (nameEditor.getRenameTargetId().isEmpty());
    refreshKnobs();
    smoothMeters();
    followHits();

    // Pairs and the strip are rebuilt only once every linkStripRefreshTicks ticks.
    if (++linkStripTicks >= linkStripRefreshTicks)
    {
        linkStripTicks = 0;
        rebuildLinkedPairs();
        refreshLinkStrip();
    }
    showLampLevels();
    if (managerOpen)
        manager.refresh();

    updateKnobVisibility();
    repaint();
}

void HoopvaneEditor::smoothMeters()
{
    const auto& e = processor.getEngine().getExports();
    // The 1e-20 floor keeps log10 finite: silence gives -400 dB, which clamps to 0.
    const auto level = (float) (20.0 * std::log10 (std::max (1.0e-20, (double) e.inputLevel.load() + 1.0e-20)));
    const auto level01 = juce::jlimit (0.0f, 1.0f, (level - levelFloorDb) / -levelFloorDb);
    // The weights add up to more than 1, so the target can exceed 1.
    const auto target = 0.3f * e.meanInputLevel.load() + (0.7f * level01 + 0.5f * e.transientAmount.load());

    auto activity = panelView.activityLevel;
    activity = target > activity ? activityRise * activity + (1.0f - activityRise) * target
                                 : activityFall * activity + (1.0f - activityFall) * target;

    auto reduction = panelView.smoothedReduction;
    reduction += (e.meanGainReduction.load() - reduction) * reductionSmoothing;

    const auto contextDb = e.contextMeterDb.load();
    auto context = panelView.smoothedContextDb;
    // A change of more than 3 dB snaps straight to the new reading; smaller changes ease in by 8%
    // per tick.
    context = std::abs (contextDb - context) > contextJumpDb ? contextDb : context + (contextDb - context) * contextSmoothing;

    setSmoothedMeters (activity, reduction, context);
}

void HoopvaneEditor::followHits()
{
    // Each hit raises its source's lamp to at least 0.5 + 0.5 × level / 255, so level 0 gives 0.5
    // and level 255 gives 1.0. At most maxHitsPerTick events are read per tick.
    hitReader.readNew (hoopvane::HitEventRing::get(), maxHitsPerTick, [this] (const hoopvane::HitEvent& event)
                       {
                           if (event.type != hoopvane::HitEvent::hit)
                               return;
                           auto& level = linkActivity[(std::uint32_t) event.sourceHash];
                           level = std::max (level, 0.5f + 0.5f * (float) event.level / 255.0f); });

    // A locked pair is one drum: a hit on either microphone lights both.
    for (const auto& pair : linkedPairs)
    {
        const auto levelOf = [this] (std::uint32_t hash)
        {
            const auto it = linkActivity.find (hash);
            return it != linkActivity.end() ? it->second : 0.0f;
        };
        // Both members of a pair take the brighter level, but only above lampFloor.
        const auto c = std::max (levelOf (pair.lo), levelOf (pair.hi));
        if (c > lampFloor)
            linkActivity[pair.lo] = linkActivity[pair.hi] = c;
    }

    // Every lamp decays by lampDecay each tick and is erased below lampFloor, so the map holds
    // only lit sources.
    for (auto it = linkActivity.begin(); it != linkActivity.end();)
    {
        it->second *= lampDecay;
        it = it->second < lampFloor ? linkActivity.erase (it) : std::next (it);
    }
}

float HoopvaneEditor::getLinkActivity (std::int32_t idHash) const
{
    // Cast to unsigned to match the keys stored from sourceHash.
    const auto it = linkActivity.find ((std::uint32_t) idHash);
    return it != linkActivity.end() ? it->second : 0.0f;
}

void HoopvaneEditor::showLampLevels()
{
    auto& lamps = panelView.lamps;
    // Only the first count entries of each mode are updated.
    for (int mode = 0; mode < numModes; ++mode)
        for (int k = 0; k < lamps.count[(size_t) mode]; ++k)
            lamps.level[(size_t) mode][(size_t) k] = getLinkActivity (lamps.idHash[(size_t) mode][(size_t) k]);
}

// Rebuilt from scratch from the registry, with the modes' locked pairs concatenated.
void HoopvaneEditor::rebuildLinkedPairs()
{
    auto& registry = hoopvane::SharedInstanceRegistry::get();
    linkedPairs.clear();
    for (int mode = 0; mode < numModes; ++mode)
        for (const auto& pair : registry.lockedPairsForMode (mode))
            linkedPairs.push_back (pair);
}
