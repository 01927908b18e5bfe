// A large mailbox through the real reader program, as content search reads it: from handing the
// file over until its answer (a word planted in the last message only, so every message is read).
//
// usage: orvendale_mailboxbench [--runs N] [--messages N] [FILE]
//   writes FILE (default: a temporary mailbox) first when it is missing: N messages (default
//   10,000) of about 6 KB each, a third of them multipart with an HTML part and a quoted-printable
//   or base64 body, in the mbox format (lines starting with "From " quoted).
#include "benchstats.h"
#include "benchsystem.h"
#include "content/contentsearch.h"
#include "contentcore/contentquery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// Processor time of the children that ended so far (the readers, once collected).
double childrenSeconds()
{
    // RUSAGE_CHILDREN counts only children that have ended and been waited for, so a run's reader
    // time is read as a difference taken after the reader is collected, and earlier runs cancel
    // out.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    // User and system parts are added field by field: 1 s 600000 µs user with 0 s 500000 µs system
    // gives 1 + 1.1 = 2.1 s, since the microsecond sum is divided as a whole and may exceed a
    // second.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The path is fixed at build time, so the reader built with this benchmark is the one measured.
const QString ReaderProgram = QStringLiteral(ORVENDALE_BINARY_DIR "/bin/orvendale-extract");
// Only the last message carries this word, so a hit can come only after the whole mailbox has been
// read.
const char *const PlantedWord = "quorvantile";

// None of the filler words contains the planted word, so no earlier message can match.
const char *const Words[] = {"harvest", "ledger",  "meeting", "invoice", "orchard", "quarter", "budget",
                             "summary", "cellar",  "project", "account", "weather", "travel",  "report",
                             "garden",  "minutes", "market",  "supply",  "review",  "planning"};

// A newline follows every twelfth word: with 90 words that gives seven lines of 12 and a last line
// of 6 ending in a space, then the closing newline.
QByteArray paragraph(QRandomGenerator &random, int words)
{
    QByteArray text;
    for (int i = 0; i < words; ++i) {
        text += Words[random.bounded(int(std::size(Words)))];
        text += (i + 1) % 12 == 0 ? "\n" : " ";
    }
    return text + "\n";
}

// The body is eight 90-word paragraphs, each followed by a blank line; number % 3 picks plain
// UTF-8, multipart quoted-printable with an HTML part, or base64.
QByteArray message(QRandomGenerator &random, int number, bool planted)
{
    QByteArray body;
    for (int p = 0; p < 8; ++p)
        body += paragraph(random, 90) + "\n";
    if (planted)
        body += QByteArray("The ") + PlantedWord + " arrived last.\n";
    // number % 97 spreads the messages over 97 senders; this first line is the mbox separator of
    // the message.
    QByteArray m = "From sender" + QByteArray::number(number % 97) + "@example.org Mon Jan  1 00:00:00 2024\n";
    m += "From: Sender " + QByteArray::number(number % 97) + " <sender@example.org>\n";
    m += "To: Team <team@example.org>\n";
    m += "Subject: Message " + QByteArray::number(number) + " about the " + Words[number % std::size(Words)] + "\n";
    m += "Date: Mon, 1 Jan 2024 00:00:00 +0000\nMIME-Version: 1.0\n";
    switch (number % 3) {
    case 0: m += "Content-Type: text/plain; charset=utf-8\n\n" + body; break;
    case 1:
        m += "Content-Type: multipart/alternative; boundary=\"b" + QByteArray::number(number) + "\"\n\n";
        m += "--b" + QByteArray::number(number) + "\nContent-Type: text/plain; charset=iso-8859-1\n";
        // With the default 10,000 messages the planted one is number 10000, and 10000 % 3 = 1, so
        // it takes this multipart form; replace changes body itself, so the HTML part below takes
        // its first 400 bytes from the replaced text.
        m += "Content-Transfer-Encoding: quoted-printable\n\n" + body.replace("\n\n", "=\n\n") + "\n";
        m += "--b" + QByteArray::number(number) + "\nContent-Type: text/html; charset=utf-8\n\n<html><body><p>";
        m += body.left(400) + "</p></body></html>\n--b" + QByteArray::number(number) + "--\n";
        break;
    case 2:
        m += "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n";
        // Here the planted word exists only in encoded form, so finding it needs the body decoded.
        m += body.toBase64() + "\n";
        break;
    }
    // mbox quoting: a body line starting with "From " would begin a message.
    return m.replace("\nFrom ", "\n>From ") + "\n";
}

// The fixed seed gives the same mailbox on every machine; false comes only from a failed open.
bool writeMailbox(const QString &path, int messages)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator random(20241215);
    for (int i = 1; i <= messages; ++i)
        file.write(message(random, i, i == messages));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 3;
    int messages = 10000;
    QString path;
    const QStringList arguments = app.arguments().mid(1);
    // Any argument that is not one of the options is taken as the mailbox path; with several, the
    // last one wins.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("--messages") && i + 1 < arguments.size())
            messages = std::max(1, arguments[++i].toInt());
        else
            path = arguments[i];
    }
    // The temporary folder lives until main returns, so a generated mailbox stays for every run.
    QTemporaryDir folder;
    if (path.isEmpty())
        path = folder.filePath(QStringLiteral("inbox.mbox"));
    // An existing file is used as it is, whatever --messages says.
    if (!QFileInfo::exists(path) && !writeMailbox(path, messages)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("mailbox %s: %.1f MB; reader %s, %d runs\n", qPrintable(path), double(QFileInfo(path).size()) / 1e6,
                qPrintable(ReaderProgram), runs);
    std::printf("load average (1 minute) at the start: %.2f\n", bench::loadAverage());

    std::vector<double> seconds, processor;
    for (int run = 0; run < runs; ++run) {
        const double before = childrenSeconds();
        // A fresh search per run, owned through a pointer so that it can be destroyed at the point
        // where its reader has to be collected.
        auto pool = std::make_unique<ContentSearch>();
        ContentSearch &search = *pool;
        search.setReaderProgram(ReaderProgram);
        // The time limit is the same figure the wait below allows.
        search.setReaderCount(1);
        search.setTimeLimit(600000);
        QString outcome = QStringLiteral("no answer");
        // Count-only answers are skipped; the outcome keeps the last other answer.
        QObject::connect(&search, &ContentSearch::answered, [&outcome](const QList<ContentAnswer> &batch) {
            for (const ContentAnswer &a : batch) {
                if (!a.countOnly)
                    outcome = a.outcome == ContentOutcome::Hit ? QStringLiteral("hit, ") + a.placeName : a.text;
            }
        });
        QSignalSpy finished(&search, &ContentSearch::finished);
        QElapsedTimer timer;
        timer.start();
        // The timer starts before start, so the reader's start-up is in the measured time; the
        // file is handed over and adding is finished after it.
        search.start(parseContentQuery(PlantedWord));
        search.add({{0, QFile::encodeName(path)}});
        search.finishAdding();
        if (!finished.wait(600000)) {
            std::printf("no answer\n");
            return 1;
        }
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        // This must come before childrenSeconds: only a collected reader counts in
        // RUSAGE_CHILDREN.
        pool.reset(); // ends and collects the reader
        processor.push_back(childrenSeconds() - before);
        std::printf("run %d: %.3f s (reader started included), reader's processor %.3f s, %s\n", run + 1,
                    seconds.back(), processor.back(), qPrintable(outcome));
    }
    bench::printSpread(40, "from hand-over to answer", "s", bench::spreadOf(seconds));
    bench::printSpread(40, "reader's processor time", "s", bench::spreadOf(processor));
    std::printf("load average (1 minute) at the end: %.2f\n", bench::loadAverage());
    return 0;
}
