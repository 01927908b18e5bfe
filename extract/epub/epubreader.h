#pragma once
// EPUB e-books: the chapters of the spine in reading order through the web-page reader, each a
// place named by its entry in the book's table of contents (EPUB 3 navigation document or EPUB 2
// NCX), else "chapter N".
class TextSink;
class ZipContainer;

namespace epub {

// Whether the container's "mimetype" entry says EPUB.
bool isEpub(ZipContainer &zip);

// Throws NotReadable for a book without a readable package document, or one whose chapters are
// encrypted.
void readEpub(ZipContainer &zip, TextSink &sink);

} // namespace epub
