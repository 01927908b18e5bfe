#include "textencoding.h"

char32_t fromWindows1252(uint8_t byte)
{
    // 0x80..0x9F are the only bytes that differ from Latin-1; the five unassigned ones stay as
    // their C1 controls, which readers drop with the other controls.
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (byte >= 0x80 && byte < 0xA0)
        return high[byte - 0x80];
    return byte;
}

bool Utf16Decoder::put(uint16_t unit, char32_t &c)
{
    if (unit >= 0xD800 && unit < 0xDC00) {
        m_high = unit; // a high half without its partner is dropped
        return false;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
        c = m_high ? 0x10000 + ((char32_t(m_high) - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD;
        m_high = 0;
        return true;
    }
    m_high = 0;
    c = unit;
    return true;
}
