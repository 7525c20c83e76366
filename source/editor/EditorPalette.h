#pragma once

#include <juce_graphics/juce_graphics.h>

/** The panel's named colours and text heights. Every painter takes its colours from here so the
    look can be tuned in one place. */
namespace hoopvane::palette
{
inline const juce::Colour bgBase { 0xff151515 };
inline const juce::Colour bgDeep { 0xff141414 };
inline const juce::Colour surface { 0xff1e1e1e };
inline const juce::Colour line { 0xff353535 };
inline const juce::Colour shadow { 0xff070707 };
inline const juce::Colour bronze { 0xff3d2820 };
inline const juce::Colour textBright { 0xffd0d0d0 };
inline const juce::Colour textDim { 0xff9a9a9a };
inline const juce::Colour textMuted { 0xff606060 };
inline const juce::Colour buttonLow { 0xff2a2520 };
inline const juce::Colour buttonHigh { 0xff4a3a28 };
inline const juce::Colour accent { 0xffff8800 };
inline const juce::Colour accentLight { 0xffffaa33 };
inline const juce::Colour green { 0xff22dd55 };
inline const juce::Colour red { 0xffff3322 };
inline const juce::Colour blue { 0xff4499ff };
inline const juce::Colour yellow { 0xffffcc00 };
inline const juce::Colour well { 0xff1a1a1a };
inline const juce::Colour wellWarm { 0xff1a1208 };
inline const juce::Colour gold { 0xffd4af37 };
inline const juce::Colour tintOlive { 0xff232818 };
inline const juce::Colour tintNavy { 0xff1a2030 };

/** A palette colour with its alpha byte replaced. */
inline juce::Colour withAlphaByte (juce::Colour c, juce::uint8 alpha) noexcept
{
    return c.withAlpha (alpha);
}
} // namespace hoopvane::palette

/** Text heights, as JUCE font heights (not typographic points). */
namespace hoopvane::textHeight
{
inline constexpr float tiny = 8.0f;
inline constexpr float small = 9.0f;
inline constexpr float learnCount = 9.5f;
inline constexpr float label = 10.0f;
inline constexpr float nameEditor = 11.0f;
inline constexpr float body = 12.0f;
inline constexpr float makerMark = 13.0f;
inline constexpr float managerSign = 14.0f;
inline constexpr float logo = 15.0f;
inline constexpr float title = 16.0f;

inline juce::Font plain (float height) { return juce::Font (height); }
inline juce::Font bold (float height) { return juce::Font (height, juce::Font::bold); }
} // namespace hoopvane::textHeight
