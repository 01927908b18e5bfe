#pragma once
// OpenDocument (text, spreadsheet, presentation, drawing and their templates): the paragraphs and
// headings of content.xml in document order (table cells, notes, comments, speaker notes included,
// tracked deletions not), sheet names, and for text documents the headers and footers of styles.xml.
class TextSink;
class ZipContainer;

// Throws NotReadable (encrypted, damaged), or Unrecognised for a zip that is no OpenDocument file.
void readOpenDocument(ZipContainer &zip, TextSink &sink);
