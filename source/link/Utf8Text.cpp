/*
 * Decodes and measures UTF-8 by the bit patterns of lead and continuation bytes, keeping every
 * result on a code point boundary.
 */
#include "Utf8Text.h"

namespace hoopvane
{
namespace
{
    bool isContinuation (unsigned char byte) noexcept { return (byte & 0xc0u) == 0x80u; }

    int sequenceLength (unsigned char lead) noexcept
    {
        if (lead < 0x80u)
            return 1;
        if ((lead & 0xe0u) == 0xc0u)
            return 2;
        if ((lead & 0xf0u) == 0xe0u)
            return 3;
        if ((lead & 0xf8u) == 0xf0u)
            return 4;
        // A stray continuation byte or a lead of 0xF8 and above counts as a single byte.
        return 1;
    }
} // namespace

std::uint32_t decodeCodePoint (std::string_view text, std::size_t& pos) noexcept
{
    const auto lead = (unsigned char) text[pos];
    const int length = sequenceLength (lead);

    if (length == 1 || pos + (std::size_t) length > text.size())
    {
        ++pos;
        return lead;
    }

    // pos must lie inside text. The mask keeps the lead's payload bits: for length 2 it is 0x1F,
    // so 0xC3 0xA9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    std::uint32_t codePoint = lead & (0x7fu >> length);
    for (int i = 1; i < length; ++i)
    {
        const auto byte = (unsigned char) text[pos + (std::size_t) i];
        if (! isContinuation (byte))
        {
            ++pos;
            return lead;
        }
        codePoint = (codePoint << 6) | (byte & 0x3fu);
    }

    pos += (std::size_t) length;
    return codePoint;
}

std::size_t codePointPrefixBytes (std::string_view text, int maxCodePoints, std::size_t maxBytes) noexcept
{
    std::size_t end = 0;
    int codePoints = 0;

    for (std::size_t pos = 0; pos < text.size() && codePoints < maxCodePoints;)
    {
        std::size_t next = pos + 1;
        // A code point spans its lead and any following continuation bytes; one that would end
        // past maxBytes stops the walk, so for "aé" with maxBytes 2 the result is 1.
        while (next < text.size() && isContinuation ((unsigned char) text[next]))
            ++next;

        if (next > maxBytes)
            break;

        end = pos = next;
        ++codePoints;
    }
    return end;
}
} // namespace hoopvane
