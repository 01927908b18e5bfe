#include "actions/listexport.h"
#include "actions/atomicfile.h"

QString CsvQuote(const QString &F, const QString &S)
{
    const QChar quote(QLatin1Char('"'));
    const bool hasSeparator = !S.isEmpty() && F.contains(S);
    const bool hasQuote = F.contains(quote);
    // A bare line break would end the record in the middle of the field.
    const bool hasLineBreak = F.contains(QLatin1Char('\r')) || F.contains(QLatin1Char('\n'));
    if (!hasSeparator && !hasQuote && !hasLineBreak)
        return F;
    QString field = F;
    if (hasQuote)
        field.replace(quote, QStringLiteral("\"\""));
    return quote + field + quote;
}

QString csvLine(const QString &caption, const QString &sizeText, const QString &separator)
{
    return CsvQuote(caption, separator) + separator + CsvQuote(sizeText, separator);
}

void exportLines(const QString &fileName, qsizetype count, const std::function<QString(qsizetype)> &line)
{
    // Lines are gathered into chunks so a million rows cost a few hundred writes, not a million.
    constexpr qsizetype kChunkBytes = 1 << 20;
    AtomicFile file(fileName);
    QByteArray chunk("\xEF\xBB\xBF");
    chunk.reserve(kChunkBytes + 4096);
    for (qsizetype i = 0; i < count; ++i) {
        chunk += line(i).toUtf8();
        chunk += "\r\n";
        if (chunk.size() >= kChunkBytes) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    file.commit();
}
