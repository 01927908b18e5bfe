#include "search/folderwalk.h"
#include "search/filetypeindex.h"
#include "search/filestatus.h"
#include "search/folderlisting.h"
#include "search/rowtexts.h"

#include "common/logging.h"
#include "platform/fileops.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Rows travel to the user-interface thread in batches: never one event per file, and still
// often enough that the list visibly grows while the walk runs.
constexpr qsizetype kBatchRows = 8192;
constexpr qint64 kBatchMillis = 15;
constexpr qint64 kProgressMillis = 100;
// How often the walk looks whether processors sit idle, and how many must, in two looks running, for
// helpers to join: a whole processor, as a walk that truly waits for the disk leaves most of them
// idle, while one whose cold reads are processor work (a virtual disk) leaves a fraction at most.
constexpr qint64 kIdleLookMillis = 100;
constexpr double kIdleProcessorsForHelpers = 1.0;

// Tells, at debug level, which folder the walk passes over and why; the path is made only when
// the line is wanted.
void logPassedOver(const QString &folder, const char *name, const char *why, int error = 0)
{
    qCDebug(lcSearch).noquote().nospace()
        << "walk passes over " << folder << decodedName(name, qsizetype(std::strlen(name))) << ": " << why
        << (error ? QStringLiteral(" (") + platform::systemErrorText(error) + QLatin1Char(')') : QString());
}

// Why a folder that cannot be opened is passed over: gone since it was listed, replaced by a link
// meanwhile, or not readable.
const char *openFailureReason(int error)
{
    switch (error) {
    case ENOENT: return "vanished";
    case ELOOP:
    case ENOTDIR: return "link or no longer a folder";
    default: return "unreadable";
    }
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QByteArray withTrailingSlash(const QByteArray &folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}

// A subfolder's path: the folder's text and bytes followed by the name and "/".
WalkFolderPath subfolderPath(const WalkFolderPath &Folder, const char *name)
{
    const qsizetype length = qsizetype(std::strlen(name));
    QString text;
    text.reserve(Folder->text.size() + length + 1);
    text.append(Folder->text).append(decodedName(name, length)).append(QLatin1Char('/'));
    QByteArray bytes;
    bytes.reserve(Folder->bytes.size() + length + 1);
    bytes.append(Folder->bytes).append(name, length).append('/');
    return makeRowFolder(std::move(text), std::move(bytes));
}

qint64 msecsOf(const struct statx_timestamp &t)
{
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// What a row needs of a file: the type (to tell a link), the size and the last-write time.
constexpr unsigned kRowFields = STATX_TYPE | STATX_SIZE | STATX_MTIME;

// File systems the kernel makes up on the fly (processes, devices, kernel state): below the chosen
// folder they hold no documents, and some of them hold endless or self-referring trees.
bool isVirtualFileSystemType(decltype(std::declval<struct statfs>().f_type) type)
{
    switch (static_cast<unsigned long>(type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
    case 0x19800202: // mqueue
    case HUGETLBFS_MAGIC: return true;
    }
    return false;
}

// Reads the rest of a folder's entries (without "." and "..") from where its listing stands.
void readRestOf(FolderListing &listing, std::string &names, std::vector<std::pair<std::size_t, unsigned char>> &entries)
{
    const char *name = nullptr;
    unsigned char type = DT_UNKNOWN;
    while (listing.next(name, type)) {
        entries.emplace_back(names.size(), type);
        names.append(name).push_back('\0');
    }
}

// What a row takes from the search's options. The row builder keeps its own copy: a helper left
// waiting in a query by a stopped search may build its row after the searcher is gone.
struct RowOptions {
    bool calculateSize = true;
    bool hidePath = false;
    bool hideExtension = false;
    bool showIcons = false;
};

// Runs on the walk's thread and on the row builder's helpers.
ResultRow buildRow(const RowOptions &options, int folderFd, const WalkFolderPath &Folder, const char *name,
                   unsigned char type)
{
    ResultRow row;
    row.setName(Folder, name, qsizetype(std::strlen(name)));

    // The size is that of the entry itself; the date follows a link to its target. For anything but
    // a link both come from one query, which asks for the type, size and date only.
    struct statx own { };
    const bool mayBeLink = type == DT_LNK || type == DT_UNKNOWN;
    const bool ownRead = fileStatus(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kRowFields, &own) == 0;
    row.sizeShown = options.calculateSize;
    row.size = ownRead && (own.stx_mask & STATX_SIZE) ? qint64(own.stx_size) : -1;
    if (ownRead && !(mayBeLink && S_ISLNK(own.stx_mode))) {
        row.hasDate = (own.stx_mask & STATX_MTIME) != 0;
        row.mtime = msecsOf(own.stx_mtime);
    } else {
        struct statx target { };
        if (fileStatus(folderFd, name, AT_NO_AUTOMOUNT, kRowFields, &target) == 0 && (target.stx_mask & STATX_MTIME)) {
            row.hasDate = true;
            row.mtime = msecsOf(target.stx_mtime);
        }
    }

    row.hidePath = options.hidePath;
    row.hideExtension = options.hideExtension;
    row.icon = options.showIcons ? filetypeicons::indexForName(row.nameText()) : filetypeicons::BlankIcon;
    return row;
}

OrderedRowBuilder::BuildRow rowBuilderFor(const SearchOptions &options)
{
    const RowOptions rowOptions{options.calculateSize, options.hidePath, options.hideExtension, options.showIcons};
    return [rowOptions](int fd, const WalkFolderPath &folder, const char *name, unsigned char type) {
        return buildRow(rowOptions, fd, folder, name, type);
    };
}

} // namespace

FolderWalk::FolderWalk(const std::shared_ptr<SearchRun> &run, const QString &root, const SearchOptions &options,
                       const FolderObserver &folderObserver, const ExtensionMatcher &matcher, Hooks hooks)
    : m_run(run)
    , m_root(root)
    , m_options(options)
    , m_folderObserver(folderObserver)
    , m_matcher(matcher)
    , m_hooks(std::move(hooks))
    , m_builder(rowBuilderFor(options), OrderedRowBuilder::kDefaultHelpers, [run] { return run->stopRequested(); })
{
}

void FolderWalk::walk()
{
    m_sinceFlush.start();
    m_sinceIdleLook.start();
    m_idleProcessors.sinceLastLook(); // starts the count on this thread
    noteDeviceFileSystem();
    // The chosen folder itself may be a link; it is always searched, whatever its file system.
    const QByteArray rootBytes = QFile::encodeName(m_root);
    const int fd = m_root.isEmpty() ? -1 : platform::openFolder(rootBytes);
    if (fd < 0 && !m_root.isEmpty()) {
        const int error = errno;
        logPassedOver(m_root, "", openFailureReason(error), error);
    }
    struct stat st { };
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        m_levels.push_back({fd, st.st_dev, st.st_ino, QByteArray()});
        WalkFolder(makeRowFolder(withTrailingSlash(m_root), withTrailingSlash(rootBytes)));
        if (m_levels.back().fd >= 0)
            ::close(m_levels.back().fd);
        m_levels.clear();
    } else if (fd >= 0) {
        ::close(fd);
    }
    flushRows(true);
    // A stop that came after the last entry may still have cut the wait for the last rows short.
    if (m_builder.abandoned() && !m_stopNoticed)
        noticeStop();
}

// The device file system has the same type number as a memory file system, so it is known by the
// device of /dev instead.
void FolderWalk::noteDeviceFileSystem()
{
    struct statfs fs { };
    struct stat st { };
    if (::statfs("/dev", &fs) == 0 && static_cast<unsigned long>(fs.f_type) == TMPFS_MAGIC
        && ::stat("/dev", &st) == 0) {
        m_devFolderDevice = st.st_dev;
        m_haveDevFolderDevice = true;
    }
}

// Lists the folder on top of m_levels depth-first, in the order the file system gives its entries.
// Near the top a folder is read as the walk goes (and its handle closed here); deeper down, or while
// the disk is the limit, it is read whole first and the caller closes its handle.
void FolderWalk::WalkFolder(const WalkFolderPath &Folder, const std::shared_ptr<ListedFolder> &listed)
{
    if (m_folderObserver)
        m_folderObserver(Folder->text);
    m_currentFolder = Folder->text;
    const std::size_t index = m_levels.size() - 1; // m_levels grows below: no references into it
    if (!listed && index < kStreamedLevels && !m_builder.diskBound()) {
        // A folder this near the top keeps its handle while the walk is below it, so it is read as
        // the walk goes, with a buffer of its own depth.
        while (m_listings.size() <= index)
            m_listings.push_back(std::make_unique<FolderListing>(kStreamedBufferBytes));
        FolderListing &listing = *m_listings[index];
        const int fd = m_levels[index].fd;
        listing.start(fd);
        const char *name = nullptr;
        unsigned char type = DT_UNKNOWN;
        bool waitingNow = false;
        while (!waitingNow && listing.next(name, type)) {
            if (!handleEntry(fd, name, type, Folder))
                break;
            waitingNow = m_builder.diskBound();
        }
        if (waitingNow) {
            // The walk has begun to wait: the rest is read whole, so that its subfolders are read
            // ahead (the handle stays this level's, closed here).
            std::string names;
            std::vector<std::pair<std::size_t, unsigned char>> entries;
            readRestOf(listing, names, entries);
            walkEntries(index, Folder, names, entries);
        }
        m_builder.endFolder();
        ::close(fd);
        m_levels[index].fd = -1;
        return;
    }
    std::string names;
    std::vector<std::pair<std::size_t, unsigned char>> entries;
    if (listed) {
        names = std::move(listed->names);
        entries = std::move(listed->entries);
    } else {
        if (!m_wholeListing)
            m_wholeListing = std::make_unique<FolderListing>(kWholeBufferBytes);
        m_wholeListing->start(m_levels[index].fd);
        readRestOf(*m_wholeListing, names, entries);
    }
    walkEntries(index, Folder, names, entries);
    m_builder.endFolder();
}

// The entries of the folder at m_levels[index], read whole: while the disk is the limit its
// subfolders are read ahead first.
void FolderWalk::walkEntries(std::size_t index, const WalkFolderPath &Folder, const std::string &names,
                             const std::vector<std::pair<std::size_t, unsigned char>> &entries)
{
    if (m_builder.diskBound() && m_options.includeSubfolders)
        readSubfoldersAhead(m_levels[index].fd, Folder, names, entries);
    for (const auto &[offset, type] : entries) {
        const int fd = m_levels[index].fd; // reopened after a subfolder when it had to be closed
        if (fd < 0 || !handleEntry(fd, names.data() + offset, type, Folder))
            break;
    }
}

// While the disk is the limit, every folder is read whole first, and its subfolders are handed to
// the row builder's helpers to be opened and read ahead of the walk.
void FolderWalk::readSubfoldersAhead(int folderFd, const WalkFolderPath &Folder, const std::string &names,
                                     const std::vector<std::pair<std::size_t, unsigned char>> &entries)
{
    std::vector<const char *> subfolders;
    for (const auto &[offset, type] : entries) {
        if (type != DT_DIR)
            continue;
        const char *name = names.data() + offset;
        // A folder the walk will not enter is not read ahead either (the walk logs why).
        if (m_options.leaveOut.reasonFor(Folder->bytes, QByteArrayView(name)) != LeaveOutRule::Reason::None)
            continue;
        subfolders.push_back(name);
    }
    m_builder.readAhead(folderFd, Folder->bytes, subfolders);
}

// One entry of the folder open as folderFd. False once the walk is to stop.
bool FolderWalk::handleEntry(int folderFd, const char *name, unsigned char type, const WalkFolderPath &Folder)
{
    // The entry in hand is not handled once a stop is requested; every level checks.
    if (m_run->stopRequested()) {
        noticeStop();
        return false;
    }
    if (isDotOrDotDot(name))
        return true;
    if (type == DT_UNKNOWN) {
        struct stat own { };
        if (::fstatat(folderFd, name, &own, AT_SYMLINK_NOFOLLOW) == 0)
            type = IFTODT(own.st_mode);
    }
    if (type == DT_LNK && isLinkToFolder(folderFd, name, type, Folder))
        return true;
    if (type == DT_DIR) {
        if (!m_options.includeSubfolders)
            return true;
        m_builder.endFolder();
        enterSubfolder(name, Folder);
        m_currentFolder = Folder->text;
        return true;
    }
    if (m_matcher.matches(std::string_view(name)))
        m_builder.add(folderFd, Folder, name, type);
    if (++m_sinceClockCheck >= 64) {
        m_sinceClockCheck = 0;
        flushRows(false);
    }
    return true;
}

// A link to a folder is neither entered nor listed: every file is listed once, under its own folder,
// and link loops cannot arise. A link to a file is listed as a file.
bool FolderWalk::isLinkToFolder(int folderFd, const char *name, unsigned char type, const WalkFolderPath &Folder) const
{
    struct stat target { };
    if (type != DT_LNK || ::fstatat(folderFd, name, &target, 0) != 0 || !S_ISDIR(target.st_mode))
        return false;
    logPassedOver(Folder->text, name, "link to a folder");
    return true;
}

// Walks a subfolder of the folder on top of m_levels, unless the user leaves it out, it cannot be
// opened (skipped), it is already on the current path (a bind mount can bring a folder back), or it
// holds a virtual file system.
void FolderWalk::enterSubfolder(const char *name, const WalkFolderPath &Folder)
{
    if (leftOut(name, Folder))
        return;
    const std::size_t parent = m_levels.size() - 1;
    makeRoomForHandle();
    bool listedWaited = false;
    const std::shared_ptr<ListedFolder> listed = m_builder.takeListedFolder(QByteArray(Folder->bytes).append(name),
                                                                            listedWaited);
    if (!listed && m_run->stopRequested())
        return; // the next entry notices the stop; a share that stopped answering is not asked again
    struct stat st { };
    const char *passOver = nullptr;
    int statError = 0;
    const int fd = listed ? openListed(*listed, name, Folder, st, statError)
                          : openSubfolder(name, Folder, st, statError);
    if (fd < 0)
        return;
    if (listedWaited)
        m_builder.noteWalkWaited(true);
    if (statError)
        passOver = "unreadable";
    for (std::size_t i = 0; !passOver && i < m_levels.size(); ++i) {
        if (m_levels[i].dev == st.st_dev && m_levels[i].ino == st.st_ino)
            passOver = "already on the walk's path (mounted again below itself)";
    }
    if (!passOver && st.st_dev != m_levels[parent].dev && isVirtualFileSystem(fd, st))
        passOver = "virtual file system";
    if (passOver) {
        logPassedOver(Folder->text, name, passOver, statError);
        ::close(fd);
        return;
    }
    m_levels.push_back({fd, st.st_dev, st.st_ino, QByteArray(name)});
    WalkFolder(subfolderPath(Folder, name), listed);
    if (m_levels[parent].fd < 0) {
        reopenLevel(parent);
        if (m_levels[parent].fd < 0)
            logPassedOver(Folder->text, "", "vanished or moved while the walk was below it; the rest is passed over");
    }
    if (m_levels.back().fd >= 0)
        ::close(m_levels.back().fd);
    m_levels.pop_back();
    m_closedBelow = std::max(kStreamedLevels, std::min(m_closedBelow, m_levels.size()));
}
// Opens a subfolder of the folder on top of m_levels and reads its status; -1 (logged) when it cannot
// be opened. One folder in four tells whether opening it waited for the disk (nothing cached).
int FolderWalk::openSubfolder(const char *name, const WalkFolderPath &Folder, struct stat &st, int &statError)
{
    const bool sample = ++m_sinceWaitSample >= 4;
    const long switchesBefore = sample ? OrderedRowBuilder::voluntarySwitches() : 0;
    const int fd = ::openat(m_levels.back().fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        logPassedOver(Folder->text, name, openFailureReason(error), error);
        return -1;
    }
    statError = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (sample) {
        m_sinceWaitSample = 0;
        m_builder.noteWalkWaited(OrderedRowBuilder::voluntarySwitches() - switchesBefore >= 1);
    }
    return fd;
}

// The same for a subfolder a helper opened and read ahead.
int FolderWalk::openListed(ListedFolder &listed, const char *name, const WalkFolderPath &Folder, struct stat &st,
                           int &statError)
{
    const int fd = listed.takeHandle();
    if (fd < 0) {
        logPassedOver(Folder->text, name, openFailureReason(listed.openError), listed.openError);
        return -1;
    }
    st = listed.st;
    statError = listed.statError;
    return fd;
}

// Whether the user's list leaves the subfolder out: by its name, or by its path, compared as bytes.
// Checked before the folder is opened, so a left-out folder costs no open.
bool FolderWalk::leftOut(const char *name, const WalkFolderPath &Folder) const
{
    if (m_options.leaveOut.isEmpty())
        return false;
    const LeaveOutRule::Reason reason = m_options.leaveOut.reasonFor(Folder->bytes, QByteArrayView(name));
    if (reason == LeaveOutRule::Reason::None)
        return false;
    logPassedOver(Folder->text, name,
                  reason == LeaveOutRule::Reason::Name ? "left out, its name is on the list"
                                                       : "left out, its path is on the list");
    return true;
}

// Deeper folders keep at most kDeepHandles handles open: the one nearest the top goes first. The open
// deep folders are always the run from m_closedBelow to the current one.
void FolderWalk::makeRoomForHandle()
{
    const std::size_t top = m_levels.size();
    if (top < m_closedBelow + kDeepHandles)
        return;
    ::close(m_levels[m_closedBelow].fd);
    m_levels[m_closedBelow].fd = -1;
    ++m_closedBelow;
}

// Opens a closed folder again on the way back up: through ".." of the open folder below it, and
// checked to be the same folder; should it have moved meanwhile, by its names from the nearest
// folder above that is open. When neither works, the rest of that folder is skipped.
void FolderWalk::reopenLevel(std::size_t index)
{
    Level &level = m_levels[index];
    const auto sameFolder = [&level](int fd) {
        struct stat st { };
        return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == level.dev && st.st_ino == level.ino;
    };
    int fd = ::openat(m_levels[index + 1].fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!sameFolder(fd)) {
        if (fd >= 0)
            ::close(fd);
        std::size_t open = index;
        while (open > 0 && m_levels[open].fd < 0)
            --open;
        fd = ::dup(m_levels[open].fd);
        for (std::size_t i = open + 1; i <= index && fd >= 0; ++i) {
            const int next = ::openat(fd, m_levels[i].name.constData(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        if (!sameFolder(fd)) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }
    level.fd = fd;
    if (fd >= 0)
        m_closedBelow = index;
}

bool FolderWalk::isVirtualFileSystem(int fd, const struct stat &st) const
{
    if (m_haveDevFolderDevice && st.st_dev == m_devFolderDevice)
        return true;
    struct statfs fs { };
    return ::fstatfs(fd, &fs) == 0 && isVirtualFileSystemType(fs.f_type);
}

// The rows ready in walk order go out; those still in a query are given up, so that a stop never
// waits for a slow share.
void FolderWalk::noticeStop()
{
    const qint64 ns = m_run->stopwatch.nsecsElapsed();
    m_stopNoticed = true;
    m_builder.abandon();
    flushRows(true);
    m_hooks.stopNoticed(elapsedSecondsText(ns));
}

// More helpers join a waiting walk only while processors sit idle.
void FolderWalk::lookAtIdleProcessors()
{
    if (m_sinceIdleLook.elapsed() < kIdleLookMillis)
        return;
    m_sinceIdleLook.restart();
    const std::optional<double> idle = m_idleProcessors.sinceLastLook();
    const bool idleNow = !idle || *idle >= kIdleProcessorsForHelpers; // unknown: as before there was a look
    m_builder.noteProcessorsBusy(!(idleNow && m_idleAtLastLook));
    m_idleAtLastLook = idleNow;
}

void FolderWalk::flushRows(bool force)
{
    lookAtIdleProcessors();
    const qsizetype before = m_pending.size();
    m_builder.takeFinished(m_pending, force);
    m_found += m_pending.size() - before;
    const qint64 since = m_sinceFlush.elapsed();
    const qsizetype batchRows = std::min(kBatchRows, m_options.maxBatchRows);
    bool due = force || m_pending.size() >= batchRows || (!m_pending.isEmpty() && since >= kBatchMillis)
               || since >= kProgressMillis;
    if (!due)
        return;
    if (m_pending.isEmpty() && force)
        return;
    if (force) {
        m_run->reserveSlot();
    } else if (!m_run->tryReserveSlot()) {
        // The window is behind: gather a larger batch, and only when it is full wait for a slot.
        if (m_pending.size() < std::max(m_options.maxBatchRows, batchRows))
            return;
        m_run->reserveSlot();
    }
    m_run->put(RowBatch{std::exchange(m_pending, QList<ResultRow>()), m_currentFolder, m_found});
    // The next batch gets its room at once instead of growing (and copying) chunk by chunk.
    m_pending.reserve(batchRows);
    m_hooks.batchReady();
    m_sinceFlush.restart();
}
