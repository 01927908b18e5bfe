#pragma once
// Office Open XML: Word documents (body, headers, footers, footnotes, endnotes, comments), workbooks
// (sheet names, shared and inline strings, cell values) and presentations (slides with their
// speaker notes), in reading order: documents, templates and shows alike, with or without macros
// (which are never read).
class TextSink;
class ZipContainer;

// Throws NotReadable, also for a package whose main part is of a kind not read (named in the reason).
void readOfficeOpenXml(ZipContainer &zip, TextSink &sink);
