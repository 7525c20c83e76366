#pragma once

#include <cmath>
#include <random>
#include <vector>

/** Deterministic drum tracks the benchmarks feed their engines and plug-ins. */
namespace hoopvane::bench
{
inline constexpr double sampleRate = 48000.0;
inline constexpr double pi = 3.14159265358979323846;

/** A tom track: decaying hits at `pitchHz` (110 Hz) with a stick click, over the hiss a close
    microphone hears between hits. */
inline std::vector<float> tomTrack (int length, double hitsPerSecond, double pitchHz = 110.0)
{
    std::mt19937 random (1);
    std::normal_distribution<double> noise (0.0, 1.0);
    std::vector<float> x ((size_t) length);
    const int hitSpacing = (int) (sampleRate / hitsPerSecond);
    for (int i = 0; i < length; ++i)
    {
        const int n = i % hitSpacing;
        const double t = n / sampleRate;
        const double body = 0.5 * std::exp (-t / 0.12) * (std::sin (2 * pi * pitchHz * t) + 0.4 * std::sin (2 * pi * 2 * pitchHz * t));
        const double click = n < 96 ? 0.15 * noise (random) : 0.0;
        x[(size_t) i] = (float) (body + click + 0.003 * noise (random));
    }
    return x;
}

/** The tom track with the kick's bleed between its hits: a 55 Hz thump 20 dB down, halfway
    between two tom hits, as the tom's microphone hears the kick. */
inline std::vector<float> tomTrackWithKickBleed (int length, double hitsPerSecond)
{
    auto x = tomTrack (length, hitsPerSecond);
    const int hitSpacing = (int) (sampleRate / hitsPerSecond);
    for (int i = 0; i < length; ++i)
    {
        const int n = (i + hitSpacing / 2) % hitSpacing;
        const double t = n / sampleRate;
        x[(size_t) i] += (float) (0.05 * std::exp (-t / 0.08) * std::sin (2 * pi * 55.0 * t));
    }
    return x;
}
} // namespace hoopvane::bench
