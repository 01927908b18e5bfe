// The text cache without a window: what is stored comes back unchanged and in order, a changed
// or unreadable file is not answered from it, the size limit drops the least recently used, the
// switch and "forget" work, and the file is private.
#include "testenv.h"

#include "content/textcache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

CachedDocument sampleDocument()
{
    CachedDocument document;
    document.places.push_back({int(PlaceKind::Sheet), 1, "Summary", "Straße\nΣΊΣΥΦΟΣ"});
    document.places.push_back({int(PlaceKind::Sheet), 2, "Budget", "Budget\nmarzipanvault repairs\n1250.5"});
    return document;
}

bool sameDocument(const CachedDocument &a, const CachedDocument &b)
{
    if (a.notReadable != b.notReadable || a.places.size() != b.places.size())
        return false;
    for (size_t i = 0; i < a.places.size(); ++i) {
        const CachedPlace &x = a.places[i];
        const CachedPlace &y = b.places[i];
        if (x.kind != y.kind || x.number != y.number || x.name != y.name || x.text != y.text)
            return false;
    }
    return true;
}

// A document of about `bytes` of words that differ from document to document.
CachedDocument documentOfSize(int seed, int bytes)
{
    std::string text;
    uint32_t state = uint32_t(seed) * 2654435761u + 1;
    while (int(text.size()) < bytes) {
        state = state * 1103515245 + 12345;
        text += "w" + std::to_string(state % 100000) + (state % 7 == 0 ? "\n" : " ");
    }
    CachedDocument document;
    document.places.push_back({-1, 0, {}, text});
    return document;
}

QByteArray makeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    return QFile::encodeName(path);
}

class Recorder : public TextSink {
public:
    void beginPlace(PlaceKind kind, int number, std::string_view name) override
    {
        lines
            << QStringLiteral("[%1 %2 %3]").arg(int(kind)).arg(number).arg(QString::fromUtf8(name.data(), name.size()));
    }
    void text(std::string_view utf8) override { open += QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
    void endParagraph() override
    {
        lines << open;
        open.clear();
    }
    bool done() const override { return lines.contains(stopAt); }
    QStringList lines;
    QString open;
    QString stopAt = QStringLiteral("\x01");
};

// A cached file made unreadable is not answered, and its entry is dropped. Returns what went
// wrong, or nothing. Runs as whoever calls it: the test runs it as an ordinary user.
QString unreadableFileIsNotAnswered(const QString &root)
{
    const QString folder = root + QStringLiteral("/unreadable");
    QDir().mkpath(folder);
    TextCache cache(folder + QStringLiteral("/cache"));
    const QByteArray path = makeFile(folder + QStringLiteral("/secret.doc"), "text");
    const auto identity = cache.identify(path);
    if (!identity)
        return QStringLiteral("a readable file has no identity");
    cache.store(*identity, sampleDocument());
    if (!cache.lookup(*identity))
        return QStringLiteral("not stored");
    ::chmod(path.constData(), 0);
    if (cache.identify(path))
        return QStringLiteral("an unreadable file has an identity");
    if (cache.lookup(*identity))
        return QStringLiteral("the unreadable file's text is still kept");
    return {};
}

} // namespace

class TestTextCache : public QObject {
    Q_OBJECT
private slots:
    void init();
    void storedTextComesBack();
    void replayStopsWhenTheSinkIsSatisfied();
    void recorderKeepsWhatAReaderGives();
    void notReadableIsRemembered();
    void changedFileIsReadAgain_data();
    void changedFileIsReadAgain();
    void limitDropsLeastRecentlyUsed();
    void documentLargerThanTheLimitIsNotKept();
    void switchedOffKeepsNothing();
    void forgetEmptiesTheCache();
    void cacheFileIsPrivate();
    void damagedCacheFileIsReplaced();
    void unreadableFileIsNotAnswered();
    void onlyRegularFilesHaveAnIdentity();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTextCache::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTextCache::storedTextComesBack()
{
    TextCache cache(m_dir->filePath(QStringLiteral("cache")));
    const QByteArray name = QFile::encodeName(m_dir->path()) + "/\xff\xfe.xls"; // not valid UTF-8
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "x", 1), 1);
    const auto identity = TextCache::identify(fd);
    ::close(fd);
    QVERIFY(identity);
    QCOMPARE(cache.identify(name), identity);
    QVERIFY(!cache.lookup(*identity));
    cache.store(*identity, sampleDocument());
    const auto found = cache.lookup(*identity);
    QVERIFY(found);
    QVERIFY(sameDocument(*found, sampleDocument()));
    ::unlink(name.constData()); // QTemporaryDir cannot remove a name that is not UTF-8

    // Another instance (a second window) sees the same entry.
    TextCache other(m_dir->filePath(QStringLiteral("cache")));
    QVERIFY(other.lookup(*identity));
}

void TestTextCache::replayStopsWhenTheSinkIsSatisfied()
{
    Recorder all;
    replayCachedDocument(sampleDocument(), all);
    QCOMPARE(all.lines, (QStringList{"[1 1 Summary]", "Straße", "ΣΊΣΥΦΟΣ", "[1 2 Budget]", "Budget",
                                     "marzipanvault repairs", "1250.5"}));
    Recorder early;
    early.stopAt = QStringLiteral("ΣΊΣΥΦΟΣ");
    replayCachedDocument(sampleDocument(), early);
    QCOMPARE(early.lines.last(), QStringLiteral("ΣΊΣΥΦΟΣ"));
    QCOMPARE(early.lines.size(), 3);
}

void TestTextCache::recorderKeepsWhatAReaderGives()
{
    TextRecorder recorder;
    recorder.text("before any place");
    recorder.endParagraph();
    recorder.beginPlace(PlaceKind::Page, 2, {});
    recorder.text("split wo");
    recorder.text("rd\nwith a line feed");
    recorder.endParagraph();
    recorder.endParagraph();
    recorder.text("next");
    Recorder replayed;
    replayCachedDocument(recorder.document(), replayed);
    QCOMPARE(replayed.lines, (QStringList{"before any place", "[0 2 ]", "split word with a line feed", "next"}));
}

void TestTextCache::notReadableIsRemembered()
{
    TextCache cache(m_dir->filePath(QStringLiteral("cache")));
    const FileIdentity file{1, 2, 3, 4, 5};
    CachedDocument scanned;
    scanned.notReadable = "no text (scanned?)";
    cache.store(file, scanned);
    const auto found = cache.lookup(file);
    QVERIFY(found);
    QCOMPARE(found->notReadable, std::string("no text (scanned?)"));
    QVERIFY(found->places.empty());
}

void TestTextCache::changedFileIsReadAgain_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("content and size") << "append";
    QTest::newRow("modification time only") << "touch";
    QTest::newRow("change time only") << "chmod";
    QTest::newRow("replaced by another file") << "replace";
}

void TestTextCache::changedFileIsReadAgain()
{
    QFETCH(QString, change);
    TextCache cache(m_dir->filePath(QStringLiteral("cache")));
    const QString name = m_dir->filePath(QStringLiteral("report.doc"));
    const QByteArray path = makeFile(name, "first");
    const auto before = cache.identify(path);
    QVERIFY(before);
    cache.store(*before, sampleDocument());
    QVERIFY(cache.lookup(*before));

    if (change == QLatin1String("append")) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::Append));
        file.write("more");
    } else if (change == QLatin1String("touch")) {
        const timespec times[2] = {{0, UTIME_OMIT}, {1234567, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    } else if (change == QLatin1String("chmod")) {
        struct stat st;
        ::stat(path.constData(), &st);
        // The change time has a clock tick of its own: wait until a change shows in it.
        for (int i = 0; i < 100; ++i) {
            ::chmod(path.constData(), i % 2 ? 0600 : 0640);
            struct stat now;
            ::stat(path.constData(), &now);
            if (now.st_ctim.tv_nsec != st.st_ctim.tv_nsec || now.st_ctim.tv_sec != st.st_ctim.tv_sec)
                break;
            QTest::qWait(5);
        }
    } else {
        makeFile(name + QStringLiteral(".new"), "first");
        QVERIFY(::rename(QFile::encodeName(name + QStringLiteral(".new")).constData(), path.constData()) == 0);
    }
    const auto after = cache.identify(path);
    QVERIFY(after);
    QVERIFY(!(*after == *before));
    QVERIFY(!cache.lookup(*after));
    if (change != QLatin1String("replace"))
        QVERIFY(!cache.lookup(*before)); // the stale entry is gone for good
}

void TestTextCache::limitDropsLeastRecentlyUsed()
{
    const int64_t limit = 2 << 20;
    TextCache cache(m_dir->filePath(QStringLiteral("cache")), limit);
    const int documents = 24;
    for (int i = 0; i < documents; ++i) {
        cache.store(FileIdentity{1, uint64_t(i), 10, 20, 30}, documentOfSize(i, 200 * 1024));
        // The first document is used all the time, so it stays.
        QVERIFY2(cache.lookup(FileIdentity{1, 0, 10, 20, 30}), qPrintable(QString::number(i)));
        QVERIFY(QFileInfo(cache.filePath()).size() <= limit + limit / 2);
    }
    QVERIFY(cache.usedBytes() <= limit);
    QVERIFY(cache.lookup(FileIdentity{1, uint64_t(documents - 1), 10, 20, 30})); // the newest
    QVERIFY(!cache.lookup(FileIdentity{1, 1, 10, 20, 30}));                      // the oldest unused
    int kept = 0;
    for (int i = 0; i < documents; ++i)
        kept += cache.lookup(FileIdentity{1, uint64_t(i), 10, 20, 30}).has_value();
    QVERIFY2(kept >= 3 && kept < documents, qPrintable(QString::number(kept)));
}

void TestTextCache::documentLargerThanTheLimitIsNotKept()
{
    TextCache cache(m_dir->filePath(QStringLiteral("cache")), 1 << 20);
    cache.store(FileIdentity{1, 1, 10, 20, 30}, documentOfSize(1, 100 * 1024));
    cache.store(FileIdentity{1, 2, 10, 20, 30}, documentOfSize(2, 2 << 20));
    QVERIFY(!cache.lookup(FileIdentity{1, 2, 10, 20, 30}));
    QVERIFY(cache.lookup(FileIdentity{1, 1, 10, 20, 30})); // and nothing else was pushed out for it
}

void TestTextCache::switchedOffKeepsNothing()
{
    TextCache cache(m_dir->filePath(QStringLiteral("cache")));
    cache.setEnabled(false);
    const FileIdentity file{1, 2, 3, 4, 5};
    cache.store(file, sampleDocument());
    QVERIFY(!cache.lookup(file));
    QVERIFY(!QFile::exists(cache.filePath()));
    cache.setEnabled(true);
    QVERIFY(!cache.lookup(file));
    cache.store(file, sampleDocument());
    QVERIFY(cache.lookup(file));
    cache.setEnabled(false);
    QVERIFY(!cache.lookup(file));
}

void TestTextCache::forgetEmptiesTheCache()
{
    TextCache cache(m_dir->filePath(QStringLiteral("cache")));
    const FileIdentity file{1, 2, 3, 4, 5};
    cache.store(file, sampleDocument());
    cache.forget();
    QVERIFY(!QFile::exists(cache.filePath()));
    QVERIFY(!cache.lookup(file));
    cache.store(file, sampleDocument()); // and it goes on working
    QVERIFY(cache.lookup(file));

    // Forgetting while switched off empties it as well.
    cache.setEnabled(false);
    cache.forget();
    cache.setEnabled(true);
    QVERIFY(!cache.lookup(file));
}

void TestTextCache::cacheFileIsPrivate()
{
    ::umask(0022);
    TextCache cache;
    QCOMPARE(cache.filePath(),
             qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/orvendale/documenttext.sqlite"));
    cache.store(FileIdentity{1, 2, 3, 4, 5}, sampleDocument());
    struct stat st;
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QByteArray path = QFile::encodeName(cache.filePath()) + suffix;
        if (::stat(path.constData(), &st) == 0)
            QCOMPARE(st.st_mode & 0777, 0600u);
    }
    QCOMPARE(::stat(QFile::encodeName(TextCache::defaultFolder()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    cache.forget();
}

void TestTextCache::damagedCacheFileIsReplaced()
{
    const QString folder = m_dir->filePath(QStringLiteral("cache"));
    QDir().mkpath(folder);
    makeFile(folder + QStringLiteral("/documenttext.sqlite"), QByteArray(8192, 'x'));
    TextCache cache(folder);
    const FileIdentity file{1, 2, 3, 4, 5};
    QVERIFY(!cache.lookup(file));
    cache.store(file, sampleDocument());
    QVERIFY(cache.lookup(file));
}

void TestTextCache::unreadableFileIsNotAnswered()
{
    if (::geteuid() != 0) {
        QCOMPARE(::unreadableFileIsNotAnswered(m_dir->path()), QString());
        return;
    }
    // Nothing is unreadable for the superuser: the case runs as an ordinary user in a child.
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no ordinary user to run as");
    QTemporaryDir shared(QStringLiteral("/tmp/orvendale-cache-XXXXXX"));
    ::chmod(QFile::encodeName(shared.path()).constData(), 0777);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(3);
        const QString failure = ::unreadableFileIsNotAnswered(shared.path());
        if (!failure.isEmpty())
            ::write(2, failure.toUtf8().constData(), size_t(failure.toUtf8().size()));
        ::_exit(failure.isEmpty() ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestTextCache::onlyRegularFilesHaveAnIdentity()
{
    TextCache cache(m_dir->filePath(QStringLiteral("cache")));
    const QByteArray fifo = QFile::encodeName(m_dir->filePath(QStringLiteral("pipe.doc")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    QVERIFY(!cache.identify(fifo)); // and no wait for a writer
    QVERIFY(!cache.identify(QFile::encodeName(m_dir->path())));
    QVERIFY(!cache.identify(QByteArray("/dev/null")));
    QVERIFY(!cache.identify(QFile::encodeName(m_dir->filePath(QStringLiteral("missing.doc")))));
    const int pathOnly = ::open(QFile::encodeName(m_dir->path()).constData(), O_PATH);
    QVERIFY(!TextCache::identify(pathOnly));
    ::close(pathOnly);
}

ORVENDALE_TEST_MAIN(TestTextCache)
#include "tst_textcache.moc"
