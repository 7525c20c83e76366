/*
 * Converts doubles to and from locale-independent decimal text, so that a saved value reads back
 * bit for bit. exactNumberText writes the shortest round-tripping form with std::to_chars, and
 * parseFiniteNumber accepts only text that std::from_chars consumes completely and that yields a
 * finite value.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace hoopvane::state
{
namespace
{
    constexpr std::size_t maximumNumberChars = 64;
}

juce::String exactNumberText (double value)
{
    char buffer[maximumNumberChars];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    return juce::String (buffer, (std::size_t) (result.ptr - buffer));
}

std::optional<double> parseFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    const std::string_view raw (trimmed.toRawUTF8(), trimmed.getNumBytesAsUTF8());
    // Text longer than the buffer exactthough never comes from exactNumberText, so it is refused
    // before parsing.
    if (raw.empty() || raw.size() > maximumNumberChars)
        return std::nullopt;

    // from_chars takes no leading '+'; a saved value never has one, a hand edit may.
    const auto digits = raw.front() == '+' ? raw.substr (1) : raw;
    double value = 0.0;
    const auto result = std::from_chars (digits.data(), digits.data() + digits.size(), value);
    // Rejects partial parses: "1.5x" stops at 'x'. It also rejects "inf" and "nan", which
    // from_chars reads but isfinite refuses. A lone "+" leaves empty digits and fails.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace hoopvane::state
