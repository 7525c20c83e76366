/*
 * Packs a fingerprint and a bleed profile into fixed-layout little-endian byte blocks that travel
 * as text through encodeByteBlock. Decoding takes the block only at its exact expected size and
 * reads the fields back in the same order they were written. It then clamps each value into its
 * range and rejects the whole block if any double was not finite. The 44 bytes that separate the
 * two fingerprint sizes are the low centroid (8), the zoom reference and the dominant band (4).
 */
#include "StateBlocks.h"

#include "ByteBlockText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hoopvane::state
{
namespace
{
    constexpr std::int32_t maximumCount = 1000000;
    constexpr int lastLowBand = 3;
    /** 0.08 s at 192 kHz, the highest rate a profile is learned at. */
    constexpr std::int32_t maximumDelaySamples = 15360;

    /** Little-endian writer of packed fields. */
    class BlockWriter
    {
    public:
        void putDouble (double v)
        {
            std::uint64_t raw;
            // The bit pattern is copied unchanged and written low byte first, so the block is the
            // same on any host byte order.
            std::memcpy (&raw, &v, sizeof (raw));
            putLittleEndian (raw, 8);
        }
        void putInt (std::int32_t v) { putLittleEndian ((std::uint32_t) v, 4); }
        void putBool (bool v) { bytes.push_back (v ? 1 : 0); }
        juce::String text() const { return encodeByteBlock (bytes.data(), bytes.size()); }

    private:
        void putLittleEndian (std::uint64_t raw, int numBytes)
        {
            for (int i = 0; i < numBytes; ++i)
                bytes.push_back ((std::uint8_t) (raw >> (8 * i)));
        }

        std::vector<std::uint8_t> bytes;
    };

    /** Reads packed little-endian fields; `finite` turns false at the first non-finite double. */
    class BlockReader
    {
    public:
        explicit BlockReader (const std::vector<std::uint8_t>& b) : bytes (b) {}

        double getDouble()
        {
            std::uint64_t raw = 0;
            for (int i = 0; i < 8; ++i)
                raw |= (std::uint64_t) byte() << (8 * i);
            double v;
            std::memcpy (&v, &raw, sizeof (v));
            // The flag stays false once set, and reading continues so the later fields keep their
            // positions.
            finite = finite && std::isfinite (v);
            return v;
        }
        std::int32_t getInt()
        {
            std::uint32_t raw = 0;
            for (int i = 0; i < 4; ++i)
                raw |= (std::uint32_t) byte() << (8 * i);
            return (std::int32_t) raw;
        }
        bool getBool() { return byte() != 0; }

        bool finite = true;

    private:
        // Reading past the end yields zeros instead of running off the vector.
        std::uint8_t byte() { return position < bytes.size() ? bytes[position++] : 0; }

        const std::vector<std::uint8_t>& bytes;
        std::size_t position = 0;
    };

    double unit (double v) noexcept { return std::clamp (v, 0.0, 1.0); }
    std::int32_t count (std::int32_t v) noexcept { return std::clamp (v, 0, maximumCount); }
} // namespace

//==============================================================================
juce::String encodeFingerprint (const Fingerprint& fp)
{
    BlockWriter w;
    for (const double band : fp.bands())
        w.putDouble (band);
    w.putDouble (fp.centroidHz);
    w.putDouble (fp.hitLevel);
    w.putBool (fp.valid);
    w.putDouble (fp.lowCentroidHz);
    for (const double z : fp.zoomReference)
        w.putDouble (z);
    w.putInt (fp.dominantLowBand);
    return w.text();
}

std::optional<Fingerprint> decodeFingerprint (const juce::String& text)
{
    auto bytes = decodeByteBlock (text, fingerprintBytes);
    // The full size is tried first. Any other size than the two known ones fails both decodes.
    const bool shortForm = ! bytes.has_value();
    if (shortForm)
        bytes = decodeByteBlock (text, shortFingerprintBytes);
    if (! bytes.has_value())
        return std::nullopt;

    BlockReader r (*bytes);
    Fingerprint fp;
    BandValues bands {};
    for (auto& band : bands)
        band = unit (r.getDouble());
    fp.setBands (bands);
    // Clamping cannot hide a NaN: getDouble has already cleared `finite` from the raw value, and
    // that is checked below.
    fp.centroidHz = std::max (0.0, r.getDouble());
    fp.hitLevel = std::max (0.0, r.getDouble());
    fp.valid = r.getBool();
    // The short form leaves these fields as a default-constructed Fingerprint has them.
    if (! shortForm)
    {
        fp.lowCentroidHz = std::max (0.0, r.getDouble());
        for (auto& z : fp.zoomReference)
            z = r.getDouble();
        fp.dominantLowBand = std::clamp (r.getInt(), -1, lastLowBand);
    }

    if (! r.finite)
        return std::nullopt;

    double bandSum = 0.0;
    for (const double band : bands)
        bandSum += band;
    // A saved `valid` flag survives only with real content. For example, a hit level of 0 or
    // all-zero bands gives an invalid fingerprint.
    fp.valid = fp.valid && fp.hitLevel > 0.0 && bandSum > 0.0;
    return fp;
}

//==============================================================================
juce::String encodeProfile (const BleedProfileData& d)
{
    BlockWriter w;
    for (const double band : d.bandShape)
        w.putDouble (band);
    w.putDouble (d.meanLevel);
    w.putDouble (d.meanDelay);
    w.putInt (d.updateCount);
    w.putInt (d.sourceMode);
    w.putDouble (d.ratioMean);
    w.putDouble (d.ratioM2);
    w.putInt (d.ratioCount);
    w.putInt (d.delaySamples);
    w.putBool (d.delayLearned);
    return w.text();
}

std::optional<BleedProfileData> decodeProfile (const juce::String& text)
{
    const auto bytes = decodeByteBlock (text, profileBytes);
    if (! bytes.has_value())
        return std::nullopt;

    BlockReader r (*bytes);
    BleedProfileData d;
    for (auto& band : d.bandShape)
        band = unit (r.getDouble());
    d.meanLevel = std::max (0.0, r.getDouble());
    d.meanDelay = std::max (0.0, r.getDouble());
    d.updateCount = count (r.getInt());
    // The block's mode is clamped here, but readProfiles replaces it with the element's "mode"
    // attribute.
    d.sourceMode = std::clamp (r.getInt(), 0, 2);
    d.ratioMean = std::max (0.0, r.getDouble());
    d.ratioM2 = std::max (0.0, r.getDouble());
    d.ratioCount = count (r.getInt());
    // The lower bound comes from BleedProfile, and the upper bound holds a delay learned at any
    // supported rate.
    d.delaySamples = std::clamp (r.getInt(), (std::int32_t) BleedProfile::minimumDelaySamples, maximumDelaySamples);
    d.delayLearned = r.getBool();

    if (! r.finite)
        return std::nullopt;
    return d;
}
} // namespace hoopvane::state
