#pragma once

#include "engine/detection/Fingerprint.h"
#include "engine/profiles/BleedProfile.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace hoopvane::state
{
/** Byte sizes of the blocks stored in the saved state. A fingerprint written before the low
    centroid and zoom fields existed has only the first thirteen fields. */
inline constexpr std::size_t fingerprintBytes = 141;
inline constexpr std::size_t shortFingerprintBytes = 97;
inline constexpr std::size_t profileBytes = 129;

/** The fingerprint block: little-endian fields packed back to back, as base-64 text. */
juce::String encodeFingerprint (const Fingerprint& fp);

/** Decodes a 141- or 97-byte fingerprint (the short form restores with zeroed extras and no
    dominant low band). Rejects any other size and non-finite values; clamps the bands to
    0 … 1 and the dominant band to −1 … 3; keeps `valid` only with a positive hit level and a
    positive band sum. */
std::optional<Fingerprint> decodeFingerprint (const juce::String& text);

/** The bleed profile block, as base-64 text. */
juce::String encodeProfile (const BleedProfileData& data);

/** Decodes a 129-byte profile. Rejects any other size and non-finite values; clamps the band
    shape to 0 … 1, the counts to 0 … 10^6, the mode to 0 … 2 and the delay to 48 … 0.08 fs
    (at the highest rate the plug-in is prepared for, so a profile saved at any rate survives). */
std::optional<BleedProfileData> decodeProfile (const juce::String& text);
} // namespace hoopvane::state
