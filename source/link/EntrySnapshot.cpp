/*
 * Cuts UTF-8 text to whole code points for the registry: the copy functions write into fixed
 * buffers and terminate them, and cutToCodePoints returns an owned string.
 */
#include "EntrySnapshot.h"

#include "Utf8Text.h"

#include <cstring>

namespace hoopvane
{
void copyText (char* dest, std::size_t destBytes, std::string_view text, int maxCodePoints) noexcept
{
    // One byte is kept for the terminator, so the byte limit is destBytes − 1.
    const auto length = codePointPrefixBytes (text, maxCodePoints, destBytes - 1);
    std::memcpy (dest, text.data(), length);
    dest[length] = '\0';
}

void copyName (char (&dest)[nameBufferBytes], std::string_view text, int maxCodePoints) noexcept
{
    copyText (dest, nameBufferBytes, text, maxCodePoints);
}

std::string cutToCodePoints (std::string_view text, int maxCodePoints)
{
    return std::string (text.substr (0, codePointPrefixBytes (text, maxCodePoints, text.size())));
}
} // namespace hoopvane
