/*
 * Asks the file manager over the session bus to show a file, and returns before any reply arrives.
 * When no bus is connected, or the reply is an error, openFolderOf opens the file's parent folder
 * instead. The text overload only encodes the path to bytes and forwards it.
 */
#include "platform/reveal.h"
#include "platform/desktoppaths.h"
#include "platform/shellopen.h"

#include <QCoreApplication>
#include <QFile>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QUrl>

namespace platform {

namespace {

constexpr int kFileManagerTimeoutMs = 5000;

void openFolderOf(const QByteArray &path)
{
    // A path without any slash opens nothing, and "/file" opens "/" rather than an empty parent.
    const qsizetype slash = path.lastIndexOf('/');
    if (slash >= 0)
        openLocalPath(slash == 0 ? QByteArray("/") : path.left(slash));
}

} // namespace

void showInFileManager(const QString &path)
{
    showInFileManager(QFile::encodeName(path));
}

void showInFileManager(const QByteArray &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URLs and a startup id, which is sent here as an empty string.
    call << QStringList{QString::fromLatin1(fileUrl(path))} << QString();
    // Asynchronous, so a slow or missing file manager never freezes the window; a file manager that
    // is installed but not running is started by the bus.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs),
                                                QCoreApplication::instance());
    // The path is captured by value because this function has already returned when the reply
    // comes. The watcher is parented to the application and deletes itself after either outcome.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [path](QDBusPendingCallWatcher *w) {
        if (w->isError())
            openFolderOf(path);
        w->deleteLater();
    });
}

} // namespace platform
