#pragma once
#include <QByteArray>
#include <QString>

// Showing a file in the desktop's file manager with the file selected.
namespace platform {

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) to show the file
// selected. The call does not block: where no file manager answers, the containing folder is opened
// with the desktop's default application instead. The path is not tested for existence.
void showInFileManager(const QString &path);
// The same for a path as the file system's bytes.
void showInFileManager(const QByteArray &path);

} // namespace platform
