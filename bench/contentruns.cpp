/*
 * Starts the two searches the content benchmark compares. runOurs runs this program again with
 * --window-run and reads its figures from the output, recording in RunNotes what later runs and
 * the exit status need. runRecoll writes a throwaway Recoll configuration, indexes `root`, queries
 * the word and counts the listed documents.
 */
#include "contentruns.h"
#include "contentbenchwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace bench {

Figures runOurs(const char *kind, const QString &root, RunNotes &notes, qint64 stopAfterMs)
{
    // Once one run found no content search, every later call returns empty figures without
    // starting a process.
    if (notes.windowMissing)
        return {};
    const ProcessRun run = runProcess(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--window-run"), QString::fromLatin1(kind), root, QString::number(stopAfterMs)}, true, true);
    if (run.exitStatus == kNoContentSearch) {
        notes.windowMissing = true;
        std::printf("our window: no content search (see above), so its figures are left out\n");
        return {};
    }
    Figures figures = parseFigures(run.output);
    if (run.exitStatus != 0 || figures.isEmpty())
        std::fprintf(stderr, "our %s run failed (exit status %d)\n", kind, run.exitStatus);
    // A missing answer_ok counts as right: only a run that reports 0 is flagged.
    if (figures.value("answer_ok", 1) == 0) {
        notes.wrongAnswer = true;
        std::fprintf(stderr, "our %s run listed a WRONG ANSWER (details above)\n", kind);
    }
    return figures;
}

bool recollInstalled()
{
    return !findOnPath(QStringLiteral("recollindex")).isEmpty() && !findOnPath(QStringLiteral("recollq")).isEmpty();
}

RecollRun runRecoll(const QString &root, const QString &word, const std::function<QString(const QString &)> &formatOf)
{
    RecollRun r;
    const QString recollindex = findOnPath(QStringLiteral("recollindex"));
    const QString recollq = findOnPath(QStringLiteral("recollq"));
    if (recollindex.isEmpty() || recollq.isEmpty())
        return r;
    // The folder and the recoll.conf in it are removed when the function returns.
    QTemporaryDir config(QDir::tempPath() + QStringLiteral("/orvendale-recoll-XXXXXX"));
    QFile conf(config.filePath(QStringLiteral("recoll.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return r;
    // encodeName gives the path in the local 8-bit encoding that the file is written in.
    conf.write("topdirs = \"" + QFile::encodeName(root) + "\"\n"); // quoted: a path may hold blanks
    conf.close();
    r.index = runProcess(recollindex, {QStringLiteral("-c"), config.path()}, false, false);
    // -n 0: every document it finds, not the first 2,000.
    const ProcessRun query = runProcess(
        recollq,
        {QStringLiteral("-c"), config.path(), QStringLiteral("-b"), QStringLiteral("-n"), QStringLiteral("0"), word},
        true, false);
    // Set only once both tools exist and the configuration is written, so -1 still means Recoll
    // was not run.
    r.found = 0;
    const QString prefix = QStringLiteral("file://") + root + QLatin1Char('/');
    for (const QByteArray &line : query.output.split('\n')) {
        if (!line.startsWith("file://"))
            continue;
        ++r.found;
        r.foundByFormat[formatOf(QString::fromUtf8(line).mid(prefix.size()))]++;
    }
    return r;
}

} // namespace bench
