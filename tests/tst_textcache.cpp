// The text cache without a window: what is stored comes back unchanged and in order, a changed
// or unreadable file is not answered from it, the size limit drops the least recently used, the
// switch and "forget" work, and the file is private. And each entry's summary: it never rules out
// a document the matcher would find, and does rule out most that cannot match.
#include "testenv.h"

#include "content/cachewriter.h"
#include "content/textcache.h"
#include "content/textsignature.h"
#include "contentcore/contentquery.h"
#include "contentcore/protocol.h"
#include "contentcore/wordmatcher.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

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

// A document of one place per string, its paragraphs separated by line feeds.
CachedDocument documentOf(const QStringList &places)
{
    CachedDocument document;
    for (int i = 0; i < places.size(); ++i)
        document.places.push_back({int(PlaceKind::Page), i + 1, {}, places[i].toStdString()});
    return document;
}

std::vector<std::string> foldedTerms(const QStringList &terms)
{
    std::vector<std::string> folded;
    for (const QString &term : terms)
        folded.push_back(WordMatcher::foldForMatching(term.toStdString()));
    return folded;
}

bool matcherFindsAll(const CachedDocument &document, const std::vector<std::string> &terms)
{
    WordMatcher matcher(terms);
    replayCachedDocument(document, matcher);
    matcher.finish();
    return matcher.allFound();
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
    void summaryKeepsWhatTheMatcherFinds_data();
    void summaryKeepsWhatTheMatcherFinds();
    void summaryNeverRulesOutAMatch();
    void summaryRulesOutMostAbsentWords();
    void summaryOfAnotherFormDecidesNothing();
    void ruledOutEntryIsAnsweredWithoutItsText();
    void fileOfAnEarlierLayoutIsReplaced();
    void writerHeldStoresOnceLetGo();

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
    // The name is assembled from raw bytes rather than a QString, so the cache has to take paths
    // as bytes and cannot rely on converting them to text.
    const QByteArray name = QFile::encodeName(m_dir->path()) + "/\xff\xfe.xls"; // not valid UTF-8
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "x", 1), 1);
    // Identifying by an open descriptor must give the same identity as identifying by path, which
    // the next comparison checks before the descriptor's file is used.
    const auto identity = TextCache::identify(fd);
    ::close(fd);
    QVERIFY(identity);
    QCOMPARE(cache.identify(name), identity);
    // A file that has never been stored is not answered, even though its identity is valid.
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
    // With the default stopAt, done() never turns true, so the whole document is replayed: a
    // header line for each place, then one line for each line-feed-separated paragraph.
    Recorder all;
    replayCachedDocument(sampleDocument(), all);
    QCOMPARE(all.lines, (QStringList{"[1 1 Summary]", "Straße", "ΣΊΣΥΦΟΣ", "[1 2 Budget]", "Budget",
                                     "marzipanvault repairs", "1250.5"}));
    // The replay stops right after the paragraph that made done() true. Here that leaves exactly
    // the header, "Straße" and "ΣΊΣΥΦΟΣ", and the second place's header is never sent.
    Recorder early;
    early.stopAt = QStringLiteral("ΣΊΣΥΦΟΣ");
    replayCachedDocument(sampleDocument(), early);
    QCOMPARE(early.lines.last(), QStringLiteral("ΣΊΣΥΦΟΣ"));
    QCOMPARE(early.lines.size(), 3);
}

void TestTextCache::recorderKeepsWhatAReaderGives()
{
    // Text that arrives before any place is kept without a header. A line feed inside a piece
    // becomes a space, and "split wo" joined with "rd" gives "word". Two endParagraph calls in a
    // row give one paragraph, not an empty one. Trailing text without an endParagraph is still
    // replayed. PlaceKind::Page prints as kind 0 in the header.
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
    // Store and lookup work on the identity alone, so made-up values with no file behind them are
    // enough here.
    const FileIdentity file{1, 2, 3, 4, 5};
    CachedDocument scanned;
    // A document that could not be read is cached with its reason and no places. The lookup must
    // return that reason rather than treat the entry as missing.
    scanned.notReadable = "no text (scanned?)";
    cache.store(file, scanned);
    const auto found = cache.lookup(file);
    QVERIFY(found);
    QCOMPARE(found->notReadable, std::string("no text (scanned?)"));
    QVERIFY(found->places.empty());
}

void TestTextCache::changedFileIsReadAgain_data()
{
    // Each row changes exactly one thing the identity depends on: content and size, the
    // modification time alone, the change time alone, or the inode while keeping the same content.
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
        // UTIME_OMIT leaves the access time alone. Only the modification time is set, to a fixed
        // second, while the content and size stay the same.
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
        // The replacement has the same content and size as the original, "first", and is renamed
        // over it. Only the file itself is new.
        makeFile(name + QStringLiteral(".new"), "first");
        QVERIFY(::rename(QFile::encodeName(name + QStringLiteral(".new")).constData(), path.constData()) == 0);
    }
    const auto after = cache.identify(path);
    QVERIFY(after);
    // The identity taken after the change must differ from the one taken before, and nothing may
    // be stored under the new one.
    QVERIFY(!(*after == *before));
    QVERIFY(!cache.lookup(*after));
    if (change == QLatin1String("replace"))
        return;
    // The stale entry goes for good with the next text stored, whichever file's it is (a lookup
    // never waits for the cache's writing).
    makeFile(name + QStringLiteral(".other"), "other");
    const auto other = cache.identify(QFile::encodeName(name + QStringLiteral(".other")));
    QVERIFY(other);
    cache.store(*other, sampleDocument());
    QVERIFY(!cache.lookup(*before));
}

void TestTextCache::limitDropsLeastRecentlyUsed()
{
    // The limit is 2 MiB, that is 2097152 bytes. Twenty-four documents of about 200 KiB each come
    // to roughly 4.7 MiB, so entries have to be dropped. About ten such documents fit in the
    // limit.
    const int64_t limit = 2 << 20;
    TextCache cache(m_dir->filePath(QStringLiteral("cache")), limit);
    const int documents = 24;
    for (int i = 0; i < documents; ++i) {
        cache.store(FileIdentity{1, uint64_t(i), 10, 20, 30}, documentOfSize(i, 200 * 1024));
        // The first document is used all the time, so it stays.
        QVERIFY2(cache.lookup(FileIdentity{1, 0, 10, 20, 30}), qPrintable(QString::number(i)));
        // The file on disk may exceed the limit by up to half of it, 3 MiB here, while usedBytes()
        // must stay within the limit itself.
        QVERIFY(QFileInfo(cache.filePath()).size() <= limit + limit / 2);
    }
    QVERIFY(cache.usedBytes() <= limit);
    QVERIFY(cache.lookup(FileIdentity{1, uint64_t(documents - 1), 10, 20, 30})); // the newest
    // Identity 1 was stored second and never looked up again, so it is the first candidate to be
    // dropped once identity 0 keeps being used.
    QVERIFY(!cache.lookup(FileIdentity{1, 1, 10, 20, 30}));                      // the oldest unused
    int kept = 0;
    for (int i = 0; i < documents; ++i)
        kept += cache.lookup(FileIdentity{1, uint64_t(i), 10, 20, 30}).has_value();
    // At least three entries must survive: identity 0, the newest, and at least one more. Fewer
    // than all 24 may survive, so something really was dropped.
    QVERIFY2(kept >= 3 && kept < documents, qPrintable(QString::number(kept)));
}

void TestTextCache::documentLargerThanTheLimitIsNotKept()
{
    // The limit is 1 MiB. The second document is about 2 MiB, more than the whole limit, so it is
    // refused. Keeping it would have meant dropping the 100 KiB document as well.
    TextCache cache(m_dir->filePath(QStringLiteral("cache")), 1 << 20);
    cache.store(FileIdentity{1, 1, 10, 20, 30}, documentOfSize(1, 100 * 1024));
    cache.store(FileIdentity{1, 2, 10, 20, 30}, documentOfSize(2, 2 << 20));
    QVERIFY(!cache.lookup(FileIdentity{1, 2, 10, 20, 30}));
    QVERIFY(cache.lookup(FileIdentity{1, 1, 10, 20, 30})); // and nothing else was pushed out for it
}

void TestTextCache::switchedOffKeepsNothing()
{
    TextCache cache(m_dir->filePath(QStringLiteral("cache")));
    // While switched off, store keeps nothing and creates no cache file at all.
    cache.setEnabled(false);
    const FileIdentity file{1, 2, 3, 4, 5};
    cache.store(file, sampleDocument());
    QVERIFY(!cache.lookup(file));
    QVERIFY(!QFile::exists(cache.filePath()));
    // Switching back on does not bring back what was offered while switched off. An entry stored
    // while on is hidden again as soon as the cache is switched off.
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
    // forget() deletes the cache file itself. The next store has to create it again.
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
    // The default constructor places the file under XDG_CACHE_HOME, so this test uses a shared
    // location rather than the per-test temporary folder.
    TextCache cache;
    QCOMPARE(cache.filePath(),
             qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/orvendale/documenttext.sqlite"));
    cache.store(FileIdentity{1, 2, 3, 4, 5}, sampleDocument());
    struct stat st;
    // SQLite's -wal and -shm side files are checked only if they exist, but any that do exist must
    // be private too.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QByteArray path = QFile::encodeName(cache.filePath()) + suffix;
        if (::stat(path.constData(), &st) == 0)
            QCOMPARE(st.st_mode & 0777, 0600u);
    }
    QCOMPARE(::stat(QFile::encodeName(TextCache::defaultFolder()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    // Removing the file from the shared default location keeps later tests from finding this
    // entry.
    cache.forget();
}

void TestTextCache::damagedCacheFileIsReplaced()
{
    const QString folder = m_dir->filePath(QStringLiteral("cache"));
    QDir().mkpath(folder);
    // 8192 bytes of 'x' are not a SQLite database. The cache must still answer nothing and then
    // store over the damaged file.
    makeFile(folder + QStringLiteral("/documenttext.sqlite"), QByteArray(8192, 'x'));
    TextCache cache(folder);
    const FileIdentity file{1, 2, 3, 4, 5};
    QVERIFY(!cache.lookup(file));
    cache.store(file, sampleDocument());
    QVERIFY(cache.lookup(file));
}

void TestTextCache::unreadableFileIsNotAnswered()
{
    // An ordinary user runs the case directly, in the test's own temporary folder.
    if (::geteuid() != 0) {
        QCOMPARE(::unreadableFileIsNotAnswered(m_dir->path()), QString());
        return;
    }
    // Nothing is unreadable for the superuser: the case runs as an ordinary user in a child.
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no ordinary user to run as");
    // The folder is made writable for everyone so that "nobody" can create the cache and the file
    // in it. The parent's QTemporaryDir removes it afterwards.
    QTemporaryDir shared(QStringLiteral("/tmp/orvendale-cache-XXXXXX"));
    ::chmod(QFile::encodeName(shared.path()).constData(), 0777);
    const pid_t child = ::fork();
    // The group is set before the user, because once the user id is dropped the process may no
    // longer change its group. Exit code 3 means the switch failed.
    if (child == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(3);
        const QString failure = ::unreadableFileIsNotAnswered(shared.path());
        // The failure text goes to standard error so that it appears in the test log. _exit leaves
        // the child without running the parent's exit handlers.
        if (!failure.isEmpty())
            ::write(2, failure.toUtf8().constData(), size_t(failure.toUtf8().size()));
        ::_exit(failure.isEmpty() ? 0 : 1);
    }
    int status = 0;
    // Only an exit status of 0 means every check in the child passed.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestTextCache::onlyRegularFilesHaveAnIdentity()
{
    TextCache cache(m_dir->filePath(QStringLiteral("cache")));
    const QByteArray fifo = QFile::encodeName(m_dir->filePath(QStringLiteral("pipe.doc")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // Only regular files have an identity. A FIFO, a directory, /dev/null (a character device) and
    // a missing file all give none.
    QVERIFY(!cache.identify(fifo)); // and no wait for a writer
    QVERIFY(!cache.identify(QFile::encodeName(m_dir->path())));
    QVERIFY(!cache.identify(QByteArray("/dev/null")));
    QVERIFY(!cache.identify(QFile::encodeName(m_dir->filePath(QStringLiteral("missing.doc")))));
    // A descriptor opened with O_PATH refers to a file without opening it for reading, and it must
    // give no identity either.
    const int pathOnly = ::open(QFile::encodeName(m_dir->path()).constData(), O_PATH);
    QVERIFY(!TextCache::identify(pathOnly));
    ::close(pathOnly);
}

void TestTextCache::summaryKeepsWhatTheMatcherFinds_data()
{
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QStringList>("terms");
    // mayHold is the exact answer expected from the probe for this row, true for "maybe" and false
    // for "ruled out".
    QTest::addColumn<bool>("mayHold");
    const QStringList budget{QStringLiteral("Budget review\nmarzipan vault repairs")};
    // The uppercase term still matches, because both the term and the summary are compared after
    // folding.
    QTest::newRow("word") << budget << QStringList{QStringLiteral("REVIEW")} << true;
    QTest::newRow("phrase") << budget << QStringList{QStringLiteral("vault repairs")} << true;
    QTest::newRow("part of a word") << budget << QStringList{QStringLiteral("zipa")} << true;
    QTest::newRow("blanks folded") << QStringList{QStringLiteral("vault \t\u00a0 repairs")}
                                   << QStringList{QStringLiteral("vault repairs")} << true;
    QTest::newRow("full case folding") << QStringList{QStringLiteral("STRASSE")}
                                       << QStringList{QStringLiteral("Straße")} << true;
    QTest::newRow("Greek final sigma") << QStringList{QStringLiteral("ΣΊΣΥΦΟΣ")}
                                       << QStringList{QStringLiteral("σίσυφος")} << true;
    QTest::newRow("word on the second page") << QStringList{QStringLiteral("alpha"), QStringLiteral("omega words")}
                                             << QStringList{QStringLiteral("omega"), QStringLiteral("alpha")} << true;
    QTest::newRow("absent word") << budget << QStringList{QStringLiteral("quilmarsh")} << false;
    QTest::newRow("one of two absent") << budget << QStringList{QStringLiteral("budget"), QStringLiteral("zentavo")}
                                       << false;
    // The three-byte pieces of "abcdef" include "cde", which does not occur in "abc def" because
    // of the space. That piece alone rules the document out.
    QTest::newRow("absent letters with present neighbours")
        << QStringList{QStringLiteral("abc def")} << QStringList{QStringLiteral("abcdef")} << false;
    // An empty place has no three-byte sequences, so any term of three bytes or more is ruled out.
    QTest::newRow("nothing in the document")
        << QStringList{QString()} << QStringList{QStringLiteral("budget")} << false;
    // Terms of one or two bytes have no three-byte sequence to look for.
    QTest::newRow("short term") << budget << QStringList{QStringLiteral("zq")} << true;
    // A word typed without accents is found in the text with them, one typed with them in its
    // precomposed or decomposed form.
    QTest::newRow("accents of the text") << QStringList{QStringLiteral("Her résumé")}
                                         << QStringList{QStringLiteral("resume")} << true;
    QTest::newRow("accents typed") << QStringList{QStringLiteral("Her résumé")} << QStringList{QStringLiteral("résumé")}
                                   << true;
    QTest::newRow("combining diaeresis") << QStringList{QStringLiteral("Mu\u0308ller")}
                                         << QStringList{QStringLiteral("Müller")} << true;
}

// The probe's answer must equal the row's expected value. Independently, whenever the real matcher
// finds all the terms, the answer must be "maybe": a summary that ruled out a true match would
// make a search miss the document.
void TestTextCache::summaryKeepsWhatTheMatcherFinds()
{
    QFETCH(QStringList, places);
    QFETCH(QStringList, terms);
    QFETCH(bool, mayHold);
    const CachedDocument document = documentOf(places);
    const std::vector<std::string> folded = foldedTerms(terms);
    const std::string summary = textsignature::build(document);
    QCOMPARE(textsignature::Probe(folded).mayHoldAll(summary), mayHold);
    if (matcherFindsAll(document, folded))
        QVERIFY(mayHold);
}

// Random texts and queries of accented letters, marks, foldable letters, blanks and the query's
// operators: wherever the matcher finds the query, the summary must not rule the document out.
void TestTextCache::summaryNeverRulesOutAMatch()
{
    // Each piece is either a precomposed letter or its decomposed spelling, a letter that changes
    // under case folding, a lone combining mark, or a blank.
    const QStringList pieces{"a",      "e",  "\u00e9", "e\u0301", "\u00fc", "u\u0308",       "U",      "\u00df",
                             "ss",     "S",  "\u03a3", "\u03c3",  "\u03c2", "\u00f8",        "\u212a", "k",
                             "\ufb01", "fi", " ",      "\n",      "\u1ec7", "e\u0302\u0323", "\u0301", "\u00a0"};
    // A fixed seed makes every run draw the same texts and queries, so a failure can be repeated.
    QRandomGenerator generator(20241215);
    const auto randomText = [&](int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += pieces[int(generator.bounded(qsizetype(pieces.size())))];
        return text;
    };
    int matched = 0;
    for (int round = 0; round < 3000; ++round) {
        const QString paragraph = randomText(int(generator.bounded(5, 60)));
        // No piece contains '|', so the split always gives a document of exactly one place.
        const CachedDocument document = documentOf(paragraph.split(QLatin1Char('|')));
        // Mostly pieces of the text itself, so that many queries match.
        QStringList words;
        for (int w = int(generator.bounded(1, 4)); w > 0; --w) {
            const int from = int(generator.bounded(qsizetype(paragraph.size())));
            // One word in three is random text. The rest are slices of the paragraph of up to
            // seven characters, with runs of blanks collapsed by simplified().
            QString word = generator.bounded(3) == 0 ? randomText(int(generator.bounded(1, 4)))
                                                     : paragraph.mid(from, int(generator.bounded(1, 8))).simplified();
            if (word.isEmpty())
                continue;
            // About one word in five is quoted as a phrase, and of the rest about one in six is
            // prefixed with a minus sign. About one word in four is followed by OR.
            if (generator.bounded(5) == 0)
                word = QLatin1Char('"') + word + QLatin1Char('"');
            else if (generator.bounded(6) == 0)
                word = QLatin1Char('-') + word;
            words << word;
            if (generator.bounded(4) == 0)
                words << QStringLiteral("OR");
        }
        // The second argument is true about one time in four.
        const ContentQuery query = parseContentQuery(words.join(QLatin1Char(' ')).toStdString(),
                                                     generator.bounded(4) == 0);
        // Only queries the matcher actually finds are checked, since the rule concerns matches
        // alone.
        if (query.isEmpty() || !matcherFindsAll(document, query.terms))
            continue;
        ++matched;
        QVERIFY2(textsignature::Probe(query.terms).mayHoldAll(textsignature::build(document)),
                 qPrintable(words.join(QLatin1Char(' ')) + QStringLiteral(" in ") + paragraph));
    }
    // At least 300 of the 3000 rounds must reach the check, so that the test is not passing on
    // almost no cases.
    QVERIFY(matched > 300);
}

// A filter that answers "maybe" to everything would keep every search correct and every repeated
// search slow: most words a document lacks must be ruled out, none it holds.
void TestTextCache::summaryRulesOutMostAbsentWords()
{
    // The three sizes are 300 bytes, 40 KiB and 4 MiB. Each size is also used as the seed, so each
    // text is different.
    for (const int bytes : {300, 40 * 1024, 4 << 20}) {
        const CachedDocument document = documentOfSize(bytes, bytes);
        const std::string summary = textsignature::build(document);
        // The summary may be at most half the size of the text plus 64 bytes. For 40 KiB that is
        // 20544 bytes.
        QVERIFY2(summary.size() <= size_t(bytes) / 2 + 64, qPrintable(QString::number(summary.size())));
        const std::string &text = document.places.front().text;
        int present = 0, ruledOut = 0;
        // The loop walks from one space to the next and takes each word up to the next space or
        // line feed, up to 300 words. Words shorter than three bytes are skipped because they have
        // nothing to look for. Every word of three bytes or more must get a "maybe".
        for (size_t at = 0; at < text.size() && present < 300; at = text.find(' ', at + 1)) {
            const size_t from = at == 0 ? 0 : at + 1;
            const std::string word = text.substr(from, text.find_first_of(" \n", from) - from);
            if (word.size() < 3)
                continue;
            ++present;
            QVERIFY2(textsignature::Probe({word}).mayHoldAll(summary), word.c_str());
        }
        // The document's words are "w" and digits; these have the same letters in another shape.
        for (int i = 0; i < 1000; ++i) {
            const std::string absent = std::to_string(i * 7919 % 100000) + "w" + std::to_string(i);
            ruledOut += textsignature::Probe({absent}).mayHoldAll(summary) ? 0 : 1;
        }
        QVERIFY(present > 0);
        // At most 50 of the 1000 absent words may get a "maybe", which is a false-positive rate of
        // 5 %.
        QVERIFY2(ruledOut >= 950,
                 qPrintable(QStringLiteral("%1 bytes: %2 of 1000 ruled out").arg(bytes).arg(ruledOut)));
    }
}

void TestTextCache::summaryOfAnotherFormDecidesNothing()
{
    // The intact summary rules "budget" out. Each damaged form must answer "maybe" instead: an
    // empty summary, one with its first byte changed, one cut short by a byte, and one reduced to
    // the first byte alone.
    const textsignature::Probe probe({"budget"});
    const std::string good = textsignature::build(documentOf({QStringLiteral("nothing here")}));
    QVERIFY(!probe.mayHoldAll(good));
    std::string otherVersion = good;
    otherVersion[0] = char(otherVersion[0] + 1);
    std::string cut = good;
    cut.pop_back();
    for (const std::string &summary : {std::string(), otherVersion, cut, std::string(1, good[0])})
        QVERIFY(probe.mayHoldAll(summary));
}

void TestTextCache::ruledOutEntryIsAnsweredWithoutItsText()
{
    TextCache cache(m_dir->filePath(QStringLiteral("cache")));
    const CachedDocument document = documentOf({QStringLiteral("Budget review")});
    const FileIdentity file{1, 2, 3, 4, 5};
    // This store call also passes the summary, which is what the lookups below test against.
    cache.store(file, document, textsignature::build(document));
    CachedDocument scanned;
    scanned.notReadable = "no text (scanned?)";
    const FileIdentity scan{1, 3, 3, 4, 5};
    cache.store(scan, scanned, textsignature::build(scanned));

    const textsignature::Probe absent({"quilmarsh"});
    const auto mayHold = [&](std::string_view summary) { return absent.mayHoldAll(summary); };
    // found starts out holding a stale reason, so the test can show what each answer does to it.
    CachedDocument found;
    found.notReadable = "left from before";
    // If the summary rules the entry out, the answer is RuledOut and no places are loaded into
    // found.
    QCOMPARE(cache.lookup(file, mayHold, found), TextCache::Found::RuledOut);
    QVERIFY(found.places.empty());
    // A document that could not be read says so, whatever its (empty) text could hold.
    QCOMPARE(cache.lookup(scan, mayHold, found), TextCache::Found::Text);
    QCOMPARE(found.notReadable, scanned.notReadable);
    const textsignature::Probe present({"review"});
    // When the summary allows the term, the full text is loaded and replaces what found held
    // before.
    QCOMPARE(cache.lookup(
                 file, [&](std::string_view summary) { return present.mayHoldAll(summary); }, found),
             TextCache::Found::Text);
    QVERIFY(sameDocument(found, document));
    // An identity that differs only in its last field has no entry, so the answer is Nothing.
    QCOMPARE(cache.lookup(FileIdentity{1, 2, 3, 4, 6}, mayHold, found), TextCache::Found::Nothing);
}

// A cache file written by an earlier version (no summaries, small pages) is replaced, not used.
void TestTextCache::fileOfAnEarlierLayoutIsReplaced()
{
    const QString folder = m_dir->filePath(QStringLiteral("cache"));
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/documenttext.sqlite"));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.constData(), &db), SQLITE_OK);
    // The old table holds a row with the values 1 to 5 that the test identity is built from. A
    // lookup that still read the old table could therefore answer it.
    QCOMPARE(sqlite3_exec(db,
                          "CREATE TABLE documents(id INTEGER PRIMARY KEY, device INTEGER, inode INTEGER, size INTEGER,"
                          " modified INTEGER, changed INTEGER, not_readable TEXT, bytes INTEGER, used INTEGER,"
                          " UNIQUE(device, inode));"
                          "INSERT INTO documents VALUES(1, 1, 2, 3, 4, 5, '', 10, 1);",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);

    TextCache cache(folder);
    const FileIdentity file{1, 2, 3, 4, 5};
    // The old row is not answered, and storing afterwards must work in the rebuilt file.
    QVERIFY(!cache.lookup(file));
    cache.store(file, sampleDocument());
    const auto found = cache.lookup(file);
    QVERIFY(found);
    QVERIFY(sameDocument(*found, sampleDocument()));
    QCOMPARE(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
    // Reading the file back shows it was rebuilt with 64 KiB pages.
    QCOMPARE(sqlite3_column_int(statement, 0), 65536);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// While a search reads, the writer keeps what readers recorded until the search ends; what does
// not decode is never stored.
void TestTextCache::writerHeldStoresOnceLetGo()
{
    TextCache cache(m_dir->filePath(QStringLiteral("cache")));
    const auto first = cache.identify(makeFile(m_dir->filePath(QStringLiteral("first.txt")), "first"));
    const auto second = cache.identify(makeFile(m_dir->filePath(QStringLiteral("second.txt")), "second"));
    QVERIFY(first && second);
    CacheWriter writer(&cache);
    writer.setHeld(true);
    // Recorded text arrives in pieces, cut anywhere.
    const std::string encoded = extractprotocol::encodeCachedDocument(sampleDocument());
    writer.store(*first, {encoded.substr(0, 7), encoded.substr(7)});
    // These bytes are not an encoded document, so this entry is dropped at flush and never reaches
    // the cache.
    writer.store(*second, {std::string("\x01 not a recorded document")});
    QVERIFY(!cache.lookup(*first)); // held: nothing is written yet, whatever the writer's thread does
    // flush() writes what was held, which is exactly the one document that decodes.
    writer.flush();
    const auto stored = cache.lookup(*first);
    QVERIFY(stored);
    QCOMPARE(stored->places.size(), sampleDocument().places.size());
    QVERIFY(!cache.lookup(*second));
}

ORVENDALE_TEST_MAIN(TestTextCache)
#include "tst_textcache.moc"
