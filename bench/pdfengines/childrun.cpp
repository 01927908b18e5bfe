#include "childrun.h"

#include "contentcore/extractlimits.h"
#include "notreadable.h"
#include "pagewords.h"
#include "pdf/pdfreader.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <sys/resource.h>

namespace pdfengines {

namespace {

double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// As the reader program caps itself: an engine that needs more fails here as it would there.
void capMemory()
{
    const rlim_t bytes = rlim_t(extractlimits::ReaderMemoryMiB) << 20;
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_DATA, &limit);
}

// One paragraph a line, for reading the text itself (mode "--text").
void printParagraphs(const QStringList &paragraphs)
{
    for (const QString &paragraph : paragraphs)
        std::printf("%s\n", paragraph.toUtf8().constData());
}

// The process's own peak resident memory. (Its usage as its parent sees it would include what it
// was before exec: a copy of the benchmark.)
long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

void report(bool ok, double seconds, int pages, const std::string &reason, const QStringList &paragraphs)
{
    std::printf("%s\t%.6f\t%d\t%ld\t%s\n", ok ? "ok" : "failed", seconds, pages, peakKiB(), reason.c_str());
    for (const QString &word : wordsOf(paragraphs))
        std::printf("%s\n", word.toUtf8().constData());
}

} // namespace

int runChild(const char *mode, const char *path)
{
    if (std::strcmp(path, "--baseline") == 0) {
        report(true, 0, 0, {}, {});
        return 0;
    }
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        report(false, 0, 0, "cannot open", {});
        return 0;
    }
    const QByteArray bytes = file.readAll();
    pdf::setUpEngine();
    capMemory();
    CollectingSink sink;
    std::string failure;
    const double start = processorSeconds();
    try {
        pdf::readPdf(std::string_view(bytes.constData(), size_t(bytes.size())), sink);
    } catch (const NotReadable &e) {
        failure = e.what();
    } catch (const std::bad_alloc &) {
        failure = "too large (out of memory)";
    }
    const double seconds = processorSeconds() - start;
    if (std::strcmp(mode, "--text") == 0) {
        printParagraphs(sink.paragraphs);
        return failure.empty() ? 0 : 1;
    }
    report(failure.empty(), seconds, sink.places, failure, sink.paragraphs);
    return 0;
}

} // namespace pdfengines
