/*
 * Encoding is left to the framework's MemoryBlock, while decoding reads its text form strictly by
 * hand. The decoder rejects any prefix, length, character or stray bit that an encoding of exactly
 * the expected number of bytes could not produce.
 */
#include "ByteBlockText.h"

#include <string_view>

namespace hoopvane::state
{
namespace
{
    constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    constexpr int bitsPerCharacter = 6;

    // Nine digits reach at most 999,999,999, which fits even a 32-bit size_t, so the count cannot
    // overflow while it is built.
    constexpr std::size_t maximumPrefixDigits = 9;

    int characterValue (char c) noexcept
    {
        for (int i = 0; i < 64; ++i)
            if (alphabet[i] == c)
                return i;
        return -1;
    }

    // Rounds bits up to whole characters: 4 bytes are 32 bits, which take 6 characters carrying 36
    // bits, the top 4 of them zero.
    std::size_t charactersFor (std::size_t numBytes) noexcept
    {
        return (numBytes * 8 + bitsPerCharacter - 1) / bitsPerCharacter;
    }
} // namespace

juce::String encodeByteBlock (const void* data, std::size_t numBytes)
{
    return juce::MemoryBlock (data, numBytes).toBase64Encoding();
}

std::optional<std::size_t> claimedByteCount (const juce::String& text, std::size_t maximumBytes)
{
    // Raw bytes: every valid character is ASCII, and indexing a long string by character
    // would cost its length each time.
    const std::string_view raw (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto dot = raw.find ('.');
    if (dot == std::string_view::npos || dot == 0 || dot > maximumPrefixDigits)
        return std::nullopt;

    std::size_t count = 0;
    for (std::size_t i = 0; i < dot; ++i)
    {
        const char c = raw[i];
        if (c < '0' || c > '9')
            return std::nullopt; // no sign, no spaces: a count is plain digits
        count = count * 10 + (std::size_t) (c - '0');
    }

    if (count > maximumBytes)
        return std::nullopt;
    return count;
}

std::optional<std::vector<std::uint8_t>> decodeByteBlock (const juce::String& text, std::size_t expectedBytes)
{
    const auto count = claimedByteCount (text, expectedBytes);
    // The prefix is bounded by expectedBytes, so only an equal count passes.
    if (! count.has_value() || *count != expectedBytes)
        return std::nullopt;

    const std::string_view raw (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // claimedByteCount has already found a full stop, so find does not return npos here.
    const auto characters = raw.substr (raw.find ('.') + 1);
    if (characters.size() != charactersFor (expectedBytes))
        return std::nullopt;

    std::vector<std::uint8_t> bytes (expectedBytes, 0);
    for (std::size_t i = 0; i < characters.size(); ++i)
    {
        const int value = characterValue (characters[i]);
        if (value < 0)
            return std::nullopt;

        for (int bit = 0; bit < bitsPerCharacter; ++bit)
        {
            if (((value >> bit) & 1) == 0)
                continue;
            // Bits fill bytes lowest first: for example, bit 2 of character 1 is position 8, which
            // is bit 0 of byte 1.
            const auto position = i * bitsPerCharacter + (std::size_t) bit;
            if (position >= expectedBytes * 8)
                return std::nullopt; // bits past the end are always written as 0
            bytes[position / 8] |= (std::uint8_t) (1u << (position % 8));
        }
    }
    return bytes;
}
} // namespace hoopvane::state
