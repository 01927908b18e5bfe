/*
 * Builds a corpus of test PDFs in two folders. For each of `count` documents it makes ten pages of
 * text from one TextSource, plants the word on the first page, and paints the ten-page PDF. It
 * then paints a one-page PDF of that same first page, under the same name, in the other folder.
 * Pages are drawn before the title, and all documents share one TextSource, so reordering these
 * calls changes every later document.
 */
#include "contentfirstpage.h"
#include "contentcorpusformats.h"
#include "contentcorpusmodel.h"

#include <QDir>

namespace corpus {

namespace {

constexpr int kPages = 10;

// A document's pages of text, the word planted on the first.
QList<QList<detail::Paragraph>> pagesWithWordOnFirst(detail::TextSource &text)
{
    QList<detail::Part> parts;
    for (int p = 0; p < kPages; ++p) {
        // Each page is a part of its own with its number as name, so the planting below can be
        // given the first page alone.
        detail::Part page{QStringLiteral("page %1").arg(p + 1), {}, 0, 1};
        page.formatting = false;
        page.apartByParagraph = false;
        page.paragraphs = text.pagesOfText(0.75, false);
        parts << page;
    }
    // Only the first part is handed over, so pages 2 to 10 keep text without the word.
    detail::plant(Role::WordOnly, {&parts.first()}, text);
    QList<QList<detail::Paragraph>> pages;
    for (const detail::Part &page : parts)
        pages << page.paragraphs;
    return pages;
}

} // namespace

QString writeFirstPageCorpus(const QString &root, int count, quint64 seed)
{
    QDir dir(root);
    if (!dir.mkpath(QLatin1String(kTenPagesFolder)) || !dir.mkpath(QLatin1String(kFirstPagesFolder)))
        return QStringLiteral("cannot create the folders in %1").arg(root);
    detail::TextSource text(seed);
    for (int i = 0; i < count; ++i) {
        // Zero-padded to three digits, e.g. i = 0 gives "/manual-001.pdf" and i = 41 gives
        // "/manual-042.pdf". The leading slash is there because the name is appended to a folder
        // path.
        const QString name = QStringLiteral("/manual-%1.pdf").arg(i + 1, 3, 10, QLatin1Char('0'));
        const QList<QList<detail::Paragraph>> pages = pagesWithWordOnFirst(text);
        const QString title = text.title();
        QString error = detail::paintPdf(dir.filePath(QLatin1String(kTenPagesFolder)) + name, title, pages);
        // The one-page copy is painted only after its ten-page PDF succeeded. The first error ends
        // the run and leaves the files already written.
        if (error.isEmpty())
            error = detail::paintPdf(dir.filePath(QLatin1String(kFirstPagesFolder)) + name, title, {pages.first()});
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

} // namespace corpus
