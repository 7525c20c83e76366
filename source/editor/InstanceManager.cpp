/*
 * Lists the other registered instances as rows, each showing whether this instance uses it,
 * whether it is pair-locked with it, and a bleed-learning count merged across a locked pair. Rows
 * follow either the default order or a manual order kept in the shared registry, and the resulting
 * order is merged back after each read and each drag. Clicks are tested in order against the close
 * mark, reset-order, pair, link badge, own name, status pills, reset icons and then the rows. A
 * press in a row's drag column arms a drag that becomes active only past dragThreshold, and on
 * release the row moves within its own drum mode's block. refresh is skipped during an active drag
 * so that row indices stay valid.
 */
#include "InstanceManager.h"

#include "HoopvaneEditor.h"
#include "ParameterWrites.h"
#include "engine/profiles/BleedProfiles.h"
#include "link/SharedInstanceRegistry.h"
#include "processor/HoopvaneAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace hoopvane
{
namespace
{
    // The panel is 310 px with no rows; otherwise it is the list height (at least three rows) plus
    // 160 px of chrome, capped at 500.
    constexpr int emptyPanelHeight = 310, minimumListedRows = 3, listChrome = 160, maximumPanelHeight = 500;
    // The clickable list reaches at most 340 px below the 164 px header, whatever the panel
    // height.
    constexpr int hitAreaTop = 164, maximumHitList = 340;
    constexpr int closeMarkWidth = 35, closeMarkHeight = 29;
    constexpr int nameColumnLeft = 66, nameColumnRightMargin = 186, dragColumnRightMargin = 170;

    std::string_view view (const juce::String& s)
    {
        return { s.toRawUTF8(), s.getNumBytesAsUTF8() };
    }

    std::int32_t partnerIn (const std::vector<PairKey>& pairs, std::int32_t hash)
    {
        // 0 means no partner. If several pairs contain the hash, the last one wins.
        std::int32_t partner = 0;
        for (const auto& pair : pairs)
            if (pair.contains (hash))
                partner = pair.partnerOf (hash); // later pairs replace earlier ones
        return partner;
    }

    size_t positionIn (const std::vector<std::int32_t>& order, std::int32_t hash)
    {
        // A hash that is not in the order returns order.size(), which callers treat as absent.
        return (size_t) std::distance (order.begin(), std::find (order.begin(), order.end(), hash));
    }

    bool byDefaultOrder (const ManagerRow& a, const ManagerRow& b)
    {
        return defaultRowOrder (a.entry, b.entry);
    }
} // namespace

int InstanceManager::Geometry::height() const noexcept
{
    // With one row the height is 3 * rowHeight + 160, because short lists are padded to three
    // rows. Large lists stop at 500.
    return numRows == 0 ? emptyPanelHeight : std::min (rowHeight * std::max (numRows, minimumListedRows) + listChrome, maximumPanelHeight);
}

bool InstanceManager::Geometry::contains (juce::Point<int> p) const noexcept
{
    // With no rows, the lower part of the empty panel counts as outside.
    return p.x >= x0 && p.x < right() && p.y >= top()
           && p.y < d + hitAreaTop + std::min (rowHeight * std::max (numRows, minimumListedRows), maximumHitList);
}

InstanceManager::InstanceManager (HoopvaneEditor& e, HoopvaneAudioProcessor& p)
    : editor (e), processor (p)
{
}

InstanceManager::Geometry InstanceManager::geometry() const
{
    const auto& anchor = editor.getLayout().managerAnchor;
    // The geometry is recomputed on each call from the current layout and row count, so it follows
    // rows as they change.
    return { anchor.getX(), anchor.getWidth(), anchor.getBottom(), (int) rows.size() };
}

//==============================================================================
void InstanceManager::refresh()
{
    // The list holds still under a drag.
    if (! dragActive)
        readRows();
}

void InstanceManager::readRows()
{
    auto& registry = SharedInstanceRegistry::get();
    const auto ownHash = processor.getIdHash();
    const auto ownId = processor.getInstanceId().toStdString();
    const auto& pairs = editor.getLinkedPairs();

    // readList fills at most capacity entries and returns how many. profileOf searches only those
    // and returns null when none matches.
    ProfileListEntry profiles[BleedProfiles::capacity];
    const int numProfiles = processor.getEngine().getBleedProfiles().readList (profiles);
    const auto profileOf = [&] (std::int32_t hash) -> const ProfileListEntry*
    {
        const auto* end = profiles + numProfiles;
        const auto* found = std::find_if (static_cast<const ProfileListEntry*> (profiles), end, [hash] (const auto& e)
                                          { return e.sourceHash == hash; });
        return found != end ? found : nullptr;
    };

    std::vector<ManagerRow> unordered;
    for (const auto& entry : registry.snapshotEntries (ownHash))
    {
        // This instance's own entry is skipped, so the rows list peers only.
        if (ownId == entry.id)
            continue;
        ManagerRow row { entry };
        row.used = registry.isPeerUsed (ownId, entry.id);
        // A row is paired only when this instance has a non-zero hash and the editor's list holds
        // the exact pair.
        row.paired = ownHash != 0 && std::find (pairs.begin(), pairs.end(), PairKey::of (ownHash, entry.idHash)) != pairs.end();

        // A pair's two microphones show the bleed either of them learned.
        const auto partner = partnerIn (pairs, entry.idHash);
        const auto* own = profileOf (entry.idHash);
        const auto* partners = partner != 0 ? profileOf (partner) : nullptr;
        // With an own count of 2 and a partner count of 5, the row shows 5. Learned needs a count
        // of at least 1 and a learned flag on either side.
        row.bleedCount = std::max (own != nullptr ? own->updateCount : 0, partners != nullptr ? partners->updateCount : 0);
        row.bleedLearned = row.bleedCount >= 1 && ((own != nullptr && own->learned) || (partners != nullptr && partners->learned));
        unordered.push_back (row);
    }
    orderRows (unordered);
}

void InstanceManager::orderRows (std::vector<ManagerRow>& unordered)
{
    auto& registry = SharedInstanceRegistry::get();
    const auto order = registry.getManualOrder();
    // The manual order counts as arranged only when it is set and also not empty.
    const bool arranged = registry.isManualOrderSet() && ! order.empty();

    if (! arranged)
        std::stable_sort (unordered.begin(), unordered.end(), byDefaultOrder);
    else
    {
        std::vector<ManagerRow> known, fresh;
        for (auto& row : unordered)
            (positionIn (order, row.entry.idHash) < order.size() ? known : fresh).push_back (row);
        std::stable_sort (known.begin(), known.end(), [&order] (const auto& a, const auto& b)
                          { return positionIn (order, a.entry.idHash) < positionIn (order, b.entry.idHash); });
        std::stable_sort (fresh.begin(), fresh.end(), byDefaultOrder);
        // A new instance joins its own drum mode, after the ones already arranged there.
        for (auto& row : fresh)
        {
            auto at = known.begin();
            // The new row goes after the last known row whose mode is at or below its own, or
            // first if there is none. With known modes [0,0,1,2], a new mode-1 row lands at index
            // 3, before the mode-2 row.
            for (auto it = known.begin(); it != known.end(); ++it)
                if (it->entry.mode <= row.entry.mode)
                    at = std::next (it);
            known.insert (at, row);
        }
        unordered = std::move (known);
    }

    rows = std::move (unordered);
    std::vector<std::int32_t> hashes;
    for (const auto& row : rows)
        hashes.push_back (row.entry.idHash);
    // Passing arranged says whether this list already follows a manual order. orderArranged then
    // decides whether the reset-order button responds.
    registry.mergeManualOrder (hashes, arranged);
    orderArranged = registry.isManualOrderSet();
}

//==============================================================================
void InstanceManager::click (juce::Point<int> p)
{
    const auto geo = geometry();
    // The close mark is the 35 x 29 px top-right corner. Passing false drops the typed name and
    // keeps the manager open for windows opened later.
    if (p.x - geo.x0 > geo.w - closeMarkWidth && p.y - geo.top() <= closeMarkHeight)
        return editor.closeManager (false);

    if (orderArranged && geo.resetOrderButton().contains (p))
    {
        SharedInstanceRegistry::get().clearManualOrder();
        refresh();
    }
    else if (geo.pairButton().contains (p))
        pairingMode = ! pairingMode;
    else if (geo.linkBadge().contains (p))
        parameterWrites::toggle (processor.getParameterState(), paramId::link);
    else if (geo.thisNameField().contains (p))
        return editor.beginRename ({}, processor.getInstanceName(), geo.thisNameField());
    else if (! clickStatus (p) && ! clickReset (p))
        return clickRow (p);
    editor.repaint();
}

bool InstanceManager::clickStatus (juce::Point<int> p)
{
    const auto geo = geometry();
    const int ownMode = parameterWrites::rawIndex (processor.getParameterState(), paramId::mode);
    auto& registry = SharedInstanceRegistry::get();

    // Only rows that are drawn, up to maxDrawnRows, are hit-tested.
    for (int k = 0; k < std::min ((int) rows.size(), maxDrawnRows); ++k)
    {
        // The row is copied by value, so it stays usable when refresh replaces rows.
        const auto row = rows[(size_t) k];
        if (! geo.statusPill (k).contains (p))
            continue;
        if (! pairingMode)
        {
            // Switched back on: what was learned while it was off is learned afresh.
            if (registry.togglePeerUsed (view (processor.getInstanceId()), row.entry.id))
                resetBleed (row);
        }
        else
        {
            // Pairing needs the same drum mode. A pill of another mode still takes the click but
            // changes nothing.
            if (row.entry.mode != ownMode)
                return true;
            registry.togglePairLock (processor.getIdHash(), row.entry.idHash);
            // After a lock changes, the pairs are rebuilt and the instances of this mode are
            // renamed automatically.
            editor.rebuildLinkedPairs();
            editor.autoNameInstances (ownMode);
        }
        refresh();
        return true;
    }
    return false;
}

bool InstanceManager::clickReset (juce::Point<int> p)
{
    const auto geo = geometry();
    for (int k = 0; k < std::min ((int) rows.size(), maxDrawnRows); ++k)
        if (! rows[(size_t) k].paired && rows[(size_t) k].bleedCount > 0 && geo.resetIcon (k).contains (p))
        {
            resetBleed (rows[(size_t) k]);
            return true;
        }
    return false;
}

void InstanceManager::resetBleed (const ManagerRow& row)
{
    // A count shown merged from a partner is reset on both, or it would come back at once.
    auto& profiles = processor.getEngine().getBleedProfiles();
    // The reset is only requested here; the bleed profiles carry it out.
    profiles.requestReset (row.entry.idHash);
    if (const auto partner = partnerIn (editor.getLinkedPairs(), row.entry.idHash); partner != 0)
        profiles.requestReset (partner);
}

void InstanceManager::clickRow (juce::Point<int> p)
{
    const auto geo = geometry();
    const int n = (int) rows.size();
    if (p.y < geo.rowTop() || p.y >= geo.rowY (n))
        return;

    // Each row is rowHeight tall, so a press at rowTop + 2.5 rows gives r = 2.
    const int r = (p.y - geo.rowTop()) / rowHeight;
    const int rx = p.x - geo.x0;
    // The name column, from 66 px to w - 186, opens the rename field. Anything left of w - 170
    // arms a drag instead.
    if (rx >= nameColumnLeft && rx < geo.w - nameColumnRightMargin)
        return editor.beginRename (juce::String::fromUTF8 (rows[(size_t) r].entry.id),
                                   juce::String::fromUTF8 (rows[(size_t) r].entry.name),
                                   geo.rowName (r));
    if (rx < geo.w - dragColumnRightMargin)
    {
        dragRow = r;
        dragHash = rows[(size_t) r].entry.idHash;
        dragPressPos = p;
        dragY = p.y;
        // The drag stays inactive until the pointer moves past dragThreshold.
        dragActive = false;
    }
}

//==============================================================================
void InstanceManager::drag (juce::Point<int> p)
{
    if (dragRow < 0)
        return;
    // The Euclidean distance from the press point, truncated to whole pixels.
    const auto distance = (int) std::sqrt ((double) dragPressPos.getDistanceSquaredFrom (p));
    if (! dragActive && distance < dragThreshold)
        return;
    dragActive = true;
    dragY = p.y;
    editor.repaint();
}

int InstanceManager::dropIndex (int y, int clampTo) const
{
    const int rel = y - geometry().rowTop();
    // Any y above the first row gives 0, and integer division truncates toward zero. With
    // rowHeight 20, rel 45 gives 2, capped at clampTo.
    return rel < -(rowHeight - 1) ? 0 : std::min (rel / rowHeight, clampTo);
}

void InstanceManager::release (juce::Point<int> p)
{
    const bool wasActive = dragActive;
    const int from = dragRow;
    // The drag state is cleared before any early return, so the next press starts fresh.
    dragRow = -1;
    dragActive = false;
    const int n = (int) rows.size();
    if (! wasActive || from < 0 || from >= n)
        return;

    // The instance may have left while it was dragged.
    const bool stillThere = rows[(size_t) from].entry.idHash == dragHash
                            && SharedInstanceRegistry::get().tryFindEntry (rows[(size_t) from].entry.id).has_value();
    if (stillThere)
    {
        // The marker shows the gap the row goes into: below the row, that gap closes up by one.
        const int marker = dropIndex (p.y, n);
        // With from 1 and the marker at 4, the row goes to 3. With the marker at 0, it goes to 0.
        int target = marker > from ? marker - 1 : marker;

        const int mode = rows[(size_t) from].entry.mode;
        int first = from, last = from;
        // first and last span this mode's rows, so the clamp keeps the dragged row within its drum
        // mode.
        for (int k = 0; k < n; ++k)
            if (rows[(size_t) k].entry.mode == mode)
                first = std::min (first, k), last = std::max (last, k);
        target = juce::jlimit (first, last, target);

        if (target != from)
        {
            auto moved = rows[(size_t) from];
            rows.erase (rows.begin() + from);
            rows.insert (rows.begin() + target, moved);
            std::vector<std::int32_t> hashes;
            for (const auto& row : rows)
                hashes.push_back (row.entry.idHash);
            // Passing true marks the order as manually arranged.
            SharedInstanceRegistry::get().mergeManualOrder (hashes, true);
        }
    }
    // refresh runs after dragActive is cleared, so it really re-reads the rows.
    refresh();
    editor.repaint();
}
} // namespace hoopvane
