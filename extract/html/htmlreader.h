#pragma once
// Web pages (HTML and XHTML) through libxml2's HTML parser: the text a browser shows, without
// scripts and style sheets, with the built-in entities decoded. The parser never touches the
// network or a document type definition, and defines no entity of the page's own.
//
// The character set comes from the byte order mark, else from <meta charset> or the HTTP-equiv
// line near the start, else the bytes are UTF-8 when they are valid UTF-8 and Windows-1252 when
// not. ISO-8859-1 and US-ASCII are read as Windows-1252, as browsers do.
#include <functional>
#include <string>
#include <string_view>

class ByteStream;
class TextSink;

namespace html {

// Sets libxml2 up, with its diagnostics sent nowhere: the reader calls it before its filter goes on.
void setUpParser();

// Whether a file's first bytes are a web page: a doctype, <html>, <head> or <body> first (after
// blanks and comments), or XHTML's XML declaration followed by one.
bool looksLikeHtml(std::string_view firstBytes);

struct HtmlOptions {
    // The character set a container stated for the page (a message part's charset), ahead of
    // what the page says; empty to let the page say.
    std::string charset;
    // Called once before the page's first text (or at its end when it has none), with its title:
    // an e-book's chapter begins its place there. Without it the title is read as a paragraph.
    std::function<void(std::string_view title)> beginsText;
};

void readHtml(ByteStream &bytes, TextSink &sink, const HtmlOptions &options = {});

} // namespace html
