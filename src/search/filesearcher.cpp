#include "search/filesearcher.h"
#include "search/filetypeicons.h"
#include "search/rowtexts.h"
#include "search/searchstate.h"

#include <QFile>
#include <QMutex>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Rows travel to the user-interface thread in batches: never one event per file, and still
// often enough that the list visibly grows while the walk runs.
constexpr qsizetype kBatchRows = 8192;
constexpr qint64 kBatchMillis = 15;
constexpr qint64 kProgressMillis = 100;
constexpr int kMaxUnhandledBatches = 2;

QMutex observerMutex;
std::function<void(const QString &)> folderObserver;

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Folder followed by a name from the file system, in one allocation for the usual ASCII names.
QString joinedPath(const QString &Folder, const char *name, qsizetype length, bool slash)
{
    QString path;
    path.reserve(Folder.size() + length + (slash ? 1 : 0));
    path.append(Folder);
    bool ascii = true;
    for (qsizetype i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(name[i]) < 0x80;
    if (ascii)
        path.append(QLatin1StringView(name, length));
    else
        path.append(QString::fromUtf8(name, length));
    if (slash)
        path.append(QLatin1Char('/'));
    return path;
}

qint64 msecsOf(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

TFileSearcher::TFileSearcher(const QString &folder, const QString &extensions, const SearchOptions &options,
                             QObject *parent)
    : QThread(parent)
    , NeGetireyim(extensions)
    , m_root(folder)
    , m_options(options)
    , m_matcher(extensions)
{
}

void TFileSearcher::setFolderObserver(std::function<void(const QString &)> observer)
{
    QMutexLocker lock(&observerMutex);
    folderObserver = std::move(observer);
}

void TFileSearcher::run()
{
    // Queued after every receiver connected before the start, so it runs once they took the batch.
    connect(this, &TFileSearcher::rowsFound, this, [this] { --m_unhandledBatches; }, Qt::QueuedConnection);
    Walking = true;
    m_sinceFlush.start();
    m_builder = std::make_unique<OrderedRowBuilder>(
        [this](int fd, const QString &folder, const char *name, unsigned char type) { return buildRow(fd, folder, name, type); });
    const QString root = withTrailingSlash(m_root);
    const int fd = m_root.isEmpty() ? -1 : ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        WalkFolder(fd, root);
    flushRows(true);
    m_builder.reset();
    Walking = false;
    emit walkFinished();
}

// Lists one folder depth-first, in the order the file system gives its entries. Takes over folderFd.
void TFileSearcher::WalkFolder(int folderFd, const QString &Folder)
{
    DIR *listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return;
    }
    {
        QMutexLocker lock(&observerMutex);
        if (folderObserver)
            folderObserver(Folder);
    }
    m_currentFolder = Folder;
    struct stat self {};
    ::fstat(folderFd, &self);
    m_pathStack.emplace_back(self.st_dev, self.st_ino);

    while (const dirent *entry = ::readdir(listing)) {
        // The entry in hand is not handled once a stop is requested; every level checks.
        if (StopRequested.load(std::memory_order_relaxed)) {
            noticeStop();
            break;
        }
        const char *name = entry->d_name;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // A link to a folder counts as a folder; the listing does not say where a link points.
            struct stat target {};
            isFolder = ::fstatat(folderFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        if (isFolder) {
            if (isDotOrDotDot(name) || !m_options.includeSubfolders)
                continue;
            m_builder->endFolder();
            if (enterSubfolder(folderFd, name, Folder))
                m_currentFolder = Folder;
            continue;
        }
        if (m_matcher.matches(std::string_view(name)))
            m_builder->add(folderFd, Folder, name, entry->d_type);
        if (++m_sinceClockCheck >= 64) {
            m_sinceClockCheck = 0;
            flushRows(false);
        }
    }
    m_builder->endFolder();
    m_pathStack.pop_back();
    ::closedir(listing);
}

// Walks a subfolder unless it cannot be opened (skipped silently) or it is already on the current
// path, which a link back to an enclosing folder would make an endless loop.
bool TFileSearcher::enterSubfolder(int parentFd, const char *name, const QString &Folder)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    for (const auto &[dev, ino] : m_pathStack) {
        if (dev == st.st_dev && ino == st.st_ino) {
            ::close(fd);
            return false;
        }
    }
    WalkFolder(fd, joinedPath(Folder, name, qsizetype(std::strlen(name)), true));
    return true;
}

// Runs on the walk's thread and on the row builder's helper: reads only the search's options.
ResultRow TFileSearcher::buildRow(int folderFd, const QString &Folder, const char *name, unsigned char type) const
{
    ResultRow row;
    row.path = joinedPath(Folder, name, qsizetype(std::strlen(name)), false);

    // The size is that of the entry itself; the date follows a link to its target. For anything but
    // a link both come from one query.
    struct stat own {};
    const bool mayBeLink = type == DT_LNK || type == DT_UNKNOWN;
    const bool ownRead = ::fstatat(folderFd, name, &own, AT_SYMLINK_NOFOLLOW) == 0;
    row.sizeShown = m_options.calculateSize;
    row.size = ownRead ? qint64(own.st_size) : -1;
    if (ownRead && !(mayBeLink && S_ISLNK(own.st_mode))) {
        row.hasDate = true;
        row.mtime = msecsOf(own.st_mtim);
    } else {
        struct stat target {};
        if (::fstatat(folderFd, name, &target, 0) == 0) {
            row.hasDate = true;
            row.mtime = msecsOf(target.st_mtim);
        }
    }

    row.hidePath = m_options.hidePath;
    row.hideExtension = m_options.hideExtension;
    if (row.hidePath || row.hideExtension)
        row.caption = rowCaption(Folder, row.path.mid(Folder.size()), row.hidePath, row.hideExtension);
    else
        row.caption = row.path; // shared, not copied
    row.icon = m_options.showIcons ? filetypeicons::indexForName(row.path.mid(Folder.size())) : filetypeicons::BlankIcon;
    return row;
}

void TFileSearcher::noticeStop()
{
    const qint64 ns = SearchStopwatch.nsecsElapsed();
    Elapsed = ns / 100;
    ElapsedStr = elapsedSecondsText(ns);
    flushRows(true);
    emit stopNoticed(ElapsedStr);
}

void TFileSearcher::flushRows(bool force)
{
    const qsizetype before = m_pending.size();
    m_builder->takeFinished(m_pending, force);
    m_found += m_pending.size() - before;
    const qint64 since = m_sinceFlush.elapsed();
    const qsizetype batchRows = std::min(kBatchRows, m_options.maxBatchRows);
    bool due = force || m_pending.size() >= batchRows || (!m_pending.isEmpty() && since >= kBatchMillis)
               || since >= kProgressMillis;
    if (!due)
        return;
    if (!force && m_unhandledBatches.load() >= kMaxUnhandledBatches) {
        if (m_pending.size() < std::max(m_options.maxBatchRows, batchRows))
            return;
        // Far behind: wait for the user-interface thread rather than pile up memory.
        while (m_unhandledBatches.load() >= kMaxUnhandledBatches && !StopRequested.load())
            QThread::usleep(500);
    }
    if (!m_pending.isEmpty() || !force) {
        ++m_unhandledBatches;
        emit rowsFound(m_pending, m_currentFolder, m_found);
    }
    m_pending = QList<ResultRow>();
    m_sinceFlush.restart();
}
