#include "link/EntrySnapshot.h"
#include "link/InstanceHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace hoopvane;

namespace
{
std::string repeated (const std::string& unit, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}
} // namespace

TEST (InstanceNames, AreCutToWholeCodePointsInBothForms)
{
    const struct
    {
        std::string text, expected;
    } cases[] = {
        { repeated ("k", 40), repeated ("k", 28) },
        { repeated ("\xc3\xa9", 30), repeated ("\xc3\xa9", 28) }, // é, 2 bytes
        { repeated ("\xe2\x82\xac", 29), repeated ("\xe2\x82\xac", 28) }, // €, 3 bytes
        { repeated ("\xf0\x9f\xa5\x81", 40), repeated ("\xf0\x9f\xa5\x81", 28) }, // drum, 4 bytes
        { repeated ("a", 27) + "\xf0\x9f\xa5\x81" + "b", repeated ("a", 27) + "\xf0\x9f\xa5\x81" },
        { "Snare Top", "Snare Top" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (cutToCodePoints (c.text, maxNameCodePoints), c.expected);

        char buffer[nameBufferBytes];
        std::memset (buffer, 'x', sizeof (buffer));
        copyName (buffer, c.text);
        EXPECT_EQ (std::string (buffer), c.expected);
    }
}

TEST (InstanceNames, CopyIntoASmallBufferStopsBeforeASequenceThatDoesNotFit)
{
    char buffer[4];
    copyText (buffer, sizeof (buffer), "a\u20acb", 28);
    EXPECT_STREQ (buffer, "a");

    // A 40-byte run of stray continuation bytes is one malformed "code point": it never fits,
    // and nothing past the buffer is written.
    struct
    {
        char name[nameBufferBytes];
        char guard[8];
    } guarded;
    std::memset (&guarded, 'x', sizeof (guarded));
    copyName (guarded.name, std::string (200, '\x80'));
    EXPECT_STREQ (guarded.name, "");
    EXPECT_EQ (std::string (guarded.guard, sizeof (guarded.guard)), std::string (8, 'x'));
}

TEST (InstanceHash, MultipliesBy101OverDecodedCodePoints)
{
    EXPECT_EQ (hashInstanceId (""), 0);
    EXPECT_EQ (hashInstanceId ("abc"), (97 * 101 + 98) * 101 + 99);
    EXPECT_EQ (hashInstanceId ("\xc3\xa9"), 0xe9); // one code point, not two bytes

    // 32 hex digits overflow 32 bits many times over: the hash wraps instead of saturating.
    std::uint32_t expected = 0;
    for (char c : std::string ("0123456789abcdef0123456789abcdef"))
        expected = expected * 101u + (std::uint32_t) c;
    EXPECT_EQ (hashInstanceId ("0123456789abcdef0123456789abcdef"), (std::int32_t) expected);
}
