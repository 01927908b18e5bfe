#pragma once
// Small helpers for the search tests: files in a temporary folder and a walk run to its end.
#include "search/filesearcher.h"
#include "search/resultmodel.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace searchtest {

// Creates a file (and its folders) with `size` bytes.
inline void makeFile(const QString &path, int size = 0)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(size, 'x'));
}

// Runs one walk of `folder` into `model` on the worker thread and waits for its end.
inline void runWalk(ResultModel &model, const QString &folder, const QString &extensions,
                    const SearchOptions &options = SearchOptions())
{
    const auto run = std::make_shared<SearchRun>();
    auto *searcher = new TFileSearcher(run, folder, extensions, options);
    QEventLoop loop;
    QObject::connect(searcher, &TFileSearcher::batchReady, &model, [&model, run] {
        for (RowBatch &batch : run->takeBatches())
            model.appendRows(std::move(batch.rows));
    });
    QObject::connect(searcher, &TFileSearcher::walkFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit); // never hang the test run
    searcher->start();
    loop.exec();
    run->requestStop(); // lets a walk that outlived the time limit end
    searcher->wait();
    delete searcher;
    for (RowBatch &batch : run->takeBatches())
        model.appendRows(std::move(batch.rows));
}

// Deletes a searcher whose walk is over. One still running (a failed test, a walk waiting in a
// request that does not return) is left to delete itself once it ends, as the window leaves a walk
// behind: a test never waits for it, nor destroys a thread that runs.
struct LeaveRunningSearcher {
    void operator()(TFileSearcher *searcher) const
    {
        if (searcher->isFinished() || !searcher->isRunning()) {
            delete searcher;
            return;
        }
        QObject::connect(
            searcher, &TFileSearcher::walkFinished, searcher,
            [searcher] {
                searcher->wait();
                searcher->deleteLater();
            },
            Qt::QueuedConnection);
    }
};

// The captions of all rows, in list order.
inline QStringList captionsOf(const ResultModel &model)
{
    QStringList list;
    for (int i = 0; i < model.rowCount(); ++i)
        list << model.caption(i);
    return list;
}

// As root, permissions alone do not make a folder unreadable: this drops the override rights of
// the calling thread (inherited by threads it starts) for its lifetime.
class WithoutAccessOverride {
public:
    WithoutAccessOverride()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutAccessOverride()
    {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

// A row for the ordering tests: the caption, and the size and date the sort compares.
inline ResultRow textRow(const QString &caption, qint64 size = 0, qint64 mtime = 0, bool sizeShown = true,
                         bool hasDate = true)
{
    ResultRow row;
    // A caption without "/" is the name of a file in /x shown without its folder.
    row.hidePath = !caption.contains(QLatin1Char('/'));
    row.setPath(row.hidePath ? QStringLiteral("/x/") + caption : caption);
    row.size = size;
    row.mtime = mtime;
    row.sizeShown = sizeShown;
    row.hasDate = hasDate;
    return row;
}

} // namespace searchtest
