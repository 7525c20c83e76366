/*
 * Renders the editor's fixed artwork into one ARGB image. renderBackground creates the image at
 * the layout's size and runs the background painters in a fixed order, each drawing over the ones
 * before. The layers are the brushed plate and vignette, corner screws, logo and maker mark, the
 * main dial body with its dB scale, the range scale and track, and the tinted lower section
 * panels. Positions come from EditorLayout plus a number of fixed pixel offsets.
 */
#include "StaticBackground.h"

#include "EditorPalette.h"

#include <cmath>

namespace hoopvane
{
namespace
{
    using juce::MathConstants;

    // A fixed seed and count reproduce the same streak pattern on every render.
    constexpr int textureSeed = 42;
    constexpr int textureLines = 20000;
    // Distances in pixels: the dial scale is measured from the sensitivity knob's centre, and the
    // range labels and track from the rangeArc point.
    constexpr float dialScaleRadius = 122.0f;
    constexpr float rangeLabelRadius = 132.0f;
    constexpr float rangeTrackRadius = 144.0f;

    juce::Point<float> onCircle (juce::Point<float> c, float radius, float angle) noexcept
    {
        // Angle 0 points straight up and grows clockwise on screen, because y runs downwards.
        // Radius 10 at angle π/2 gives (c.x + 10, c.y).
        return { c.x + radius * std::sin (angle), c.y - radius * std::cos (angle) };
    }

    void paintScrew (juce::Graphics& g, juce::Point<float> centre, float slotAngle)
    {
        g.setColour (juce::Colour (0xff1a1a1a));
        g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre));
        // The slot is a 5 px line through the centre. Unlike onCircle, its angle is measured from
        // the x axis, with cos giving x and sin giving y.
        const auto half = juce::Point<float> (2.5f * std::cos (slotAngle), 2.5f * std::sin (slotAngle));
        g.setColour (juce::Colour (0xff0a0a0a));
        g.drawLine ({ centre - half, centre + half }, 1.5f);
        g.setColour (palette::line.withAlpha ((juce::uint8) 0x4c));
        g.drawEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (centre), 0.5f);
    }

    struct SectionStyle
    {
        juce::Colour tint;
        float brighten, darken, corner;
    };

    void paintSection (juce::Graphics& g, juce::Rectangle<int> area, SectionStyle style)
    {
        const auto r = area.toFloat();
        // A vertical gradient runs from the brightened tint at the top to the darkened tint at the
        // bottom, with a 1 px shadow outline drawn over the edge.
        g.setGradientFill (juce::ColourGradient::vertical (style.tint.brighter (style.brighten), r.getY(), style.tint.darker (style.darken), r.getBottom()));
        g.fillRoundedRectangle (r, style.corner);
        g.setColour (palette::shadow);
        g.drawRoundedRectangle (r, style.corner, 1.0f);
    }

    void paintSmallTitle (juce::Graphics& g, juce::Rectangle<int> section, const char* title)
    {
        g.setColour (palette::textDim);
        g.setFont (textHeight::bold (textHeight::small));
        // Small titles occupy a 12 px band starting 4 px below the section's top, centred across
        // its width.
        g.drawText (title, juce::Rectangle<int> (section.getX(), section.getY() + 4, section.getWidth(), 12), juce::Justification::centred, false);
    }

    void paintLargeTitle (juce::Graphics& g, juce::Rectangle<int> section, const char* title)
    {
        g.setColour (palette::textBright.withAlpha ((juce::uint8) 0xe6));
        g.setFont (textHeight::bold (textHeight::body));
        // Large titles sit lower, in a 14 px band starting 10 px below the top.
        g.drawText (title, juce::Rectangle<int> (section.getX(), section.getY() + 10, section.getWidth(), 14), juce::Justification::centred, false);
    }
} // namespace

namespace background
{
    void paintBrushedPlate (juce::Graphics& g, int w, int h)
    {
        g.fillAll (palette::bgBase);

        // Drawn in a fixed order from a fixed seed, so every window shows the same metal.
        juce::Random random (textureSeed);
        for (int i = 0; i < textureLines; ++i)
        {
            // nextInt (n) returns 0 … n - 1, so each streak starts on a random row and column, is
            // 40 … 219 px long, and is grey 35 … 79 at low alpha. The order of these calls fixes
            // the pattern, and reordering them changes the texture. Streaks running past the right
            // edge are clipped.
            const int y = random.nextInt (h);
            const int x = random.nextInt (w);
            const int length = random.nextInt (180);
            const int grey = random.nextInt (45) + 35;
            g.setColour (juce::Colour ((juce::uint8) grey, (juce::uint8) grey, (juce::uint8) grey, (juce::uint8) 0x12));
            g.fillRect (x, y, length + 40, 1);
        }

        const auto centre = juce::Point<float> ((float) (w / 2), (float) (h / 2));
        // A radial vignette runs from transparent at the centre to 30 % black at the top-left
        // corner. Being radial, it darkens all four corners equally.
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, centre, juce::Colours::black.withAlpha ((juce::uint8) 0x4c), { 0.0f, 0.0f }, true));
        g.fillRect (0, 0, w, h);
    }

    void paintScrews (juce::Graphics& g, int w, int h)
    {
        // Left and top screws sit 14 px in, right and bottom ones 24 px from the far edges. Each
        // slot has its own angle so they do not look identical.
        paintScrew (g, { 14.0f, 14.0f }, 0.0f);
        paintScrew (g, { (float) (w - 24), 14.0f }, 0.7f);
        paintScrew (g, { 14.0f, (float) (h - 24) }, -1.1f);
        paintScrew (g, { (float) (w - 24), (float) (h - 24) }, 2.2f);
    }

    void paintLogo (juce::Graphics& g, int w, int h)
    {
        g.setColour (palette::textBright);
        // The drum icon is a filled body with two ellipse heads at y 18 and 31. Each head is
        // filled dark and then outlined, so it reads as a rim over the body.
        g.fillRoundedRectangle (78.0f, 21.0f, 28.0f, 14.0f, 2.0f);
        for (const float headY : { 18.0f, 31.0f })
        {
            g.setColour (palette::bgDeep);
            g.fillEllipse (78.0f, headY, 28.0f, 7.0f);
            g.setColour (palette::textBright);
            g.drawEllipse (78.0f, headY, 28.0f, 7.0f, 1.2f);
        }

        g.setFont (textHeight::bold (textHeight::logo));
        g.drawText ("HOOP", 112, 15, 50, 14, juce::Justification::centredLeft, false);
        g.drawText ("VANE", 112, 28, 50, 14, juce::Justification::centredLeft, false);
        g.setColour (palette::textMuted);
        g.setFont (textHeight::plain (textHeight::tiny));
        g.drawText ("v1.0", 112, 42, 30, 10, juce::Justification::centredLeft, false);

        g.setColour (palette::gold);
        // The gold bar and the maker mark beneath it are centred horizontally, measured up from
        // the bottom edge.
        g.fillRect (w / 2 - 40, h - 32, 80, 3);
        g.setColour (palette::textMuted.withAlpha ((juce::uint8) 0xd9));
        g.setFont (textHeight::bold (textHeight::makerMark));
        g.drawText ("Tarvex", w / 2 - 60, h - 27, 120, 18, juce::Justification::centred, false);
    }

    void paintMainDialBody (juce::Graphics& g, const EditorLayout& layout)
    {
        // All dial geometry derives from the sensitivity knob's bounds, so moving or resizing that
        // knob in the layout moves the whole dial body.
        const auto k = layout.knob (Knob::sens);
        g.setColour (palette::textDim);
        g.setFont (textHeight::bold (textHeight::label));
        g.drawText ("SENSITIVITY", layout.width / 2 - 50, k.getBottom() + 4, 100, 12, juce::Justification::centred, false);

        const auto b = k.toFloat();
        const auto c = b.getCentre();
        const float radius = b.getWidth() * 0.5f;

        juce::Path shadowShape;
        shadowShape.addEllipse (b.reduced (8.0f));
        // The shadow is cast from an ellipse inset 8 px, blurred over 22 px and offset 6 px down,
        // so it shows mostly below the dial.
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0xa6), 22, { 0, 6 }).drawForPath (g, shadowShape);

        const auto rim = b.reduced (4.0f);
        g.setGradientFill (juce::ColourGradient::vertical (palette::line, rim.getY(), palette::shadow, rim.getBottom()));
        g.fillEllipse (rim);

        // The face is 18 px smaller in radius than the knob, and the hub is 28 % of the face's
        // radius.
        const float face = radius - 18.0f;
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2a2a2a), c.y - face, juce::Colour (0xff0c0c0c), c.y + face));
        g.fillEllipse (juce::Rectangle<float> (2 * face, 2 * face).withCentre (c));

        const float hub = 0.28f * face;
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2c2c2c), c.y - hub, juce::Colour (0xff141414), c.y + hub));
        g.fillEllipse (juce::Rectangle<float> (2 * hub, 2 * hub).withCentre (c));

        g.setColour (palette::textMuted);
        g.setFont (textHeight::plain (textHeight::tiny));
        const char* const scale[] = { "-60", "-40", "-30", "-20", "-10", "0" };
        const float values[] = { -60.0f, -40.0f, -30.0f, -20.0f, -10.0f, 0.0f };
        for (int i = 0; i < 6; ++i)
        {
            // The scale is linear in dB over a 1.5π sweep starting at 1.25π, the lower left. For
            // example, -30 dB gives 1.25π + 0.75π = 2π, straight up, and 0 dB lands at the lower
            // right.
            const float angle = MathConstants<float>::pi * 1.25f + MathConstants<float>::pi * 1.5f * (values[i] + 60.0f) / 60.0f;
            g.drawText (scale[i], juce::Rectangle<float> (24.0f, 10.0f).withCentre (onCircle (c, dialScaleRadius, angle)), juce::Justification::centred, false);
        }
    }

    void paintRangeScale (juce::Graphics& g, const EditorLayout& layout)
    {
        const auto c = layout.rangeArc.toFloat();
        g.setColour (palette::textMuted);
        g.setFont (textHeight::plain (textHeight::tiny));
        const char* const labels[] = { "0", "-6", "-12", "-18", "-24", "-30" };
        for (int i = 0; i < 6; ++i)
        {
            // Labels step by π/20 (9°) clockwise from π/2, the right of centre. That spreads 0 …
            // -30 dB over 45°, 6 dB per step.
            const float angle = MathConstants<float>::halfPi + (float) i * MathConstants<float>::pi / 20.0f;
            g.drawText (labels[i], juce::Rectangle<float> (20.0f, 8.0f).withCentre (onCircle (c, rangeLabelRadius, angle)), juce::Justification::centred, false);
        }

        g.setColour (palette::textDim);
        g.setFont (textHeight::bold (textHeight::small));
        // These rows are fixed pixel values rather than layout values, so moving rangeArc
        // vertically does not move these two labels.
        g.drawText ("GAIN", layout.rangeArc.x + 114, 231 - 58, 70, 12, juce::Justification::centredLeft, false);
        g.drawText ("REDUCTION", layout.rangeArc.x + 114, 231 - 46, 70, 12, juce::Justification::centredLeft, false);

        juce::Path track;
        // The track spans π/2 to 0.75π, the same 45° as the labels, at a radius outside them. A 10
        // px dark stroke under an 8 px shadow stroke leaves a 1 px edge on each side.
        track.addCentredArc (c.x, c.y, rangeTrackRadius, rangeTrackRadius, 0.0f, MathConstants<float>::halfPi, MathConstants<float>::pi * 0.75f, true);
        g.setColour (palette::bgDeep);
        g.strokePath (track, juce::PathStrokeType (10.0f, juce::PathStrokeType::curved));
        g.setColour (palette::shadow);
        g.strokePath (track, juce::PathStrokeType (8.0f, juce::PathStrokeType::curved));
    }

    void paintLowerSections (juce::Graphics& g, const EditorLayout& layout)
    {
        // Olive is used for sidechain and listen, warm bronze for dynamics and tone, and navy for
        // the two filter sections, which get no title here.
        const SectionStyle olive { palette::tintOlive, 0.12f, 0.15f, 5.0f };
        const SectionStyle warm { palette::bronze, 0.15f, 0.2f, 6.0f };
        const SectionStyle navy { palette::tintNavy, 0.12f, 0.15f, 5.0f };

        paintSection (g, layout.sidechainSection, olive);
        paintSmallTitle (g, layout.sidechainSection, "SIDECHAIN");
        paintSection (g, layout.dynamicsSection, warm);
        paintLargeTitle (g, layout.dynamicsSection, "SHAPE");
        paintSection (g, layout.toneSection, warm);
        paintLargeTitle (g, layout.toneSection, "BIAS");
        paintSection (g, layout.listenSection, olive);
        paintSmallTitle (g, layout.listenSection, "LISTEN");
        paintSection (g, layout.hpfSection, navy);
        paintSection (g, layout.lpfSection, navy);
    }
} // namespace background

juce::Image renderBackground (const EditorLayout& layout)
{
    // Clamped to at least 1 x 1 so a zero-sized layout still produces an image, and cleared to
    // transparent. The painters still receive the unclamped layout size.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, layout.width), juce::jmax (1, layout.height), true);
    juce::Graphics g (image);
    background::paintBrushedPlate (g, layout.width, layout.height);
    background::paintScrews (g, layout.width, layout.height);
    background::paintLogo (g, layout.width, layout.height);
    background::paintMainDialBody (g, layout);
    background::paintRangeScale (g, layout);
    background::paintLowerSections (g, layout);
    return image;
}
} // namespace hoopvane
