#pragma once

#include "link/EntrySnapshot.h"

#include <cstring>
#include <string_view>

namespace hoopvane
{
/** A source instance's name as saved bleed profiles remember it: the first 19 code points,
    never cut inside a UTF-8 sequence. Two names match when these prefixes are equal. */
struct SourceName
{
    static constexpr int codePoints = 19;
    static constexpr int bufferBytes = codePoints * 4 + 1;

    char text[bufferBytes] {};

    /** [audio thread] */
    static SourceName of (std::string_view name) noexcept
    {
        SourceName n;
        copyText (n.text, sizeof (n.text), name, codePoints);
        return n;
    }

    bool isEmpty() const noexcept { return text[0] == '\0'; }
    bool operator== (const SourceName& other) const noexcept { return std::strcmp (text, other.text) == 0; }
};
} // namespace hoopvane
