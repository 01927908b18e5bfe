/*
 * Builds a QMimeData from a buffer plus companion formats and hands it to the application
 * clipboard. For a file drop, the first format from fileDropFormats becomes the main buffer and
 * the rest ride along as companions; plain text goes in alone. A failure while building the data
 * throws one fixed message, and setMimeData is then never reached.
 */
#include "actions/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <new>
#include <stdexcept>

namespace {

const char kClipboardFailure[] = "Could not complete clipboard operation.";

} // namespace

void CopyBufferToClipboard(const QString &format, const char *buffer, qsizetype size,
                           const ClipboardFormats &companions)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A missing clipboard or a negative size is refused before anything is allocated.
    if (!clipboard || size < 0)
        throw std::runtime_error(kClipboardFailure);
    QMimeData *data = nullptr;
    try {
        data = new QMimeData;
        data->setData(format, QByteArray(buffer, size));
        for (const auto &[name, bytes] : companions)
            data->setData(name, bytes);
    } catch (const std::bad_alloc &) {
        // Deleting null is harmless when the allocation itself failed.
        delete data;
        // The clipboard has not been touched: it keeps its previous content.
        throw std::runtime_error(kClipboardFailure);
    }
    clipboard->setMimeData(data); // the clipboard owns the data from here on
}

void CopyFileDropToClipboard(const FileDropTable &table, const QList<QByteArray> &pathBytes)
{
    ClipboardFormats formats = fileDropFormats(table, pathBytes);
    // The first entry is removed so it is not also passed on as a companion.
    const auto [format, block] = formats.takeFirst();
    CopyBufferToClipboard(format, block.constData(), block.size(), formats);
}

void copyTextToClipboard(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}
