#pragma once

#include "link/EntrySnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class HoopvaneEditor;
class HoopvaneAudioProcessor;

namespace hoopvane
{
/** One other instance as the manager lists it, with everything painting needs, read in the
    timer so that painting never touches the registry. */
struct ManagerRow
{
    EntrySnapshot entry;
    bool used = true;
    bool paired = false;
    int bleedCount = 0;
    bool bleedLearned = false;
};

/** The LINK MANAGER overlay: this instance and the others of its project, their status, the
    bleed they learned, pairing, renaming and reordering. */
class InstanceManager
{
public:
    static constexpr int rowHeight = 26;
    static constexpr int maxDrawnRows = 10;
    static constexpr int dragThreshold = 6;
    static constexpr int bleedHitsToLearn = 20;

    /** The panel's place, from the anchor under the header and the number of rows. */
    struct Geometry
    {
        int x0 = 0, w = 0, d = 0, numRows = 0;

        int right() const noexcept { return x0 + w; }
        int top() const noexcept { return d + 4; }
        int height() const noexcept;
        int bottom() const noexcept { return top() + height(); }
        int rowTop() const noexcept { return d + 128; }
        int rowY (int k) const noexcept { return rowTop() + rowHeight * k; }

        juce::Rectangle<int> panel() const noexcept { return { x0, top(), w, height() }; }
        juce::Rectangle<int> pairButton() const noexcept { return { x0 + 66, d + 60, 38, 19 }; }
        juce::Rectangle<int> thisNameField() const noexcept { return { x0 + 108, d + 59, w - 206, 21 }; }
        juce::Rectangle<int> linkBadge() const noexcept { return { right() - 90, d + 59, 78, 21 }; }
        juce::Rectangle<int> resetOrderButton() const noexcept { return { right() - 90, d + 87, 80, 16 }; }
        juce::Rectangle<int> statusPill (int k) const noexcept { return { right() - 82, rowY (k) + 3, 72, 20 }; }
        juce::Rectangle<int> resetIcon (int k) const noexcept { return { right() - 114, rowY (k) + 4, 16, 16 }; }
        juce::Rectangle<int> rowName (int k) const noexcept { return { x0 + 66, d + 131 + rowHeight * k, w - 252, 20 }; }
        bool contains (juce::Point<int> p) const noexcept;
    };

    InstanceManager (HoopvaneEditor& editor, HoopvaneAudioProcessor& processor);

    Geometry geometry() const;
    bool contains (juce::Point<int> p) const { return geometry().contains (p); }

    /** Reads the rows and merges their order into the shared one; kept still under a drag.
        [message thread, timer] */
    void refresh();
    void paint (juce::Graphics& g) const;

    void click (juce::Point<int> p);
    void drag (juce::Point<int> p);
    void release (juce::Point<int> p);

    bool isPairing() const noexcept { return pairingMode; }
    void leavePairing() noexcept { pairingMode = false; }
    bool isOrderArranged() const noexcept { return orderArranged; }
    const std::vector<ManagerRow>& getRows() const noexcept { return rows; }

private:
    void readRows();
    void orderRows (std::vector<ManagerRow>& unordered);
    bool clickStatus (juce::Point<int> p);
    bool clickReset (juce::Point<int> p);
    void clickRow (juce::Point<int> p);
    void resetBleed (const ManagerRow& row);
    void paintHeader (juce::Graphics& g, const Geometry& geo) const;
    void paintRow (juce::Graphics& g, const Geometry& geo, int k) const;
    void paintBleed (juce::Graphics& g, const Geometry& geo, const ManagerRow& row, int a) const;
    void paintStatus (juce::Graphics& g, const Geometry& geo, const ManagerRow& row, int k) const;
    void paintFooter (juce::Graphics& g, const Geometry& geo) const;
    int dropIndex (int y, int clampTo) const;

    HoopvaneEditor& editor;
    HoopvaneAudioProcessor& processor;

    bool pairingMode = false;
    bool orderArranged = false;
    std::vector<ManagerRow> rows;

    int dragRow = -1;
    std::int32_t dragHash = 0;
    juce::Point<int> dragPressPos;
    int dragY = 0;
    bool dragActive = false;
};
} // namespace hoopvane
