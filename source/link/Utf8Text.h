#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hoopvane
{
/** Decodes the code point that starts at `pos` and moves `pos` past it. A malformed or cut
    sequence yields its lead byte alone, so the walk always advances. */
std::uint32_t decodeCodePoint (std::string_view text, std::size_t& pos) noexcept;

/** Length in bytes of the longest prefix of `text` that holds at most `maxCodePoints` code
    points and at most `maxBytes` bytes, never ending inside a multi-byte sequence. */
std::size_t codePointPrefixBytes (std::string_view text, int maxCodePoints, std::size_t maxBytes) noexcept;
} // namespace hoopvane
