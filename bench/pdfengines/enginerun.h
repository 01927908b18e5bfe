#pragma once
// One PDF read by one engine in a process of its own, so that its peak memory is its own: the
// reader's PDF path (pdf::readPdf, whatever engine it has) in a forked child under the reader's
// memory cap, or pdftotext (Poppler's command-line tool) through the same page shaping as ours.
#include <QSet>
#include <QString>

#include <string>

namespace pdfengines {

enum class Engine {
    Reader,    // pdf::readPdf, in a forked child
    Pdftotext, // poppler-utils' pdftotext, its pages shaped by pdf::writePageText
};

struct EngineRun {
    bool ok = false;
    QString failure;       // the reason the engine gave up (not readable, exit status ...)
    double cpuSeconds = 0; // processor time: of pdf::readPdf alone in the child, of the whole pdftotext process
    long maxRssKiB = 0;    // peak resident memory of the process that read the file
    int pages = 0;         // pages read (places begun, or pages pdftotext ended)
    QSet<QString> words;   // distinct case-folded words of four letters or more
};

EngineRun runEngine(Engine engine, const std::string &path);
// Mode "--spawn PROGRAM ARGUMENTS...": runs the program and adds its processor time, peak memory and
// status as a last line of output. A process keeps the peak memory of what it was before exec, and
// a child forked from the benchmark (which holds every file's words) would start at its size: a
// fresh copy of the benchmark, small, forks the program instead.
int spawnMeasured(char **argv);
// Peak memory of a child that reads nothing, to set the figures above against.
long baselineRssKiB();
QString engineName(Engine engine);

} // namespace pdfengines
