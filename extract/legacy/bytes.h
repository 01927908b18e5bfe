#pragma once
// Little-endian fields of the binary Office formats, read with bounds checks: a field that lies
// outside its stream means the file is damaged, never a read past the end.
#include "notreadable.h"

#include <cstdint>
#include <string_view>

namespace legacy {

[[noreturn]] inline void damaged()
{
    throw NotReadable("damaged");
}

// Whether [at, at + length) lies inside a buffer of size bytes, without overflow.
inline bool fits(size_t size, uint64_t at, uint64_t length)
{
    return at <= size && length <= size - at;
}

inline uint8_t u8(std::string_view s, uint64_t at)
{
    if (!fits(s.size(), at, 1))
        damaged();
    return static_cast<uint8_t>(s[at]);
}

inline uint16_t u16(std::string_view s, uint64_t at)
{
    if (!fits(s.size(), at, 2))
        damaged();
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

inline uint32_t u32(std::string_view s, uint64_t at)
{
    if (!fits(s.size(), at, 4))
        damaged();
    return static_cast<uint32_t>(u16(s, at)) | static_cast<uint32_t>(u16(s, at + 2)) << 16;
}

inline int32_t i32(std::string_view s, uint64_t at)
{
    return static_cast<int32_t>(u32(s, at));
}

} // namespace legacy
