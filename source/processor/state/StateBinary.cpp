/*
 * Writes and parses the state blob in the framework's binary XML layout. Before any parse,
 * parseStateBlob checks the header and the size, bounds the text by the claimed count and its
 * first zero, and checks that it is UTF-8. It also runs nestingDepth as a linear pre-scan, so that
 * no DTD, comment or overly deep document ever reaches juce::XmlDocument.
 */
#include "StateBinary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace hoopvane::state
{
namespace
{
    constexpr char magic[4] = { 'V', 'C', '2', '!' };
    // The 4 magic bytes plus the 4-byte length.
    constexpr int headerBytes = 8;

    /** Skips a quoted attribute value or an ordinary tag character; returns the next position. */
    std::size_t skipToTagEnd (const char* text, std::size_t n, std::size_t i) noexcept
    {
        char quote = 0;
        // A '>' inside a quoted attribute value does not end the tag. The quote closes only on the
        // same character that opened it.
        for (; i < n; ++i)
        {
            const char c = text[i];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                return i;
        }
        return n;
    }
} // namespace

void writeStateBlob (const juce::XmlElement& document, juce::MemoryBlock& destination)
{
    juce::AudioProcessor::copyXmlToBinary (document, destination);
}

int nestingDepth (const char* text, std::size_t n) noexcept
{
    int depth = 0, deepest = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        if (text[i] != '<')
            continue;
        // A '<' as the last byte is a tag that cannot end.
        if (i + 1 >= n)
            return -1;

        const char next = text[i + 1];
        // Any "<!" is refused, which covers comments and CDATA sections as well.
        if (next == '!')
            return -1; // DTDs may define entities that expand without bound
        const std::size_t end = skipToTagEnd (text, n, i + 1);
        if (end >= n)
            return -1;

        if (next == '/')
            --depth;
        else if (next != '?')
        {
            // For example, "<a><b/></a>" gives a (deepest 1, depth 1), then b (deepest 2,
            // self-closing, so depth stays 1), then /a (depth 0), and returns 2. The "<?"
            // declaration is not counted.
            deepest = std::max (deepest, depth + 1);
            if (text[end - 1] != '/')
                ++depth;
        }
        // Resuming after the tag's '>' means that '<' characters inside quoted attribute values
        // are never treated as tags.
        i = end;
    }
    return deepest;
}

std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    // At least one byte of text must follow the 8-byte header.
    if (data == nullptr || sizeInBytes <= headerBytes || sizeInBytes > maximumStateBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (std::memcmp (bytes, magic, sizeof (magic)) != 0)
        return nullptr;

    const auto claimed = (std::size_t) juce::ByteOrder::littleEndianInt (bytes + sizeof (magic));
    const auto available = (std::size_t) (sizeInBytes - headerBytes);
    // Rejects a count that would reach past the end of the blob. For example, a 100-byte blob
    // allows at most 92.
    if (claimed == 0 || claimed > available)
        return nullptr;

    // The framework writes the count with the terminating zero; the text stops at the first zero.
    const char* text = bytes + headerBytes;
    // strnlen is bounded by the claimed count, so a blob without a zero is never read past its
    // end.
    const auto length = ::strnlen (text, claimed);
    if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
        return nullptr;
    const int depth = nestingDepth (text, length);
    // A depth of 0 means there is no element at all, which is refused as well.
    if (depth <= 0 || depth > maximumNestingDepth)
        return nullptr;

    juce::XmlDocument document (juce::String::fromUTF8 (text, (int) length));
    return document.getDocumentElement();
}
} // namespace hoopvane::state
