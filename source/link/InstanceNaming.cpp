/*
 * Derives automatic names for the microphones of one drum mode, and orders rows by those names.
 * autoNamesForMode splits that mode's entries into groups joined by locked pairs. It then names
 * kicks by which microphone the drum reaches first, snares by top or bottom position, and toms by
 * group pitch and arrival order; only entries with autoNamed set receive a name. nameKeyOf reads
 * the group number, position and mic number back out of a name, and defaultRowOrder sorts by mode,
 * then by those keys, then by the raw bytes.
 */
#include "InstanceNaming.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace hoopvane
{
namespace
{
    // Any other mode is named as toms.
    constexpr int kickMode = 0, snareMode = 1;
    /** A tom group numbered by its pitch needs every group to have published one. */
    constexpr double minimumTomPitchHz = 1.0;
    // Capping each step keeps value * 10 + 9 inside int, so a long run of digits cannot overflow.
    constexpr int largestKeyNumber = 1000000;

    using Group = std::vector<const EntrySnapshot*>;

    // Groups are the connected components of the locked-pair graph among entries of the mode, and
    // an entry with no locked partner forms a group of one. Groups appear in the snapshot order of
    // their first member.
    std::vector<Group> namingGroups (const NamingSnapshot& snapshot, int mode)
    {
        std::vector<const EntrySnapshot*> members;
        for (const auto& entry : snapshot.entries)
            if (entry.mode == mode)
                members.push_back (&entry);

        std::vector<bool> visited (members.size(), false);
        std::vector<Group> groups;
        for (size_t i = 0; i < members.size(); ++i)
        {
            if (visited[i])
                continue;
            visited[i] = true;
            Group group { members[i] };
            // Breadth first: direct partners in key order, then theirs.
            for (size_t m = 0; m < group.size(); ++m)
                for (size_t j = 0; j < members.size(); ++j)
                    if (! visited[j] && snapshot.connected (group[m]->idHash, members[j]->idHash))
                    {
                        visited[j] = true;
                        group.push_back (members[j]);
                    }
            groups.push_back (std::move (group));
        }
        return groups;
    }

    std::string groupSuffix (size_t numGroups, size_t index)
    {
        // A single group gets no number; with two or more, index 0 becomes " 1", index 1 " 2", and
        // so on.
        return numGroups < 2 ? std::string() : " " + std::to_string (index + 1);
    }

    void give (std::vector<AutoName>& names, const EntrySnapshot& entry, std::string name)
    {
        // A user-given name is never overwritten, but the entry still holds its place in its
        // group.
        if (entry.autoNamed)
            names.push_back ({ entry.id, std::move (name) });
    }

    void nameKicks (const NamingSnapshot& snapshot, const std::vector<Group>& groups, std::vector<AutoName>& names)
    {
        for (size_t g = 0; g < groups.size(); ++g)
        {
            const auto& group = groups[g];
            const auto base = "KICK" + groupSuffix (groups.size(), g);
            if (group.size() == 1)
            {
                give (names, *group[0], base);
                continue;
            }
            // The microphone the drum reaches first (or the earlier one on a tie) is the inside one.
            const bool firstIsInside = snapshot.orientedDelay (group[0]->idHash, group[1]->idHash).value_or (0.0) >= 0.0;
            give (names, *group[firstIsInside ? 0 : 1], base + " KICK-IN");
            give (names, *group[firstIsInside ? 1 : 0], base + " KICK-OUT");
            // Microphones beyond the first two are numbered from 3 in group order, e.g. "KICK MIC
            // 3".
            for (size_t p = 2; p < group.size(); ++p)
                give (names, *group[p], base + " MIC " + std::to_string (p + 1));
        }
    }

    void nameSnares (const std::vector<Group>& groups, std::vector<AutoName>& names)
    {
        for (size_t g = 0; g < groups.size(); ++g)
        {
            const auto& group = groups[g];
            const auto numTops = std::count_if (group.begin(), group.end(), [] (const auto* e)
                                                { return e->snarePosition == 0; });
            // These counts include user-named microphones, so with two tops, one of them
            // user-named, the other still becomes "SNARE TOP MIC 1".
            const auto numBottoms = (std::ptrdiff_t) group.size() - numTops;

            // Only the auto-named microphones of a position are numbered, so they run 1, 2, ...
            int tops = 0, bottoms = 0;
            for (const auto* entry : group)
            {
                if (! entry->autoNamed)
                    continue;
                // snarePosition 0 is the top; any other value counts as the bottom.
                const bool top = entry->snarePosition == 0;
                std::string name = "SNARE" + groupSuffix (groups.size(), g) + (top ? " TOP" : " BOTTOM");
                if (top && numTops > 1)
                    name += " MIC " + std::to_string (++tops);
                else if (! top && numBottoms > 1)
                    name += " MIC " + std::to_string (++bottoms);
                give (names, *entry, std::move (name));
            }
        }
    }

    double pitchOf (const Group& group)
    {
        // The highest lowCentroidHz in the group, or 0 when every member is 0 or below.
        double pitch = 0.0;
        for (const auto* entry : group)
            pitch = std::max (pitch, entry->lowCentroidHz);
        return pitch;
    }

    /** Microphones of one tom by the sum of their delays to the others: the one the drum reaches
        first has the most negative sum. A sum orders any number of microphones consistently,
        where the pairwise delays alone may contradict each other. */
    Group inArrivalOrder (const NamingSnapshot& snapshot, const Group& group)
    {
        std::vector<std::pair<double, const EntrySnapshot*>> keyed;
        for (const auto* a : group)
        {
            double sum = 0.0;
            for (const auto* b : group)
                if (a != b)
                    sum += snapshot.orientedDelay (a->idHash, b->idHash).value_or (0.0);
            // orientedDelay(a, b) is −orientedDelay(b, a). With A→B = −1, A→C = −3 and B→C = −2,
            // the sums are A −4, B −1 and C 5, which gives the order A, B, C.
            keyed.emplace_back (sum, a);
        }
        // Ties keep the registry's key order (the snapshot's order of entries).
        std::stable_sort (keyed.begin(), keyed.end(), [] (const auto& x, const auto& y)
                          { return x.first != y.first ? x.first < y.first : x.second < y.second; });
        Group sorted;
        for (const auto& [sum, entry] : keyed)
            sorted.push_back (entry);
        return sorted;
    }

    void nameToms (const NamingSnapshot& snapshot, std::vector<Group> groups, std::vector<AutoName>& names)
    {
        // Highest pitch first, so "TOM 1" is the highest tom; the stable sort keeps equal pitches
        // in their group order. The groups are taken by value so the caller's order is untouched.
        std::stable_sort (groups.begin(), groups.end(), [] (const Group& a, const Group& b)
                          { return pitchOf (a) > pitchOf (b); });
        // A single group below 1 Hz drops the numbers from every group.
        const bool numbered = groups.size() > 1 && std::all_of (groups.begin(), groups.end(), [] (const Group& g)
                                                                { return pitchOf (g) >= minimumTomPitchHz; });

        for (size_t g = 0; g < groups.size(); ++g)
        {
            const auto base = "TOM" + (numbered ? " " + std::to_string (g + 1) : std::string());
            // One microphone gives "TOM 2"; several give "TOM 2 MIC 1", "TOM 2 MIC 2", … in
            // arrival order.
            if (groups[g].size() == 1)
            {
                give (names, *groups[g][0], base);
                continue;
            }
            const auto sorted = inArrivalOrder (snapshot, groups[g]);
            for (size_t p = 0; p < sorted.size(); ++p)
                give (names, *sorted[p], base + " MIC " + std::to_string (p + 1));
        }
    }

    bool isDigits (std::string_view token)
    {
        return ! token.empty() && std::all_of (token.begin(), token.end(), [] (char c)
                                               { return c >= '0' && c <= '9'; });
    }

    int leadingNumber (std::string_view text)
    {
        int value = 0;
        // Reading stops at the first non-digit, so "12B" gives 12 and "X" gives 0.
        for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = std::min (largestKeyNumber, value * 10 + (text[i] - '0'));
        return value;
    }

    std::vector<std::string_view> tokens (std::string_view text)
    {
        std::vector<std::string_view> result;
        size_t start = 0;
        for (;;)
        {
            const auto space = text.find (' ', start);
            // Splits on single spaces and keeps empty tokens: "TOM  2" yields "TOM", "" and "2",
            // so no group number is found in it.
            result.push_back (text.substr (start, space == std::string_view::npos ? std::string_view::npos : space - start));
            if (space == std::string_view::npos)
                return result;
            start = space + 1;
        }
    }
} // namespace

bool NamingSnapshot::connected (std::int32_t a, std::int32_t b) const noexcept
{
    const auto key = PairKey::of (a, b);
    // Linear scan; PairKey::of makes the order of a and b irrelevant.
    return std::any_of (lockedPairs.begin(), lockedPairs.end(), [&key] (const auto& p)
                        { return p.key == key; });
}

std::optional<double> NamingSnapshot::orientedDelay (std::int32_t a, std::int32_t b) const noexcept
{
    const auto idOf = [this] (std::int32_t hash) -> std::string_view
    {
        for (const auto& e : entries)
            if (e.idHash == hash)
                return e.id;
        // A hash with no entry gives an empty id.
        return {};
    };

    const auto key = PairKey::of (a, b);
    for (const auto& pair : lockedPairs)
        if (pair.key == key)
            return idOf (a) < idOf (b) ? pair.delayMeanMs : -pair.delayMeanMs;
    // No locked pair between the two: callers substitute 0.
    return std::nullopt;
}

std::vector<AutoName> autoNamesForMode (const NamingSnapshot& snapshot, int mode)
{
    std::vector<AutoName> names;
    const auto groups = namingGroups (snapshot, mode);
    if (mode == kickMode)
        nameKicks (snapshot, groups, names);
    else if (mode == snareMode)
        nameSnares (groups, names);
    else
        nameToms (snapshot, groups, names);
    return names;
}

NameKey nameKeyOf (const std::string& name)
{
    // Names are matched without regard to case, so "Tom 3" and "TOM 3" give the same key.
    std::string upper (name);
    std::transform (upper.begin(), upper.end(), upper.begin(), [] (char c)
                    { return (char) std::toupper ((unsigned char) c); });

    NameKey key;
    const auto parts = tokens (upper);
    // Only a whole KICK, SNARE or TOM token followed by an all-digit token sets the group: "TOM 3
    // MIC 2" gives group 3, while "KICK-IN" is a single token and matches nothing.
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        if ((parts[i] == "KICK" || parts[i] == "SNARE" || parts[i] == "TOM") && isDigits (parts[i + 1]))
        {
            key.groupNumber = leadingNumber (parts[i + 1]);
            break;
        }

    const auto has = [&upper] (const char* word)
    { return upper.find (word) != std::string::npos; };
    // KICK-IN and KICK-OUT are checked before TOP and BOTTOM; a name with none of them gets
    // position 0, e.g. "SNARE BOTTOM MIC 2" gives 1 and "TOM 1" gives 0.
    key.position = has ("KICK-IN") ? 0 : has ("KICK-OUT") ? 1
                                     : has ("TOP")        ? 0
                                     : has ("BOTTOM")     ? 1
                                                          : 0;

    // Only the first "MIC " counts, and the digits right after it: "MIC 12" gives 12 and "MIC X"
    // gives 0.
    if (const auto mic = upper.find ("MIC "); mic != std::string::npos)
        key.micNumber = leadingNumber (std::string_view (upper).substr (mic + 4));
    return key;
}

// Keys are parsed again on every comparison. Group numbers compare as numbers, so "TOM 2" comes
// before "TOM 10", although byte order would put "TOM 10" first.
bool defaultRowOrder (const EntrySnapshot& x, const EntrySnapshot& y)
{
    if (x.mode != y.mode)
        return x.mode < y.mode;
    const auto kx = nameKeyOf (x.name), ky = nameKeyOf (y.name);
    if (kx.groupNumber != ky.groupNumber)
        return kx.groupNumber < ky.groupNumber;
    if (kx.position != ky.position)
        return kx.position < ky.position;
    if (kx.micNumber != ky.micNumber)
        return kx.micNumber < ky.micNumber;
    // UTF-8 bytes compared as unsigned order the names by code points.
    return std::string_view (x.name) < std::string_view (y.name);
}
} // namespace hoopvane
