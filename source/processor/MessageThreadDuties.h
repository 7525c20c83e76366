#pragma once

#include <cstdint>
#include <functional>

class HoopvaneAudioProcessor;

/** What the message thread does for one instance every 16 ms: it takes over the requests the
    audio thread left in the engine's exports and turns them into host-visible parameter
    changes, follows the instance's name in the registry and re-runs the automatic naming when
    the links, the snare position or the drum mode changed. The editor's timer calls it while a
    window is open; offline hosts such as the render tool call it every 16 ms of rendered audio.
    Every sixth call across all instances of the process also runs a link analysis pass, so the
    instances find their locked pairs whether a window is open or a tool renders offline. */
class MessageThreadDuties
{
public:
    static constexpr int periodMs = 16;
    static constexpr int callsPerAnalysisPass = 6;

    /** Milliseconds on a monotonic clock: the wall clock for a window, the rendered audio
        time for an offline render. */
    using Clock = std::function<double()>;

    explicit MessageThreadDuties (HoopvaneAudioProcessor& processor, Clock clock = wallClockMs);

    static double wallClockMs();

    /** followRegistryName: false while this window renames another instance, so the field's
        owner is not renamed under it. [message thread] */
    void perform (bool followRegistryName = true);

    /** Names the auto-named instances of one drum mode in this instance's group, this one
        included. [message thread] */
    void autoNameInstances (int mode);

private:
    void finishLearning();
    void followNameInRegistry();
    void switchLinkOnWhenRequested();
    void applySnarePositionDecision();
    void renameAfterChanges();
    void runLinkAnalysisInTurn();
    void setParameter (const char* id, float value);
    int preparedMode() const;

    HoopvaneAudioProcessor& processor;
    Clock clock;
    std::int32_t lastLinkGeneration = 0;
    /** None yet: the first call names this instance's mode. */
    int lastPreparedMode = -1;
};
