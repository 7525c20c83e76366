#include "../exchange/SharedExchangeReset.h"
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
constexpr int kickSpacing = 28800; // 0.6 s
constexpr int bleedDelay = 96; // 2 ms from the kick to the tom microphone
constexpr double bleedShare = 0.8; // as loud on the tom microphone as the tom's own hits

void addKick (std::vector<float>& track, int start, double amplitude)
{
    for (int n = 0; n < 14400 && start + n < (int) track.size(); ++n)
    {
        const double t = n / rate;
        const double pitch = 55.0 + 60.0 * std::exp (-t / 0.02);
        track[(size_t) (start + n)] += (float) (amplitude * std::exp (-t / 0.09) * std::sin (2 * pi * pitch * t));
    }
}

void addTom (std::vector<float>& track, int start, double amplitude)
{
    for (int n = 0; n < 19200 && start + n < (int) track.size(); ++n)
    {
        const double t = n / rate;
        const double body = std::sin (2 * pi * 140.0 * t) + 0.5 * std::sin (2 * pi * 280.0 * t) + 0.2 * std::sin (2 * pi * 1900.0 * t);
        track[(size_t) (start + n)] += (float) (amplitude * std::exp (-t / 0.15) * body);
    }
}

/** A kick and a tom microphone on one kit, each with its own instance, linked and learned. */
struct KickAndTom
{
    KickAndTom()
    {
        resetSharedExchange();
        auto& registry = hoopvane::SharedInstanceRegistry::get();
        for (int i = 0; i < 2; ++i)
        {
            const auto id = std::string (31, i == 0 ? 'a' : 'b') + "1";
            engines[i] = std::make_unique<hoopvane::DetectionEngine>();
            engines[i]->setInstanceId (id);
            registry.registerInstance (id, i == 0 ? "KICK" : "TOM", i == 0 ? 0 : 2, 0);
            engines[i]->setPreparedMode (i == 0 ? hoopvane::DrumMode::kick : hoopvane::DrumMode::tom);
            engines[i]->prepare (rate, blockSize, hoopvane::hashInstanceId (id));
            parameters[i].mode = i == 0 ? 0 : 2;
            parameters[i].link = true;
            parameters[i].rangeDb = -18.0f;
        }
    }

    ~KickAndTom()
    {
        engines[0].reset();
        engines[1].reset();
        resetSharedExchange();
    }

    /** Both microphones in lockstep, block by block, as a host runs them. */
    void run (std::vector<float>& kickMic, std::vector<float>& tomMic)
    {
        std::vector<float>* tracks[] = { &kickMic, &tomMic };
        for (size_t start = 0; start + blockSize <= kickMic.size(); start += blockSize)
            for (int i = 0; i < 2; ++i)
            {
                float* channels[] = { tracks[i]->data() + start };
                engines[i]->setParameters (parameters[i]);
                engines[i]->process (channels, 1, nullptr, 0, blockSize, (std::int64_t) start);
            }
    }

    /** Eight hits of each drum alone, with LEARN on. */
    void learn()
    {
        std::vector<float> kickMic ((size_t) (20 * kickSpacing), 0.0f), tomMic (kickMic.size(), 0.0f);
        for (int hit = 0; hit < 9; ++hit)
        {
            addKick (kickMic, kickSpacing / 2 + hit * kickSpacing, 0.6);
            addTom (tomMic, 10 * kickSpacing + hit * kickSpacing, 0.5);
        }
        parameters[0].learn = parameters[1].learn = true;
        run (kickMic, tomMic);
        parameters[0].learn = parameters[1].learn = false;
    }

    std::unique_ptr<hoopvane::DetectionEngine> engines[2];
    hoopvane::ParameterSnapshot parameters[2];
};

double energyDb (const std::vector<float>& out, const std::vector<float>& in, int start, int length)
{
    double o = 1.0e-30, i = 1.0e-30;
    for (int n = start; n < start + length; ++n)
    {
        o += (double) out[(size_t) n] * out[(size_t) n];
        i += (double) in[(size_t) n] * in[(size_t) n];
    }
    return 10.0 * std::log10 (o / i);
}
} // namespace

TEST (EngineBleedProfiles, LearnedKickBleedIsHeldDownWhileTheTomStillOpens)
{
    KickAndTom kit;
    kit.learn();
    ASSERT_TRUE (kit.engines[0]->getLearning().isLearned());
    ASSERT_TRUE (kit.engines[1]->getLearning().isLearned());

    // Kick hits with their bleed on the tom microphone; every fifth beat the tom plays alone.
    constexpr int beats = 80;
    std::vector<float> kickMic ((size_t) ((beats + 1) * kickSpacing), 0.0f), tomMic (kickMic.size(), 0.0f);
    std::vector<int> kicks, toms;
    for (int beat = 0; beat < beats; ++beat)
    {
        const int start = kickSpacing / 2 + beat * kickSpacing;
        if (beat % 5 == 4)
        {
            addTom (tomMic, start, 0.5);
            toms.push_back (start);
            continue;
        }
        addKick (kickMic, start, 0.6);
        addKick (tomMic, start + bleedDelay, 0.6 * bleedShare);
        kicks.push_back (start + bleedDelay);
    }

    const auto tomIn = tomMic;
    kit.run (kickMic, tomMic);

    // Without a learned profile the kick's bleed is as loud as a tom hit and passes; once the
    // tom has learned it, the bleed is held down after the first block it takes the kick's hit
    // to reach the tom, and the tom's own hits still open fully.
    const auto bleedDb = [&] (size_t k) { return energyDb (tomMic, tomIn, kicks[k], 4800); };
    EXPECT_GT (bleedDb (0), -3.0) << "passes before the profile is learned";
    for (size_t k = kicks.size() - 10; k < kicks.size(); ++k)
        EXPECT_LT (bleedDb (k), -12.0) << "kick " << k;
    for (size_t t = 0; t < toms.size(); ++t)
        EXPECT_GT (energyDb (tomMic, tomIn, toms[t], 2400), -1.0) << "tom hit " << t;

    const auto* profile = kit.engines[1]->getBleedProfiles().findProfile (kit.engines[0]->getExchange().getIdHash());
    ASSERT_NE (profile, nullptr);
    EXPECT_TRUE (profile->isLearned());
}
