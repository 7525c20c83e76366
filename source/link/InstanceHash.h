#pragma once

#include <cstdint>
#include <string_view>

namespace hoopvane
{
/** The 32-bit hash that addresses an instance wherever its id string would be too costly:
    hash = hash * 101 + code point over the UTF-8 decoded text, wrapping. Spelled out rather
    than taken from a framework so that instances of different builds in one host agree on it. */
std::int32_t hashInstanceId (std::string_view id) noexcept;
} // namespace hoopvane
