/*
 * Computes every fixed rectangle of the editor panel from a window size and returns it by value.
 * Header controls sit at fixed offsets from the left edge or from the right edge (w minus a
 * constant). The lower panel is a 386-pixel-wide block centred in the window, and the rows,
 * buttons, icons and knobs inside it are placed from their section's centre through centreXOf.
 * Only the manual link depends on the height. The slope helper lays out the four filter-slope
 * buttons under a filter knob.
 */
#include "EditorLayout.h"

namespace hoopvane
{
namespace
{
    constexpr int slopeButtonWidth = 28, slopeButtonHeight = 14;

    // Lays the buttons out in a 2×2 grid in the order top-left, top-right, bottom-left,
    // bottom-right. The columns start 29 pixels left of and 2 pixels right of the centre, leaving
    // a 3-pixel gap between 28-wide buttons. The rows start 16 and 33 pixels below the knob, so
    // 14-high buttons are 3 pixels apart.
    std::array<juce::Rectangle<int>, numSlopeChoices> slopeButtonsUnder (const juce::Rectangle<int>& knob, int sectionCentreX) noexcept
    {
        const int k = knob.getBottom();
        return { { { sectionCentreX - 29, k + 16, slopeButtonWidth, slopeButtonHeight },
                   { sectionCentreX + 2, k + 16, slopeButtonWidth, slopeButtonHeight },
                   { sectionCentreX - 29, k + 33, slopeButtonWidth, slopeButtonHeight },
                   { sectionCentreX + 2, k + 33, slopeButtonWidth, slopeButtonHeight } } };
    }
} // namespace

EditorLayout EditorLayout::forSize (int w, int h) noexcept
{
    EditorLayout l;
    l.width = w;
    l.height = h;
    // Integer halving, so an odd width rounds the centre down: w = 441 gives 220.
    const int half = w / 2;

    l.bypassButton = { 16, 16, 24, 24 };
    l.helpButton = { 48, 18, 20, 20 };
    l.modeButtons = { { { w - 180, 18, 52, 26 }, { w - 122, 18, 52, 26 }, { w - 64, 18, 52, 26 } } };
    l.learnButton = { 16, 60, 60, 22 };
    l.linkStrip = { half - 82, 62, 165, 18 };
    l.linkButton = { 16, 92, 50, 20 };
    l.managerButton = { 70, 92, 22, 20 };
    l.managerAnchor = { 16, 92, w - 32, 50 };
    l.snarePosButton = { w - 112, 92, 100, 20 };
    l.sensKnobArea = { half - 90, 141, 180, 180 };
    l.rangeArc = { half + 15, 231 };
    l.lfArc = { half - 15, 231 };

    // Centres the 386-wide lower block. At the default width of 440, x0 = 27, so the sections span
    // x 27 to 413.
    const int x0 = (w - 386) / 2;
    l.lowerPanelLeft = x0;
    l.sidechainSection = { x0, 421, 80, 108 };
    l.dynamicsSection = { x0 + 90, 421, 100, 229 };
    l.toneSection = { x0 + 204, 421, 100, 229 };
    l.listenSection = { x0 + 314, 421, 72, 108 };
    l.hpfSection = { x0, 533, 80, 117 };
    l.lpfSection = { x0 + 314, 533, 72, 117 };

    const auto& sc = l.sidechainSection;
    // Rows are 17 high on a 20-pixel pitch. At the default width the sidechain centre is 67, so
    // the rows cover x 34 to 100 at y 445, 465, 485 and 505.
    for (int i = 0; i < numSidechainRows; ++i)
        l.sidechainRows[(size_t) i] = { centreXOf (sc) - 33, sc.getY() + 24 + 20 * i, 66, 17 };

    const auto& ls = l.listenSection;
    for (int i = 0; i < numListenRows; ++i)
        l.listenRows[(size_t) i] = { centreXOf (ls) - 26, ls.getY() + 22 + 24 * i, 52, 20 };

    const auto& dyn = l.dynamicsSection;
    const auto& tone = l.toneSection;
    const auto& hpf = l.hpfSection;
    const auto& lpf = l.lpfSection;
    l.ghostButton = { centreXOf (dyn) - 22, dyn.getY() + 115, 44, 22 };
    l.resModeButton = { centreXOf (tone) - 26, tone.getY() + 115, 52, 22 };
    l.hpfIcon = { centreXOf (hpf) - 12, hpf.getY() + 8, 24, 14 };
    l.lpfIcon = { centreXOf (lpf) - 12, lpf.getY() + 8, 24, 14 };

    auto& k = l.knobBounds;
    k[(size_t) Knob::sens] = l.sensKnobArea;
    // range and lfTight mirror each other about half: lfTight runs from half-215 to half-155, and
    // range from half+155 to half+215.
    k[(size_t) Knob::range] = { half + 155, 161, 60, 140 };
    k[(size_t) Knob::sustain] = { centreXOf (dyn) - 22, dyn.getY() + 154, 44, 44 };
    k[(size_t) Knob::attack] = { x0 + 118, 462, 44, 44 };
    k[(size_t) Knob::boostFreq] = { centreXOf (tone) - 38, tone.getY() + 41, 34, 34 };
    k[(size_t) Knob::cutFreq] = { centreXOf (tone) + 4, tone.getY() + 41, 34, 34 };
    k[(size_t) Knob::resGain] = { centreXOf (tone) - 22, tone.getY() + 154, 44, 44 };
    k[(size_t) Knob::lfTight] = { half - 215, 161, 60, 140 };
    k[(size_t) Knob::outHpfFreq] = { centreXOf (hpf) - 18, hpf.getY() + 26, 36, 36 };
    k[(size_t) Knob::outLpfFreq] = { centreXOf (lpf) - 18, lpf.getY() + 26, 36, 36 };

    // Must run after knobBounds is filled, because it reads the filter knobs' rectangles.
    l.hpfSlopeButtons = slopeButtonsUnder (l.knob (Knob::outHpfFreq), centreXOf (hpf));
    l.lpfSlopeButtons = slopeButtonsUnder (l.knob (Knob::outLpfFreq), centreXOf (lpf));

    // 22 pixels above the bottom with a height of 28, so the rectangle reaches 6 pixels past the
    // window's lower edge.
    l.manualLink = { 14, h - 22, w - 16, 28 };
    return l;
}
} // namespace hoopvane
