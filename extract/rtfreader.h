#pragma once
// RTF: the text of the body, headers, footers, footnotes, comments and field results, with Unicode
// escapes and the document's code page; font tables, pictures, field instructions, embedded objects
// and deleted revisions are passed over.
class ByteStream;
class TextSink;

void readRtf(ByteStream &bytes, TextSink &sink);
