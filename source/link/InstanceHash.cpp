/*
 * Hashes an instance id over its decoded code points, multiplying by 101 and wrapping in unsigned
 * 32-bit arithmetic.
 */
#include "InstanceHash.h"

#include "Utf8Text.h"

namespace hoopvane
{
std::int32_t hashInstanceId (std::string_view id) noexcept
{
    std::uint32_t hash = 0;
    for (std::size_t pos = 0; pos < id.size();)
        hash = hash * 101u + decodeCodePoint (id, pos);
    return (std::int32_t) hash;
}
} // namespace hoopvane
