#include "search/resultrow.h"

#include <QFile>

#include <cstring>

DecodedPath decodePath(const char *bytes, qsizetype length)
{
    DecodedPath decoded;
    bool ascii = true;
    for (qsizetype i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (ascii) {
        decoded.text = QString::fromLatin1(bytes, length);
        return decoded;
    }
    decoded.text = QFile::decodeName(QByteArray::fromRawData(bytes, length));
    const QByteArray back = QFile::encodeName(decoded.text);
    if (back.size() != length || std::memcmp(back.constData(), bytes, size_t(length)) != 0)
        decoded.lossy = QByteArray(bytes, length);
    return decoded;
}

QByteArray ResultRow::pathBytes() const
{
    return lossyPath.isNull() ? QFile::encodeName(path) : lossyPath;
}

void ResultRow::setPathBytes(const QByteArray &bytes)
{
    DecodedPath decoded = decodePath(bytes);
    path = std::move(decoded.text);
    lossyPath = std::move(decoded.lossy);
}

QStringView ResultRow::captionView() const
{
    QStringView caption(path);
    if (hidePath)
        caption = caption.sliced(caption.lastIndexOf(QLatin1Char('/')) + 1);
    if (hideExtension) {
        // Cut in front of the name's last "."; ":" is an ordinary character of a name here.
        const qsizetype slash = caption.lastIndexOf(QLatin1Char('/'));
        const qsizetype dot = caption.lastIndexOf(QLatin1Char('.'));
        if (dot > slash)
            caption.truncate(dot);
    }
    return caption;
}
