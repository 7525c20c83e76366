/*
 * Tests that a host track name can choose the drum mode. drumModeFromName maps a name to an
 * optional mode, and a table covers the abbreviations and the near-misses. The processor keeps the
 * track name it is given, but only applies it when an editor is constructed and only to an
 * instance still in its default state. With a window already open, the first name that yields a
 * mode is applied once and later names are ignored.
 */
#include "EditorTestSupport.h"
#include "editor/TrackNameRules.h"
#include "processor/ParameterIds.h"

namespace
{
// The mode values as the mode parameter stores them; none stands for an empty optional.
constexpr int kick = 0, snare = 1, tom = 2, none = -1;

// Only the name is filled in; the other track properties keep their defaults.
juce::AudioProcessor::TrackProperties track (const char* name)
{
    juce::AudioProcessor::TrackProperties properties;
    properties.name = name;
    return properties;
}
} // namespace

TEST (TrackNameRules, DrumModeFromTheNamesEngineersUse)
{
    const struct
    {
        const char* name;
        int mode;
    } cases[] = {
        { "kick in", kick },
        { "in k", kick },
        { "k", none },
        { "kick tom", kick },
        { "bd", kick },
        { "bass drum", kick },
        { "d112", kick },
        { "beta52", kick },
        { "sub kick", kick },
        { "k out", kick },
        { "sn top", snare },
        { "snare bottom", snare },
        { "top", snare },
        { "btm", snare },
        { "sm57", snare },
        { "snr", snare },
        { "main sn", snare },
        { "sn", none },
        { "floor", tom },
        { "rack 1", tom },
        { "t3", tom },
        { "ft", tom },
        { "lo tom", tom },
        { "shaft", tom },
        { "overheads", none },
        { "", none },
        { "hoopvane 2", none },
        { "kick hoop vane", none },
        { "room", none },
    };

    for (const auto& c : cases)
    {
        const auto mode = hoopvane::drumModeFromName (c.name);
        // value_or (none) folds an empty optional into -1, so a single comparison covers both
        // outcomes.
        EXPECT_EQ (mode.value_or (none), c.mode) << '"' << c.name << '"';
    }
}

TEST_F (EditorTest, HostTrackNameChoosesTheModeOfAFreshInstanceOnly)
{
    const struct
    {
        const char* description;
        std::function<void (HoopvaneAudioProcessor&)> before;
        int expectedMode;
    } cases[] = {
        { "fresh", [] (HoopvaneAudioProcessor&) {}, kick },
        { "restored state",
          [] (HoopvaneAudioProcessor& p)
          {
              juce::MemoryBlock state;
              p.getStateInformation (state);
              p.setStateInformation (state.getData(), (int) state.getSize());
          },
          tom },
        { "mode chosen", [] (HoopvaneAudioProcessor& p)
          { set (p, hoopvane::paramId::mode, (float) snare); },
          snare },
        { "learned", [] (HoopvaneAudioProcessor& p)
          { p.getEngine().getExports().learned.store (true); },
          tom },
    };

    for (const auto& c : cases)
    {
        HoopvaneAudioProcessor p;
        c.before (p);
        const auto modeBefore = p.getParameterState().getRawParameterValue (hoopvane::paramId::mode)->load();
        // The host names the track before any window exists; the processor keeps it.
        p.updateTrackProperties (track ("Kick In"));
        // updateTrackProperties only stores the name: the mode does not change until an editor
        // exists.
        EXPECT_EQ (p.getParameterState().getRawParameterValue (hoopvane::paramId::mode)->load(), modeBefore) << c.description;

        // Constructing the editor is the point at which the stored name is applied, if the
        // instance still qualifies.
        HoopvaneEditor editor (p);
        EXPECT_EQ ((int) p.getParameterState().getRawParameterValue (hoopvane::paramId::mode)->load(), c.expectedMode) << c.description;
    }
}

TEST_F (EditorTest, TrackNameArrivingWithTheWindowOpenAppliesOnce)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // The default mode is tom (2) when the window opens without a track name.
    EXPECT_EQ ((int) raw (hoopvane::paramId::mode), tom);

    processor.updateTrackProperties (track ("Overheads"));
    // A name that yields no mode changes nothing and does not use up the one application.
    EXPECT_EQ ((int) raw (hoopvane::paramId::mode), tom);

    processor.updateTrackProperties (track ("SN Top"));
    EXPECT_EQ ((int) raw (hoopvane::paramId::mode), snare);
    // "SN Top" gives snare with snare position 0 as well as the mode.
    EXPECT_EQ ((int) raw (hoopvane::paramId::snarePos), 0);

    // Renaming the track later, or reopening the window, never overrides the mode again.
    processor.updateTrackProperties (track ("Kick"));
    editor.reset();
    // The editor is destroyed and a new one created, to show that the already-applied rule does
    // not run again on reopening.
    editor.reset (processor.createEditorIfNeeded());
    EXPECT_EQ ((int) raw (hoopvane::paramId::mode), snare);
    editor.reset();
}
