#pragma once
// Writers of the corpus's formats. Each builds its document's parts from the text source, plants
// the role's words into them and writes the file.
#include "contentcorpus.h"
#include "contentcorpusmodel.h"

namespace corpus::detail {

struct Written {
    qint64 fileBytes = 0;
    qint64 textBytes = 0; // inflated parts of a zip, otherwise the file's bytes
    int units = 0;        // pages, sheets or slides
    QString places;
    QString error; // empty when written
};

Written writeDocx(const QString &path, Role role, TextSource &text);
Written writeXlsx(const QString &path, Role role, TextSource &text);
Written writePptx(const QString &path, Role role, TextSource &text);
Written writeOdt(const QString &path, Role role, TextSource &text);
Written writeOds(const QString &path, Role role, TextSource &text);
Written writeOdp(const QString &path, Role role, TextSource &text);
Written writeRtf(const QString &path, Role role, TextSource &text);
// Format::TextUtf8, TextUtf16 or Text1252.
Written writeText(const QString &path, Format format, Role role, TextSource &text);
// Needs a QGuiApplication (fonts).
Written writePdf(const QString &path, Role role, TextSource &text);
// Paints one page of the PDF for each list of paragraphs (A4, one column); an error text or an
// empty one. The same paragraphs always make the same page.
QString paintPdf(const QString &path, const QString &title, const QList<QList<Paragraph>> &pages);
Written writeNotDocument(const QString &path, TextSource &text);
Written writeHtml(const QString &path, Role role, TextSource &text);
Written writeMail(const QString &path, Role role, TextSource &text);
// A zip of a text file and a picture; textBytes are the text file's.
Written writeArchive(const QString &path, Role role, TextSource &text);

// Writes `bytes` to `path`; an error text or an empty one.
QString writeFile(const QString &path, const QByteArray &bytes);

} // namespace corpus::detail
