#pragma once
// What one document may cost a reader. A document over a limit is "not readable" with the reason,
// never a partial answer that could hide a hit.
#include <cstdint>

namespace extractlimits {

// Bytes unpacked from one part of a zip container (document.xml, a sheet, a slide).
inline constexpr uint64_t PartBytes = 256ull << 20;
// Bytes unpacked from all parts of one document.
inline constexpr uint64_t DocumentBytes = 1024ull << 20;
// Unpacked bytes per packed byte, checked once a part has unpacked more than RatioGrace bytes:
// real documents stay far below it (XML packs about 10:1, very repetitive sheets 100:1), while a
// zip bomb reaches about 1000:1.
inline constexpr uint64_t Ratio = 400;
inline constexpr uint64_t RatioGrace = 8ull << 20;
// Nesting of XML elements: real documents stay in the tens.
inline constexpr int XmlDepth = 1024;
// Text of all shared strings of a workbook, kept in memory while its sheets are read.
inline constexpr uint64_t SharedStringsBytes = 64ull << 20;
// Text (and place names) of one document recorded for the text cache. A document with more is
// still read and answered, but not remembered: its text would take too much of the reader's memory
// (and of the window's while it is stored).
inline constexpr uint64_t RecordedTextBytes = 16ull << 20;
// Memory of a reader process (its data segment) by default.
inline constexpr uint64_t ReaderMemoryMiB = 256;

} // namespace extractlimits
