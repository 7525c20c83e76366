#pragma once

#include "editor/HoopvaneEditor.h"
#include "link/SharedInstanceRegistry.h"
#include "processor/HoopvaneAudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

/** A processor with a clean registry, and helpers to open its editor and look at what it paints. */
class EditorTest : public ::testing::Test
{
protected:
    EditorTest() { hoopvane::SharedInstanceRegistry::get().resetForTests(); }
    ~EditorTest() override { hoopvane::SharedInstanceRegistry::get().resetForTests(); }

    /** Visible, as a host shows it, so hit-tests see its children. */
    std::unique_ptr<HoopvaneEditor> openEditor()
    {
        auto editor = std::make_unique<HoopvaneEditor> (processor);
        editor->setVisible (true);
        return editor;
    }

    /** Sets a parameter in its own units (dB, Hz, choice index). */
    void set (const char* id, float value) { set (processor, id, value); }
    static void set (HoopvaneAudioProcessor& p, const char* id, float value)
    {
        auto* parameter = p.getParameterState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float raw (const char* id) { return processor.getParameterState().getRawParameterValue (id)->load(); }
    hoopvane::EngineExports& exports() { return processor.getEngine().getExports(); }

    static juce::Image snapshot (HoopvaneEditor& editor) { return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f); }

    HoopvaneAudioProcessor processor;
};

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()), std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

/** How many pixels of `area` differ clearly between two images: what a painter added. */
inline int pixelsChanged (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int threshold = 24)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > threshold ? 1 : 0;
    return n;
}

inline int pixelsMatching (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& predicate)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += predicate (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

/** Orange of the accent family: strong red, middling green, little blue. */
inline bool isAccentLike (juce::Colour c)
{
    return c.getRed() > 180 && c.getGreen() > 80 && c.getGreen() < 190 && c.getBlue() < 90;
}

/** A mouse event from the main mouse source at `p`, pressed at `pressedAt`, as a host delivers it. */
inline juce::MouseEvent eventAt (juce::Component& c, juce::Point<int> p, juce::Point<int> pressedAt)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pressedAt.toFloat(), now, 1, p != pressedAt };
}

inline void click (HoopvaneEditor& editor, juce::Point<int> p)
{
    editor.mouseDown (eventAt (editor, p, p));
    editor.mouseUp (eventAt (editor, p, p));
}
