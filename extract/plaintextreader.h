#pragma once
// Plain text: UTF-8 (with or without a byte order mark), UTF-16 with a byte order mark, otherwise
// Windows-1252. A line break is a blank; an empty line ends a paragraph.
#include <string_view>

class ByteStream;
class TextSink;

// Whether the first bytes of a file look like text: a UTF-16 byte order mark, or no NUL byte and
// hardly any other control character.
bool looksLikeText(std::string_view firstBytes);

void readPlainText(ByteStream &bytes, TextSink &sink);
