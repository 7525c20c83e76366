#pragma once

#include "EditorLayout.h"
#include "PanelView.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hoopvane
{
/** What every section painter draws with: the target, the regions, the values of this paint,
    the knob components (for their bounds, values and hover) and a path to reuse, so a repaint
    builds no new path storage. Any section can be painted alone from one of these. */
struct PanelPaint
{
    juce::Graphics& g;
    const EditorLayout& layout;
    const PanelView& view;
    std::array<const juce::Slider*, numKnobs> knobs {};
    juce::Path& scratch;

    const juce::Slider* knob (Knob k) const noexcept { return knobs[(size_t) k]; }
};

// Top of the panel
void paintBypassButton (PanelPaint& p);
void paintModeButtons (PanelPaint& p);
void paintLinkControls (PanelPaint& p);
void paintSnarePosition (PanelPaint& p);
void paintLearnButton (PanelPaint& p);
void paintHelpButton (PanelPaint& p);

// The main dial and its arcs
void paintLevelRing (PanelPaint& p);
void paintSensPointer (PanelPaint& p);
void paintGainReductionArc (PanelPaint& p);
void paintRangeHandle (PanelPaint& p);
void paintLfFocusArc (PanelPaint& p);
/** Paints the CONTEXT switch and leaves its outline in `outline` for the mouse handling. */
void paintContextSwitch (PanelPaint& p, juce::Path& outline);

// The lower sections
void paintSidechainRows (PanelPaint& p);
void paintGhostButton (PanelPaint& p);
void paintToneSwitch (PanelPaint& p);
void paintListenRows (PanelPaint& p);
void paintOutputFilters (PanelPaint& p);
void paintLowerKnobs (PanelPaint& p);

/** The CONTEXT switch's outline: the lower arc of the dial's ring with a tab hanging below it. */
void buildContextSwitchPath (juce::Path& path, juce::Point<float> dialCentre);

/** The dial's level mapping: dB from -60 (0) to 0 (1); silence and garbage read 0. */
float levelToDialPosition (float linearLevel) noexcept;
/** The expander's attenuation fraction as a position on the 0 … -30 dB arc. */
float reductionToArcPosition (float attenuation) noexcept;
} // namespace hoopvane
