#include "SharedExchangeReset.h"
#include "engine/DetectionEngine.h"
#include "link/InstanceHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;
constexpr int blockSize = 256;
constexpr int spacing = 48000;

/** A low, round drum: the kind a kick's outer microphone and a floor tom share a shape with. */
void addLowDrum (std::vector<float>& track, int start, double amplitude)
{
    for (int n = 0; n < 19200 && start + n < (int) track.size(); ++n)
    {
        const double t = n / rate;
        track[(size_t) (start + n)] += (float) (amplitude * std::exp (-t / 0.12) * (std::sin (2 * pi * 90.0 * t) + 0.3 * std::sin (2 * pi * 180.0 * t)));
    }
}

struct LinkedEngine
{
    LinkedEngine (char idLetter, hoopvane::DrumMode mode)
    {
        const auto id = std::string (32, idLetter);
        engine.setInstanceId (id);
        engine.setPreparedMode (mode);
        hoopvane::SharedInstanceRegistry::get().registerInstance (id, "MIC", hoopvane::toIndex (mode), 0);
        engine.prepare (rate, blockSize, hoopvane::hashInstanceId (id));
        parameters.mode = hoopvane::toIndex (mode);
        parameters.link = true;
    }

    void run (std::vector<float>& track, std::int64_t& playhead)
    {
        for (size_t start = 0; start + blockSize <= track.size(); start += blockSize, playhead += blockSize)
        {
            float* channels[] = { track.data() + start };
            engine.setParameters (parameters);
            engine.process (channels, 1, nullptr, 0, blockSize, playhead);
        }
    }

    hoopvane::DetectionEngine engine;
    hoopvane::ParameterSnapshot parameters;
};

/** A fingerprint of exactly the band shape and pitch a tom instance hears 25 ms into the hit. */
hoopvane::Fingerprint shapeHeardAt25ms()
{
    hoopvane::DetectionEngine listener;
    listener.setPreparedMode (hoopvane::DrumMode::tom);
    listener.prepare (rate, 1200, 0);
    std::vector<float> track (1200, 0.0f);
    addLowDrum (track, 0, 0.5);
    float* channels[] = { track.data() };
    listener.setParameters ({});
    listener.process (channels, 1, nullptr, 0, 1200, -1);

    const auto& heard = listener.getDetector().getReadings();
    hoopvane::BandValues shape {};
    double sum = 1.0e-20;
    for (const double e : heard.slowEnergy)
        sum += std::max (e, 0.0);
    for (size_t k = 0; k < shape.size(); ++k)
        shape[k] = std::sqrt (std::max (heard.slowEnergy[k], 0.0) / sum);

    hoopvane::Fingerprint fp;
    fp.setBands (shape);
    fp.lowCentroidHz = hoopvane::lowBandCentroidHz (heard.slowEnergy);
    fp.hitLevel = 0.5;
    fp.valid = true;
    return fp;
}

std::vector<float> eightHits()
{
    std::vector<float> track ((size_t) (10 * spacing), 0.0f);
    for (int hit = 0; hit < 8; ++hit)
        addLowDrum (track, spacing / 2 + hit * spacing, 0.5);
    return track;
}
} // namespace

// A tom must not learn a linked kick's bleed as its own hits, but when the kick has not played, a
// hit that merely shares the kick's shape is the tom's own.
TEST (LinkedLearning, ATomLearnsItsHitsBesideAKickOfTheSameShape)
{
    resetSharedExchange();
    {
        // A kick microphone whose learned shape is the tom's own as the tom's detector hears it
        // 25 ms into a hit (an outer kick microphone can sound this round), as a linked peer.
        const auto kickId = std::string (32, 'a');
        auto& registry = hoopvane::SharedInstanceRegistry::get();
        registry.registerInstance (kickId, "KICK", 0, 0);
        registry.publishFingerprint (kickId, shapeHeardAt25ms(), 0, true, 0, 0.0);
        std::int64_t playhead = 0;

        LinkedEngine tom ('b', hoopvane::DrumMode::tom);
        auto tomTrack = eightHits();
        tom.parameters.learn = true;
        tom.run (tomTrack, playhead);
        tom.parameters.learn = false;
        std::vector<float> silence ((size_t) spacing, 0.0f);
        tom.run (silence, playhead);

        ASSERT_NE (tom.engine.getPeerLink().peerFingerprint (hoopvane::DrumMode::kick), nullptr) << "the kick is a linked peer";
        EXPECT_TRUE (tom.engine.getLearning().isLearned());
        EXPECT_EQ (tom.engine.getLearning().getLearnHitCount(), 8);
    }
    resetSharedExchange();
}
