#pragma once

#include <functional>

class HoopvaneAudioProcessor;

/** What the message thread does for one instance every 16 ms: it takes over the requests the
    audio thread left in the engine's exports and turns them into host-visible parameter
    changes. The editor's timer calls it while a window is open; offline hosts such as the
    render tool call it every 16 ms of rendered audio. Every sixth call across all instances of
    the process also runs a link analysis pass, so the instances find their locked pairs
    whether a window is open or a tool renders offline. */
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

    /** [message thread] */
    void perform();

private:
    void finishLearning();
    void switchLinkOnWhenRequested();
    void applySnarePositionDecision();
    void runLinkAnalysisInTurn();
    void setParameter (const char* id, float value);

    HoopvaneAudioProcessor& processor;
    Clock clock;
};
