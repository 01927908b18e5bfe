#include "localization/languagecodes.h"
#include "localization/catalogue.h"
#include "platform/regularfile.h"

#include <QStringDecoder>

namespace {

// A byte-order mark picks the encoding; without one the text is UTF-8 (there is no ANSI code page).
QString decodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF")) {
        auto encoding = QStringConverter::encodingForData(bytes);
        if (encoding) {
            QStringDecoder decoder(*encoding);
            QString text = decoder.decode(bytes);
            if (text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);
            return text;
        }
    }
    return QString::fromUtf8(bytes);
}

} // namespace

QString languageFileForCode(const QByteArray &csvBytes, const QString &langIdText)
{
    for (const QString &line : splitTextLines(decodeText(csvBytes))) {
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        if (comma < 0)
            continue;
        if (line.left(comma).trimmed() == langIdText)
            return line.mid(comma + 1).trimmed();
    }
    return {};
}

QString languageFileForCode(const QString &csvPath, const QString &langIdText)
{
    // A code table is small; refuse to pull an absurd file into memory.
    QByteArray bytes;
    if (!platform::readRegularFile(csvPath, &bytes, 16 * 1024 * 1024))
        return {};
    return languageFileForCode(bytes, langIdText);
}
