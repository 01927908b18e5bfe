#pragma once
// The benchmark's child process: reads one PDF through the reader's PDF path under the reader's
// memory cap and reports to its parent on standard output (see enginerun.cpp).
namespace pdfengines {

// mode "--child": pdf::readPdf; path "--baseline": read nothing, for the process's own peak memory.
// mode "--text": the paragraphs pdf::readPdf gives, one a line, instead of the report.
int runChild(const char *mode, const char *path);

} // namespace pdfengines
