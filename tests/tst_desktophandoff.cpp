// What the file actions hand to the desktop: the clipboard's formats for copied files and names,
// and showing a file in the file manager over a private session bus, with its fall-back that opens
// the folder.
#include "testenv.h"
#include "testfiles.h"

#include "actions/clipboard.h"
#include "platform/reveal.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <QUrl>

// Stands in for the desktop's default application.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every URL that QDesktopServices was asked to open, in the order asked.
    QList<QUrl> urls;
public slots:
    // setUrlHandler names this method by its slot name, so it has to remain a slot.
    void openUrl(const QUrl &url) { urls.append(url); }
};

// A file manager on the private bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Collects the URIs from every ShowItems call, so a test sees exactly what was revealed.
    QStringList shown;
public slots:
    // The second argument is ignored; ExportAllSlots in revealThroughFileManager exposes this slot
    // on the bus as ShowItems.
    void ShowItems(const QStringList &uris, const QString &) { shown += uris; }
};

class TestDesktopHandoff : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fileDropOnTheClipboard();
    void textOnTheClipboard_data();
    void textOnTheClipboard();
    void revealThroughFileManager();
    void revealFallsBackToFolder();

private:
    // Holds the bus configuration and the directory for the bus socket for the whole run.
    QTemporaryDir m_dir;
    UrlRecorder m_recorder;
    QProcess m_bus;
};

void TestDesktopHandoff::initTestCase()
{
    // Every file: URL passed to QDesktopServices::openUrl reaches m_recorder instead of the
    // desktop; cleanupTestCase removes the handler again.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_recorder, "openUrl");
    // A private bus with no service files: the test never talks to a desktop's real bus and never
    // starts a real file manager.
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    writeFile(config, "<busconfig><type>session</type><listen>unix:tmpdir=" + QFile::encodeName(m_dir.path())
                          + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                            "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
    m_bus.setProcessChannelMode(QProcess::SeparateChannels);
    m_bus.setStandardErrorFile(QProcess::nullDevice());
    // --print-address=1 makes the daemon write its address to standard output, where it is read
    // below; --nofork keeps it as this QProcess child so that it can be stopped.
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                QStringLiteral("--print-address=1")});
    // If the daemon does not start or does not print within 5 seconds, the address points at a
    // path that does not exist, so the bus is unreachable and revealThroughFileManager skips.
    if (m_bus.waitForStarted() && m_bus.waitForReadyRead(5000)) {
        const QByteArray address = m_bus.readLine().trimmed();
        // This must happen before the first QDBusConnection::sessionBus call, which reads the
        // variable when it connects.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    } else {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvendale-test-bus");
    }
}

void TestDesktopHandoff::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        m_bus.waitForFinished(3000);
    }
}

void TestDesktopHandoff::fileDropOnTheClipboard()
{
    // Text put there first shows that copying files replaces the clipboard's whole content.
    QGuiApplication::clipboard()->setText(QStringLiteral("previous text"));
    const FileDropTable table = makeFileDropTable({QStringLiteral("/a.txt"), QStringLiteral("/my docs/b#1.pdf")});
    CopyFileDropToClipboard(table);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QStringList formats = data->formats();
    formats.sort();
    QCOMPARE(formats, (QStringList{kFileDropMime, kUriListMime, kGnomeCopiedFilesMime}));
    QCOMPARE(data->data(kFileDropMime), makeFileDropBlock(MakeFileDropList(table)));
    // Blanks and # are percent-encoded, so "my docs/b#1.pdf" becomes my%20docs/b%231.pdf; uri-list
    // lines end in CR LF, while the copied-files format starts with a copy line, uses LF and has
    // no final break.
    QCOMPARE(data->data(kUriListMime), QByteArray("file:///a.txt\r\nfile:///my%20docs/b%231.pdf\r\n"));
    QCOMPARE(data->data(kGnomeCopiedFilesMime), QByteArray("copy\nfile:///a.txt\nfile:///my%20docs/b%231.pdf"));
    QVERIFY(!data->hasFormat(QStringLiteral("text/plain"))); // the previous text is gone
}

// The name texts of "Copy to Clipboard" (tst_actionsdata makes them) land as they are.
void TestDesktopHandoff::textOnTheClipboard_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("two names") << "a.docx\r\nb.pdf\r\n";
    QTest::newRow("bare names") << "a\r\nb.tar\r\n";
    QTest::newRow("colon and backslash") << "c:d\\e.txt\r\n";
    QTest::newRow("empty caption") << "\r\n";
    QTest::newRow("nothing") << "";
}

void TestDesktopHandoff::textOnTheClipboard()
{
    QFETCH(QString, text);
    copyTextToClipboard(text);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

void TestDesktopHandoff::revealThroughFileManager()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        QSKIP("dbus-daemon is not available");
    FakeFileManager manager;
    QVERIFY(
        bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
    // With both the object and the service name on the private bus, showInFileManager finds a file
    // manager there.
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    m_recorder.urls.clear();
    platform::showInFileManager(QStringLiteral("/some folder/a b.txt"));
    QTRY_COMPARE(manager.shown, QStringList{QStringLiteral("file:///some%20folder/a%20b.txt")});
    // The short wait gives a late fall-back the chance to show before the check that no folder was
    // opened.
    QTest::qWait(50);
    QVERIFY(m_recorder.urls.isEmpty());
    // Both are unregistered so that revealFallsBackToFolder, which runs next, finds no file
    // manager.
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

void TestDesktopHandoff::revealFallsBackToFolder()
{
    m_recorder.urls.clear();
    platform::showInFileManager(QStringLiteral("/some folder/a b.txt"));
    // With no file manager on the bus, the file's parent folder is opened through QDesktopServices
    // and lands in m_recorder.
    QTRY_COMPARE(m_recorder.urls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/some folder"))});
}

ORVENDALE_TEST_MAIN(TestDesktopHandoff)
#include "tst_desktophandoff.moc"
