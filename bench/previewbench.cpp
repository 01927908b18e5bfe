// The preview's text source: how long from a request until a document's whole text has arrived on
// the window's thread, read by a reader that must start first (cold), by the running reader (warm),
// from the text cache, and right after a request for another document that the new one ends
// (switch: the user moved on while a long document was being read).
//
// usage: orvendale_previewbench [--runs N] [FILE...]
//   default files: the PDF manuals of glpk-doc (177, 74 and 61 pages).
#include "benchstats.h"
#include "benchsystem.h"
#include "content/previewsource.h"
#include "content/textcache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

const QString ReaderProgram = QStringLiteral(ORVENDALE_BINARY_DIR "/bin/orvendale-extract");

struct Answer {
    double milliseconds = -1;
    PreviewText text;
};

// Asks for path (after `before`, when given, which it then ends) and waits for the text. The time
// runs from the request for path.
Answer timedRequest(PreviewSource &source, const QByteArray &path, const QByteArray &before = {})
{
    QSignalSpy ready(&source, &PreviewSource::textReady);
    if (!before.isEmpty()) {
        // The other document is well into its reading (the longest takes some 200 ms) when the
        // user moves on.
        source.request(before);
        QElapsedTimer reading;
        reading.start();
        while (reading.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QElapsedTimer timer;
    timer.start();
    const quint64 number = source.request(path);
    Answer answer;
    while (ready.isEmpty() || ready.last().at(0).toULongLong() != number) {
        if (!ready.wait(120000))
            return answer;
    }
    answer.milliseconds = double(timer.nsecsElapsed()) / 1e6;
    answer.text = ready.last().at(1).value<PreviewText>();
    return answer;
}

std::unique_ptr<PreviewSource> newSource()
{
    auto source = std::make_unique<PreviewSource>();
    source->setReaderProgram(ReaderProgram);
    return source;
}

size_t textBytes(const CachedDocument &document)
{
    size_t bytes = 0;
    for (const CachedPlace &place : document.places)
        bytes += place.text.size();
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    QStringList files;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments[++i].toInt());
        else
            files << arguments[i];
    }
    if (files.isEmpty()) {
        for (const char *name : {"glpk.pdf", "gmpl.pdf", "graphs.pdf"})
            files << QStringLiteral("/usr/share/doc/glpk-doc/") + QLatin1String(name);
    }
    QTemporaryDir cacheFolder;
    TextCache cache(cacheFolder.path());
    // The document the switch ends: the largest, so that it is still being read.
    const QByteArray longest = QFile::encodeName(files.first());

    std::printf("preview text source, %d runs, reader %s\n", runs, qPrintable(ReaderProgram));
    std::printf("load average (1 minute) at the start: %.2f\n", bench::loadAverage());
    const int labelWidth = 44;
    for (const QString &file : files) {
        const QByteArray path = QFile::encodeName(file);
        std::map<const char *, std::vector<double>> times;
        size_t places = 0, bytes = 0;
        for (int run = 0; run < runs; ++run) {
            auto source = newSource();
            const Answer cold = timedRequest(*source, path);
            if (cold.text.outcome != PreviewText::Outcome::Text) {
                std::printf("%s: no text (%s)\n", qPrintable(file), qPrintable(cold.text.reason));
                return 1;
            }
            places = cold.text.document.places.size();
            bytes = textBytes(cold.text.document);
            times["cold reader"].push_back(cold.milliseconds);
            times["warm reader"].push_back(timedRequest(*source, path).milliseconds);
            if (path != longest) {
                // The first reader ended costs a start; from then on a spare reader waits ready.
                times["switch, first (ends the reader of another)"].push_back(
                    timedRequest(*source, path, longest).milliseconds);
                times["switch, next ones"].push_back(timedRequest(*source, path, longest).milliseconds);
            }
            source->setTextCache(&cache);
            if (const auto identity = cache.identify(path))
                cache.store(*identity, cold.text.document);
            const Answer cached = timedRequest(*source, path);
            times[cached.text.fromCache ? "text cache" : "text cache (missed!)"].push_back(cached.milliseconds);
            source->setTextCache(nullptr);
        }
        std::printf("\n%s: %zu places, %.1f MiB of text\n", qPrintable(QFileInfo(file).fileName()), places,
                    double(bytes) / (1 << 20));
        for (const auto &[label, values] : times)
            bench::printSpread(labelWidth, label, "ms", bench::spreadOf(values));
    }
    std::printf("\nload average (1 minute) at the end: %.2f\n", bench::loadAverage());
    return 0;
}
