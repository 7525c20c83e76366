#include "TrackNameRules.h"

#include <array>

namespace hoopvane
{
namespace
{
    /** A keyword contained anywhere, or only at the start or end of the name. */
    struct Keyword
    {
        enum Where
        {
            anywhere,
            atStart,
            atEnd
        };
        const char* text;
        Where where = anywhere;

        bool matches (const juce::String& name) const
        {
            switch (where)
            {
                case atStart:
                    return name.startsWith (text);
                case atEnd:
                    return name.endsWith (text);
                case anywhere:
                    break;
            }
            return name.contains (text);
        }
    };

    struct ModeRule
    {
        int mode;
        std::array<Keyword, 12> keywords;
    };

    // Tried in this order: the first group with a matching keyword decides. "d6", "b91", "beta52",
    // "d112" and "sm57" are microphone models that engineers name their tracks after.
    const std::array<ModeRule, 3> rules { {
        { 0, { { { "kick" }, { "k ", Keyword::atStart }, { " k", Keyword::atEnd }, { "d6" }, { "b91" }, { "bd" }, { "bass drum" }, { "52" }, { "beta52" }, { "d112" }, { "sub kick" }, { nullptr } } } },
        { 1, { { { "snare" }, { "snr" }, { "sn ", Keyword::atStart }, { " sn", Keyword::atEnd }, { "57" }, { "sm57" }, { "sd" }, { "top" }, { "bottom" }, { "btm" }, { nullptr }, { nullptr } } } },
        { 2, { { { "tom" }, { "t1" }, { "t2" }, { "t3" }, { "t4" }, { "rack" }, { "floor" }, { "hi tom" }, { "lo tom" }, { "mid tom" }, { "ft" }, { "rt" } } } },
    } };
} // namespace

std::optional<int> drumModeFromName (const juce::String& name)
{
    if (name.isEmpty() || name.contains ("hoopvane") || name.contains ("hoop vane"))
        return std::nullopt;

    for (const auto& rule : rules)
        for (const auto& keyword : rule.keywords)
            if (keyword.text != nullptr && keyword.matches (name))
                return rule.mode;

    return std::nullopt;
}
} // namespace hoopvane
