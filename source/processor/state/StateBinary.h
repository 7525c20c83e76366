#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace hoopvane::state
{
/** The largest state blob the plug-in parses. A real save is a few kilobytes; anything near this
    is hostile, and is refused before it costs the host time or memory. */
inline constexpr int maximumStateBytes = 2 * 1024 * 1024;
/** The deepest element nesting of a state document. A real one has three levels. */
inline constexpr int maximumNestingDepth = 8;

/** Writes the document as the framework's binary XML: "VC2!", a 32-bit little-endian byte
    count, the UTF-8 text on one line with its declaration, and a terminating zero. */
void writeStateBlob (const juce::XmlElement& document, juce::MemoryBlock& destination);

/** Parses a blob written by writeStateBlob. Returns null, having parsed nothing, for a blob of
    8 bytes or less, above the size limit, without the magic, whose byte count does not fit,
    whose text nests too deeply or holds a DTD, comment or CDATA section; and null for text that
    does not parse. Never throws. */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

/** The deepest element nesting of XML text, or -1 when it holds markup that a state document
    never has (a DTD, comment, CDATA section) or a tag that does not end. Linear, no recursion. */
int nestingDepth (const char* text, std::size_t numBytes) noexcept;
} // namespace hoopvane::state
