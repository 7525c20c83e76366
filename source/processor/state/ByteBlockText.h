#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace hoopvane::state
{
/** The framework's MemoryBlock base-64 text form: the byte count, a full stop, then one
    character of ".ABC…xyz0123456789+" per six bits, lowest bits first. */
juce::String encodeByteBlock (const void* data, std::size_t numBytes);

/** Decodes the text form only when it holds exactly `expectedBytes` bytes written with exactly
    the character count that many bytes take, and nothing else. The size prefix is parsed here,
    digit by digit with a bound, and never reaches an allocation. */
std::optional<std::vector<std::uint8_t>> decodeByteBlock (const juce::String& text, std::size_t expectedBytes);

/** The size a text form claims, when its prefix is well formed and at most `maximumBytes`. */
std::optional<std::size_t> claimedByteCount (const juce::String& text, std::size_t maximumBytes);
} // namespace hoopvane::state
