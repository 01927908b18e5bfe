#pragma once
// Office Open XML: Word documents (body, headers, footers, footnotes, endnotes, comments), workbooks
// (sheet names, shared and inline strings, cell values) and presentations (slides with their
// speaker notes), in reading order.
class TextSink;
class ZipContainer;

// Throws NotReadable, or Unrecognised for a package that is no document of these three kinds.
void readOfficeOpenXml(ZipContainer &zip, TextSink &sink);
