/*
 * Builds every file format of the content-search corpus from generated text. Each writer draws its
 * structure and sizes from a TextSource and gathers the text into labelled Parts. It lets plant
 * put the role's words into those Parts, and only then renders them into the format's markup, so
 * the markup holds the planted text and w.places names where it went. Zip-based formats collect
 * their entries in a ZipWriter, which deflates them through libzip and counts their uncompressed
 * bytes as textBytes; the other formats go through writeFile and count the file itself. Every
 * random choice in this file comes from the TextSource passed in, so moving a draw changes
 * everything drawn after it.
 */
#include "contentcorpusformats.h"

#include <QFile>
#include <QHash>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringConverter>
#include <QTextOption>

#include <zip.h>

namespace corpus::detail {

namespace {

// ---- zip packages ----

// Collects a package's parts and writes them through libzip, deflated (a part may ask to be stored,
// as OpenDocument's mimetype must be).
class ZipWriter {
public:
    void add(const char *name, const QString &xml, bool store = false) { add(name, xml.toUtf8(), store); }
    // Takes the bytes by value and moves them into the part list, so each part's data lives as
    // long as the writer. m_inflated adds up the sizes before compression, and write reports that
    // total as textBytes.
    void add(const char *name, QByteArray bytes, bool store = false)
    {
        m_inflated += bytes.size();
        m_parts.push_back({QByteArray(name), std::move(bytes), store});
    }
    // Writes the collected parts in the order they were added; ZIP_CREATE with ZIP_TRUNCATE
    // replaces any file already at path. On any failure the archive is discarded and only w.error
    // is set, so fileBytes and textBytes stay zero.
    Written write(const QString &path) const
    {
        Written w;
        int error = 0;
        // libzip reports a failure to open through `error`, which goes into the message as a
        // number.
        zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!archive) {
            w.error = QStringLiteral("cannot create %1 (libzip error %2)").arg(path).arg(error);
            return w;
        }
        for (const Part &part : m_parts) {
            // The buffers stay alive until zip_close, which reads them.
            zip_source_t *source = zip_source_buffer(archive, part.bytes.constData(), zip_uint64_t(part.bytes.size()),
                                                     0);
            // A null source counts as a failed add with index -1. zip_file_add takes over the
            // source only when it succeeds, so after a failed add the source is freed here.
            const zip_int64_t index = source ? zip_file_add(archive, part.name.constData(), source, ZIP_FL_ENC_UTF_8)
                                             : -1;
            if (index < 0) {
                if (source)
                    zip_source_free(source);
                w.error = QStringLiteral("cannot add %1 to %2: %3")
                              .arg(QString::fromLatin1(part.name), path, QString::fromLocal8Bit(zip_strerror(archive)));
                zip_discard(archive);
                return w;
            }
            // Compression is set per entry after it is added: stored for the parts that asked for
            // it (the OpenDocument mimetype, the archive's picture), deflated otherwise.
            zip_set_file_compression(archive, zip_uint64_t(index), part.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        }
        // zip_close is where libzip reads the buffers and writes the file. When it fails the
        // handle is still open, so it is discarded to release it.
        if (zip_close(archive) != 0) {
            w.error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(zip_strerror(archive)));
            zip_discard(archive);
            return w;
        }
        // fileBytes is the compressed size read back from disk after closing; textBytes is the
        // total of the parts before deflating.
        w.fileBytes = QFile(path).size();
        w.textBytes = m_inflated;
        return w;
    }

private:
    // One zip entry: its name inside the archive, its uncompressed bytes, and whether it is stored
    // rather than deflated.
    struct Part {
        QByteArray name, bytes;
        bool store = false;
    };
    std::vector<Part> m_parts;
    qint64 m_inflated = 0;
};

// The XML declaration that starts every XML part written in this file.
const QString kXmlHead = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");

// Escapes the four characters that would break element text or a double-quoted attribute, so "a &
// b <c>" becomes "a &amp; b &lt;c&gt;". Apostrophes pass through unchanged, which is enough
// because every attribute written here uses double quotes.
QString esc(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// Returns a revision id of eight uppercase hex digits: two zeros, then a draw from 0 to 0xFFFFFF
// padded to six digits. A draw of 0xABC gives 00000ABC. Each call uses one draw from the text
// source.
QString rsid(TextSource &text)
{
    return QStringLiteral("00%1").arg(text.between(0, 0xFFFFFF), 6, 16, QLatin1Char('0')).toUpper();
}

// Collects the addresses of the parts so that plant can change them in place. The pointers hold
// only while the list is not resized, so planting must finish before anything else is appended to
// parts.
QList<Part *> pointers(QList<Part> &parts)
{
    QList<Part *> list;
    for (Part &part : parts)
        list << &part;
    return list;
}

// The text of a presentation with the role's words planted in it (w.places; w.units counts the
// slides): every slide, a title and 3 to 7 points, followed by its speaker notes, which about half of
// the slides have (parts[2 s] is slide s + 1, parts[2 s + 1] its notes). Usually 4 to 20 slides, now
// and then up to 60.
QList<Part> slidesWithNotes(Role role, TextSource &text, Written &w)
{
    const int slides = text.chance(0.1) ? text.between(25, 60) : text.between(4, 20);
    QList<Part> parts;
    for (int s = 0; s < slides; ++s) {
        // The title becomes paragraph 0, which both presentation writers put in the title frame.
        // The fourth member is the part's weight: 12 for the third slide (s == 2), 3 for every
        // other slide.
        Part slide{QStringLiteral("slide %1").arg(s + 1), {text.single(text.title(2, 7))}, 0, s == 2 ? 12 : 3};
        for (int i = text.between(3, 7); i > 0; --i)
            slide.paragraphs << (text.chance(0.7) ? text.single(text.sentence(4, 14)) : text.paragraph(true, 1, 2));
        parts << slide;
        // A notes part is appended for every slide, even one that stays empty, so the index
        // pairing parts[2 s] and parts[2 s + 1] always holds. The writers skip notes that have no
        // paragraphs.
        Part notes{QStringLiteral("slide %1 notes").arg(s + 1), {}, 0, 4};
        if (text.chance(0.5)) {
            for (int i = text.between(1, 3); i > 0; --i)
                notes.paragraphs << text.paragraph(true, 1, 4);
        }
        parts << notes;
    }
    // Planting runs only once every slide and notes part exists, so it can choose among all of
    // them.
    w.places = plant(role, pointers(parts), text);
    w.units = slides;
    return parts;
}

// A table part: a heading row of titles, then rows of words and numbers.
Part tablePart(const QString &label, int columns, int rows, TextSource &text, double numbers = 0.5)
{
    // Cells are stored row by row in table.paragraphs, so cell (r, c) is paragraphs[r * columns +
    // c] and the count is always columns * rows. The Word, OpenDocument and RTF table writers rely
    // on that count to open and close their rows.
    Part table{label};
    table.columns = columns;
    for (int c = 0; c < columns; ++c)
        table.paragraphs << text.single(text.title(1, 2));
    for (int r = 1; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            table.paragraphs << text.single(c > 0 && text.chance(numbers) ? text.number() : text.title(1, 3));
    }
    return table;
}

// Builds [Content_Types].xml: defaults for .rels and .xml, then `defaults` (empty from every
// caller here), then the Override entries in the order given.
QString opcTypes(const QString &defaults, const QStringList &overrides)
{
    QString xml
        = kXmlHead
          + QStringLiteral(
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>")
          + defaults;
    for (const QString &o : overrides)
        xml += o;
    return xml + QStringLiteral("</Types>");
}

// Part names here start with a slash, as Override part names in a package do, while relationship
// targets are written relative.
QString opcOverride(const QString &part, const QString &type)
{
    return QStringLiteral("<Override PartName=\"%1\" ContentType=\"%2\"/>").arg(part, type);
}

struct Relationship {
    QString id, type, target;
};

// A bare type such as "styles" is put under the officeDocument relationships namespace. A full
// http URI is kept as it is; the core-properties type needs this because it sits under the package
// namespace.
QString opcRelationships(const QList<Relationship> &list)
{
    QString xml = kXmlHead
                  + QStringLiteral(
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    for (const Relationship &r : list) {
        const QString type = r.type.startsWith(QLatin1String("http"))
                                 ? r.type
                                 : QStringLiteral(
                                       "http://schemas.openxmlformats.org/officeDocument/2006/relationships/")
                                       + r.type;
        xml += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>").arg(r.id, type, r.target);
    }
    return xml + QStringLiteral("</Relationships>");
}

// Adds the package-level relationships: rId1 to the format's main part given as mainTarget, rId2
// and rId3 to the core and extended properties added here. Each caller must list both properties
// parts in its content types, as every writer here does with kCoreType and kAppType.
void addOpcProperties(ZipWriter &zip, TextSource &text, const QString &mainTarget)
{
    zip.add(
        "_rels/.rels",
        opcRelationships(
            {{QStringLiteral("rId1"), QStringLiteral("officeDocument"), mainTarget},
             {QStringLiteral("rId2"),
              QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"),
              QStringLiteral("docProps/core.xml")},
             {QStringLiteral("rId3"), QStringLiteral("extended-properties"), QStringLiteral("docProps/app.xml")}}));
    // Title and creator come from the word list and are escaped. The day is drawn from 1 to 28, so
    // it exists in whatever month is drawn.
    zip.add("docProps/core.xml",
            kXmlHead
                + QStringLiteral(
                      "<cp:coreProperties "
                      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>%1</dc:title>"
                      "<dc:creator>%2</dc:creator><dcterms:created xsi:type=\"dcterms:W3CDTF\">2026-%3-%4T09:00:00Z"
                      "</dcterms:created></cp:coreProperties>")
                      .arg(esc(text.title()), esc(text.title(2, 2)))
                      .arg(text.between(1, 12), 2, 10, QLatin1Char('0'))
                      .arg(text.between(1, 28), 2, 10, QLatin1Char('0')));
    zip.add("docProps/app.xml",
            kXmlHead
                + QStringLiteral(
                    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                    "<Application>Corpus generator</Application></Properties>"));
}

// The content-type prefix shared by the OOXML parts; the writers append names such as
// "wordprocessingml." to it.
const QString kTypeBase = QStringLiteral("application/vnd.openxmlformats-officedocument.");
const QString kCoreType = QStringLiteral("application/vnd.openxmlformats-package.core-properties+xml");
const QString kAppType = kTypeBase + QStringLiteral("extended-properties+xml");

// ---- Word ----

const QString kW = QStringLiteral("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"");

// Writes one w:r per run, each with its own rsid draw, Calibri at w:sz 22 (half-points, so 11 pt),
// and bold or italic set for both Latin and complex script. xml:space="preserve" keeps a run's
// leading blank, which the footnote text relies on.
QString docxRuns(const Paragraph &p, TextSource &text)
{
    QString xml;
    for (const Run &run : p.runs) {
        xml += QStringLiteral(
                   "<w:r w:rsidRPr=\"%1\"><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Calibri\"/>")
                   .arg(rsid(text));
        if (run.bold)
            xml += QLatin1String("<w:b/><w:bCs/>");
        if (run.italic)
            xml += QLatin1String("<w:i/><w:iCs/>");
        xml += QStringLiteral("<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"en-GB\"/></w:rPr>"
                              "<w:t xml:space=\"preserve\">%1</w:t></w:r>")
                   .arg(esc(run.text));
    }
    return xml;
}

QString docxParagraph(const Paragraph &p, TextSource &text, const QString &style = QString(),
                      const QString &tail = QString())
{
    // One rsid draw fills both rsidR and rsidRDefault (%1 appears twice) and another fills rsidP.
    // Both are drawn before any of the runs' rsids.
    QString xml = QStringLiteral("<w:p w:rsidR=\"%1\" w:rsidRDefault=\"%1\" w:rsidP=\"%2\"><w:pPr>")
                      .arg(rsid(text), rsid(text));
    // pStyle goes first inside w:pPr, ahead of spacing and justification, in the order the schema
    // sets.
    if (!style.isEmpty())
        xml += QStringLiteral("<w:pStyle w:val=\"%1\"/>").arg(style);
    xml += QLatin1String(
        "<w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/><w:jc w:val=\"both\"/></w:pPr>");
    // `tail` is placed after the runs inside the same w:p; this is how footnote reference runs
    // join a paragraph.
    return xml + docxRuns(p, text) + tail + QLatin1String("</w:p>");
}

QString docxTable(const Part &table, TextSource &text)
{
    // Widths are in twips. The table spans 5000 fiftieths of a percent, which is the full width,
    // and 9000 twips are split among the columns by integer division: 4 columns get 2250 each, 7
    // columns get 1285.
    const int width = 9000 / table.columns;
    QString xml = QLatin1String("<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>");
    for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        xml += QStringLiteral("<w:%1 w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>")
                   .arg(QLatin1String(side));
    xml += QLatin1String("</w:tblBorders><w:tblLook w:val=\"04A0\"/></w:tblPr><w:tblGrid>");
    for (int c = 0; c < table.columns; ++c)
        xml += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(width);
    xml += QLatin1String("</w:tblGrid>");
    // A row opens at each cell index that is a multiple of columns and closes after its last
    // column. This needs the cell count to be a multiple of columns, as tablePart makes it, or the
    // final w:tr would stay open.
    for (int i = 0; i < table.paragraphs.size(); ++i) {
        if (i % table.columns == 0)
            xml += QStringLiteral("<w:tr w:rsidR=\"%1\">").arg(rsid(text));
        xml += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/></w:tcPr>").arg(width)
               + docxParagraph(table.paragraphs.at(i), text) + QLatin1String("</w:tc>");
        if (i % table.columns == table.columns - 1)
            xml += QLatin1String("</w:tr>");
    }
    return xml + QLatin1String("</w:tbl>");
}

// The defaults repeat the font and spacing that docxRuns and docxParagraph also write inline.
// Heading1, FootnoteText and FootnoteReference are defined here because the body and footnotes
// refer to those style ids.
QString docxStyles()
{
    return kXmlHead
           + QStringLiteral(
               "<w:styles "
               "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docDefaults><w:rPrDefault>"
               "<w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Calibri\"/><w:sz w:val=\"22\"/>"
               "<w:szCs w:val=\"22\"/><w:lang w:val=\"en-GB\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
               "<w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
               "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
               "w:val=\"Normal\"/><w:qFormat/></w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn "
               "w:val=\"Normal\"/>"
               "<w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"0\"/>"
               "<w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"FootnoteText\"><w:name w:val=\"footnote text\"/>"
               "<w:basedOn w:val=\"Normal\"/><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:style>"
               "<w:style w:type=\"character\" w:styleId=\"FootnoteReference\"><w:name w:val=\"footnote reference\"/>"
               "<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr></w:style></w:styles>");
}

// A superscript run that references footnote `id`. Ids start at 1, because -1 and 0 belong to the
// separator notes in footnotes.xml.
QString footnoteReference(int id)
{
    return QStringLiteral(
               "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference w:id=\"%1\"/></w:r>")
        .arg(id);
}

} // namespace

Written writeDocx(const QString &path, Role role, TextSource &text)
{
    // Three documents in a hundred draw 20 to 60 pages; of the rest, one in five draws 5 to 15 and
    // the others 1 to 4. The body before the table gets 60 % of the pages and the body after it 40
    // %, so 10 pages split into 6 and 4.
    const double pages = text.chance(0.03)  ? text.between(20, 60)
                         : text.chance(0.2) ? text.between(5, 15)
                                            : text.between(1, 4);
    QList<Part> parts;
    parts << Part{QStringLiteral("body")};
    parts[0].paragraphs = text.pagesOfText(pages * 0.6, true);
    parts[0].weight = 40;
    const bool withTable = text.chance(0.6);
    // Without a table an empty Part still takes index 1, so the body after the table stays at
    // parts[2]; that empty part is never rendered.
    Part table = withTable ? tablePart(QStringLiteral("table"), text.between(3, 6), text.between(4, 14), text) : Part{};
    table.weight = 10;
    parts << table;
    parts << Part{QStringLiteral("body after the table")};
    parts[2].paragraphs = text.pagesOfText(pages * 0.4, true);
    parts[2].weight = 25;
    parts << Part{QStringLiteral("header"), {text.single(text.title(3, 6))}, 0, 6};
    parts << Part{QStringLiteral("footer"), {text.single(text.title(2, 4))}, 0, 4};
    // The footnotes form a part of their own, so plant can place words in footnotes.xml.
    Part notes{QStringLiteral("footnote"), {}, 0, 10};
    for (int i = text.between(1, 4); i > 0; --i)
        notes.paragraphs << text.paragraph(true, 1, 2);
    parts << notes;
    Written w;
    w.places = plant(role, pointers(parts), text);
    w.units = int(pages);

    const Part &body = parts[0], &after = parts[2];
    const Part &footnotes = parts[5];
    QString document = kXmlHead + QStringLiteral("<w:document %1><w:body>").arg(kW);
    int footnote = 0;
    // Each paragraph index that is a multiple of 7 gets a Heading1 drawn fresh from the word list.
    // Headings belong to no part, so they never hold planted words; 15 paragraphs get headings
    // before paragraphs 0, 7 and 14.
    const auto bodyParagraphs = [&](const Part &part) {
        for (int i = 0; i < part.paragraphs.size(); ++i) {
            if (i % 7 == 0)
                document += docxParagraph(text.single(text.title()), text, QStringLiteral("Heading1"));
            // While notes remain, a reference is added with chance 0.15; once all are used the
            // chance is no longer drawn. Numbering 1, 2 and so on follows body order, which is the
            // order footnotes.xml uses below.
            const bool noted = footnote < footnotes.paragraphs.size() && text.chance(0.15);
            document += docxParagraph(part.paragraphs.at(i), text, QString(),
                                      noted ? footnoteReference(++footnote) : QString());
        }
    };
    bodyParagraphs(body);
    if (withTable)
        document += docxTable(parts[1], text);
    bodyParagraphs(after);
    // A paragraph built from an empty string follows the last body text.
    document += docxParagraph(text.single(QString()), text);
    // Footnotes the body did not get to are referenced from a last paragraph.
    QString rest;
    while (footnote < footnotes.paragraphs.size())
        rest += footnoteReference(++footnote);
    // With 3 notes and only note 1 referenced in the body, this closing sentence carries
    // references 2 and 3. When the body already used every note, no such paragraph is written.
    if (!rest.isEmpty())
        document += docxParagraph(text.single(text.sentence()), text, QString(), rest);
    // rId4 and rId5 here must match the header and footer entries in word/_rels/document.xml.rels.
    // The page is A4 in twips with one-inch margins.
    document += QLatin1String(
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId4\"/>"
        "<w:footerReference w:type=\"default\" r:id=\"rId5\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
        "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" "
        "w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>");

    // The separator (-1) and continuation separator (0) come first; settings.xml names the same
    // two ids.
    QString notesXml = kXmlHead
                       + QStringLiteral(
                             "<w:footnotes %1><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/>"
                             "</w:r></w:p></w:footnote><w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p>"
                             "<w:r><w:continuationSeparator/></w:r></w:p></w:footnote>")
                             .arg(kW);
    for (int i = 0; i < footnotes.paragraphs.size(); ++i) {
        // Works on a copy, so the planted part itself is left unchanged. A blank goes before the
        // first run so the note text does not touch the footnote mark; every footnote paragraph
        // must therefore have at least one run.
        Paragraph note = footnotes.paragraphs.at(i);
        note.runs.first().text.prepend(QLatin1Char(' '));
        // Note i is written with id i + 1, the same numbers that footnoteReference(++footnote)
        // gave in the body.
        notesXml += QStringLiteral(
                        "<w:footnote w:id=\"%1\"><w:p><w:pPr><w:pStyle w:val=\"FootnoteText\"/></w:pPr><w:r><w:rPr>"
                        "<w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteRef/></w:r>%2</w:p></w:footnote>")
                        .arg(i + 1)
                        .arg(docxRuns(note, text));
    }
    notesXml += QLatin1String("</w:footnotes>");

    ZipWriter zip;
    const QString wml = kTypeBase + QStringLiteral("wordprocessingml.");
    // Each part added below has its own Override except the .rels files, which the rels default
    // covers.
    zip.add("[Content_Types].xml",
            opcTypes(QString(),
                     {opcOverride(QStringLiteral("/word/document.xml"), wml + QStringLiteral("document.main+xml")),
                      opcOverride(QStringLiteral("/word/styles.xml"), wml + QStringLiteral("styles+xml")),
                      opcOverride(QStringLiteral("/word/settings.xml"), wml + QStringLiteral("settings+xml")),
                      opcOverride(QStringLiteral("/word/header1.xml"), wml + QStringLiteral("header+xml")),
                      opcOverride(QStringLiteral("/word/footer1.xml"), wml + QStringLiteral("footer+xml")),
                      opcOverride(QStringLiteral("/word/footnotes.xml"), wml + QStringLiteral("footnotes+xml")),
                      opcOverride(QStringLiteral("/docProps/core.xml"), kCoreType),
                      opcOverride(QStringLiteral("/docProps/app.xml"), kAppType)}));
    addOpcProperties(zip, text, QStringLiteral("word/document.xml"));
    zip.add("word/_rels/document.xml.rels",
            opcRelationships({{QStringLiteral("rId1"), QStringLiteral("styles"), QStringLiteral("styles.xml")},
                              {QStringLiteral("rId2"), QStringLiteral("settings"), QStringLiteral("settings.xml")},
                              {QStringLiteral("rId3"), QStringLiteral("footnotes"), QStringLiteral("footnotes.xml")},
                              {QStringLiteral("rId4"), QStringLiteral("header"), QStringLiteral("header1.xml")},
                              {QStringLiteral("rId5"), QStringLiteral("footer"), QStringLiteral("footer1.xml")}}));
    zip.add("word/document.xml", document);
    zip.add("word/styles.xml", docxStyles());
    zip.add("word/settings.xml", kXmlHead
                                     + QStringLiteral("<w:settings %1><w:footnotePr><w:footnote w:id=\"-1\"/>"
                                                      "<w:footnote w:id=\"0\"/></w:footnotePr></w:settings>")
                                           .arg(kW));
    zip.add("word/header1.xml",
            kXmlHead + QStringLiteral("<w:hdr %1>%2</w:hdr>").arg(kW, docxParagraph(parts[3].paragraphs[0], text)));
    zip.add("word/footer1.xml",
            kXmlHead + QStringLiteral("<w:ftr %1>%2</w:ftr>").arg(kW, docxParagraph(parts[4].paragraphs[0], text)));
    zip.add("word/footnotes.xml", notesXml);
    // Only the sizes and the error are taken from the zip result; places and units were already
    // set during planting.
    const Written z = zip.write(path);
    w.fileBytes = z.fileBytes, w.textBytes = z.textBytes, w.error = z.error;
    return w;
}

// ---- Excel ----

namespace {

// Turns a zero-based column into spreadsheet letters in bijective base 26: 0 gives A and 25 gives
// Z. For 26 the loop starts at 27, writes A as the last letter, continues with 1 and prepends
// another A, giving AA.
QString columnName(int column)
{
    QString name;
    for (++column; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

const QString kSheetNs = QStringLiteral(
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"");

// A single unformatted run becomes a bare t element; otherwise each run gets an r, with properties
// only when it is bold or italic. The XML text also serves as the shared-string key, so the same
// words with different formatting become two entries.
QString richText(const Paragraph &p)
{
    if (p.runs.size() == 1 && !p.runs[0].bold && !p.runs[0].italic)
        return QStringLiteral("<t xml:space=\"preserve\">%1</t>").arg(esc(p.runs[0].text));
    QString xml;
    for (const Run &run : p.runs) {
        xml += QLatin1String("<r>");
        if (run.bold || run.italic)
            xml += QStringLiteral("<rPr>%1%2<sz val=\"11\"/><rFont val=\"Calibri\"/></rPr>")
                       .arg(run.bold ? QStringLiteral("<b/>") : QString(),
                            run.italic ? QStringLiteral("<i/>") : QString());
        xml += QStringLiteral("<t xml:space=\"preserve\">%1</t></r>").arg(esc(run.text));
    }
    return xml;
}

// Sheet names: a word and the sheet's number keep them short (31 characters at most, planted words
// included) and different from one another.
QList<Part> sheetParts(int sheets, TextSource &text, bool formatting)
{
    QList<Part> parts;
    // Sheet names form a part of their own at weight 5, so plant can put words into a sheet name
    // too. This part has formatting off, while the sheets follow the caller's flag.
    Part names{QStringLiteral("sheet names"), {}, 0, 5};
    names.formatting = false;
    for (int s = 0; s < sheets; ++s) {
        // The word is cut to 10 characters before a space and the sheet number are added; with at
        // most 4 sheets the number is a single digit.
        QString name = text.capitalisedWord().left(10);
        names.paragraphs << text.single(name + QLatin1Char(' ') + QString::number(s + 1));
        // Three sheets in a hundred get 800 to 3000 rows, the rest 20 to 300; columns range from 4
        // to 10.
        const int rows = text.chance(0.03) ? text.between(800, 3000) : text.between(20, 300);
        Part sheet = tablePart(QString(), text.between(4, 10), rows, text, 0.65);
        // Every sheet but the second gets weight 12.
        sheet.weight = s == 1 ? 30 : 12; // the second sheet, where a planted word is easiest to miss
        sheet.formatting = formatting;
        parts << sheet;
    }
    // The names part is prepended after the loop, so it sits at parts[0] with one paragraph per
    // sheet, and sheet s is parts[s + 1].
    parts.prepend(names);
    // Labels are set after the shift, so the first sheet is labelled "sheet 1" and the names part
    // keeps its own label.
    for (int s = 1; s < parts.size(); ++s)
        parts[s].label = QStringLiteral("sheet %1").arg(s);
    return parts;
}

} // namespace

// Plants across the names part and every sheet. It then writes one worksheet per sheet, a workbook
// that names them, and a shared-string table filled while the cells are written.
Written writeXlsx(const QString &path, Role role, TextSource &text)
{
    const int sheets = text.between(1, 4);
    QList<Part> parts = sheetParts(sheets, text, true);
    Written w;
    w.places = plant(role, pointers(parts), text);
    w.units = sheets;

    ZipWriter zip;
    QStringList overrides{
        opcOverride(QStringLiteral("/xl/workbook.xml"), kTypeBase + QStringLiteral("spreadsheetml.sheet.main+xml")),
        opcOverride(QStringLiteral("/xl/styles.xml"), kTypeBase + QStringLiteral("spreadsheetml.styles+xml")),
        opcOverride(QStringLiteral("/xl/sharedStrings.xml"),
                    kTypeBase + QStringLiteral("spreadsheetml.sharedStrings+xml")),
        opcOverride(QStringLiteral("/docProps/core.xml"), kCoreType),
        opcOverride(QStringLiteral("/docProps/app.xml"), kAppType)};
    QList<Relationship> rels;
    QString workbook = kXmlHead + QStringLiteral("<workbook %1><sheets>").arg(kSheetNs);
    QHash<QString, int> shared;
    QStringList sharedXml;
    int sharedCount = 0;
    for (int s = 0; s < sheets; ++s) {
        const Part &sheet = parts.at(s + 1);
        const QString name = parts[0].paragraphs.at(s).plain();
        // sheetId and r:id share the number s + 1. Worksheets therefore use rId1 to rIdN, and
        // styles and sharedStrings take rId(N+1) and rId(N+2) below.
        workbook += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(esc(name)).arg(s + 1);
        rels << Relationship{QStringLiteral("rId%1").arg(s + 1), QStringLiteral("worksheet"),
                             QStringLiteral("worksheets/sheet%1.xml").arg(s + 1)};
        overrides << opcOverride(QStringLiteral("/xl/worksheets/sheet%1.xml").arg(s + 1),
                                 kTypeBase + QStringLiteral("spreadsheetml.worksheet+xml"));
        // Cells come from tablePart in full rows, so this division leaves no remainder.
        const int rows = int(sheet.paragraphs.size()) / sheet.columns;
        // The dimension runs from A1 to the last column and row: 5 columns and 120 rows give
        // A1:E120.
        QString xml = kXmlHead
                      + QStringLiteral(
                            "<worksheet %1><dimension ref=\"A1:%2%3\"/><sheetViews><sheetView workbookViewId=\"0\"/>"
                            "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><sheetData>")
                            .arg(kSheetNs, columnName(sheet.columns - 1))
                            .arg(rows);
        for (int r = 0; r < rows; ++r) {
            xml += QStringLiteral("<row r=\"%1\" spans=\"1:%2\">").arg(r + 1).arg(sheet.columns);
            for (int c = 0; c < sheet.columns; ++c) {
                const Paragraph &cell = sheet.paragraphs.at(r * sheet.columns + c);
                const QString ref = columnName(c) + QString::number(r + 1);
                // Number cells are written as plain values with no type and no string entry.
                if (cell.isNumber()) {
                    xml += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, cell.runs[0].text);
                } else if (text.chance(0.05)) {
                    xml += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is>%2</is></c>").arg(ref, richText(cell));
                } else {
                    const QString rich = richText(cell);
                    // Cells with the same XML share one entry: the hash maps the XML to its index
                    // in sharedXml. Alpha, Beta, Alpha give indexes 0, 1, 0, and end with count 3
                    // and uniqueCount 2.
                    auto it = shared.find(rich);
                    if (it == shared.end()) {
                        it = shared.insert(rich, int(sharedXml.size()));
                        sharedXml << rich;
                    }
                    ++sharedCount;
                    // Shared-string cells in the heading row take style 1, the bold font in
                    // styles.xml; numeric and inline cells carry no style.
                    xml += QStringLiteral("<c r=\"%1\"%2 t=\"s\"><v>%3</v></c>")
                               .arg(ref, r == 0 ? QStringLiteral(" s=\"1\"") : QString())
                               .arg(*it);
                }
            }
            xml += QLatin1String("</row>");
        }
        xml += QLatin1String(
            "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
            "footer=\"0.3\"/></worksheet>");
        // add copies the name into the part list, so the temporary Latin-1 buffer only needs to
        // last for this call.
        zip.add(QStringLiteral("xl/worksheets/sheet%1.xml").arg(s + 1).toLatin1().constData(), xml);
    }
    workbook += QLatin1String("</sheets></workbook>");
    rels << Relationship{QStringLiteral("rId%1").arg(sheets + 1), QStringLiteral("styles"),
                         QStringLiteral("styles.xml")}
         << Relationship{QStringLiteral("rId%1").arg(sheets + 2), QStringLiteral("sharedStrings"),
                         QStringLiteral("sharedStrings.xml")};
    QString sst = kXmlHead
                  + QStringLiteral("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                   "count=\"%1\" uniqueCount=\"%2\">")
                        .arg(sharedCount)
                        .arg(sharedXml.size());
    for (const QString &si : sharedXml)
        sst += QLatin1String("<si>") + si + QLatin1String("</si>");
    sst += QLatin1String("</sst>");

    // Content types are written after the loop because each worksheet added its own Override while
    // it was written.
    zip.add("[Content_Types].xml", opcTypes(QString(), overrides));
    addOpcProperties(zip, text, QStringLiteral("xl/workbook.xml"));
    zip.add("xl/workbook.xml", workbook);
    zip.add("xl/_rels/workbook.xml.rels", opcRelationships(rels));
    zip.add("xl/sharedStrings.xml", sst);
    // Two fonts and two cell formats: format 0 uses the normal font and format 1 the bold one,
    // which the heading row uses. The fills are none and gray125.
    zip.add(
        "xl/styles.xml",
        kXmlHead
            + QStringLiteral(
                "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts "
                "count=\"2\"><font>"
                "<sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font><font><b/><sz val=\"11\"/><name "
                "val=\"Calibri\"/>"
                "<family val=\"2\"/></font></fonts><fills count=\"2\"><fill><patternFill "
                "patternType=\"none\"/></fill><fill>"
                "<patternFill patternType=\"gray125\"/></fill></fills><borders "
                "count=\"1\"><border><left/><right/><top/><bottom/>"
                "<diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                "borderId=\"0\" "
                "xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                "applyFont=\"1\"/></cellXfs>"
                "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
                "builtinId=\"0\"/></cellStyles></styleSheet>"));
    const Written z = zip.write(path);
    w.fileBytes = z.fileBytes, w.textBytes = z.textBytes, w.error = z.error;
    return w;
}

// ---- PowerPoint ----

namespace {

const QString kPresNs = QStringLiteral(
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"");
// The group properties that begin each spTree, with zero offset and size.
const QString kGroup = QStringLiteral(
    "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>"
    "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/>"
    "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>");
const QString kColourMap = QStringLiteral(
    "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
    "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
    "hlink=\"hlink\" folHlink=\"folHlink\"/>");

// Renders paragraphs from `first` up to, but not including, `end`: (0, 1) is the title alone and
// (1, size) the points. Bold and italic become attributes, and an empty range gives an empty
// string.
QString drawingParagraphs(const QList<Paragraph> &paragraphs, int first, int end)
{
    QString xml;
    for (int i = first; i < end; ++i) {
        xml += QLatin1String("<a:p>");
        for (const Run &run : paragraphs.at(i).runs)
            xml += QStringLiteral("<a:r><a:rPr lang=\"en-GB\"%1%2 dirty=\"0\"/><a:t>%3</a:t></a:r>")
                       .arg(run.bold ? QStringLiteral(" b=\"1\"") : QString(),
                            run.italic ? QStringLiteral(" i=\"1\"") : QString(), esc(run.text));
        xml += QLatin1String("<a:endParaRPr lang=\"en-GB\" dirty=\"0\"/></a:p>");
    }
    return xml;
}

// A rectangle placeholder measured in EMUs. x and width are fixed; y and height come from the
// caller. `placeholder` is the p:ph element that links the shape to the layout.
QString shape(int id, const QString &name, const QString &placeholder, int y, int height, const QString &paragraphs)
{
    return QStringLiteral(
               "<p:sp><p:nvSpPr><p:cNvPr id=\"%1\" name=\"%2\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr>"
               "<p:nvPr>%3</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"838200\" y=\"%4\"/><a:ext cx=\"10515600\" "
               "cy=\"%5\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody>"
               "<a:bodyPr wrap=\"square\"><a:normAutofit/></a:bodyPr><a:lstStyle/>%6</p:txBody></p:sp>")
        .arg(id)
        .arg(name, placeholder)
        .arg(y)
        .arg(height)
        .arg(paragraphs);
}

// A minimal theme: dk1 and lt1 as system colours, the ten names below paired by index with the ten
// values, one font scheme, and three of each fill, line and effect style. The same text serves
// both theme1 and theme2.
QString theme()
{
    QString colours;
    const char *const names[] = {"dk2",     "lt2",     "accent1", "accent2", "accent3",
                                 "accent4", "accent5", "accent6", "hlink",   "folHlink"};
    const char *const values[] = {"44546A", "E7E6E6", "4472C4", "ED7D31", "A5A5A5",
                                  "FFC000", "5B9BD5", "70AD47", "0563C1", "954F72"};
    for (int i = 0; i < 10; ++i)
        colours += QStringLiteral("<a:%1><a:srgbClr val=\"%2\"/></a:%1>")
                       .arg(QLatin1String(names[i]), QLatin1String(values[i]));
    const QString fill = QStringLiteral("<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>");
    const QString line = QStringLiteral("<a:ln w=\"6350\">") + fill + QStringLiteral("</a:ln>");
    const QString effect = QStringLiteral("<a:effectStyle><a:effectLst/></a:effectStyle>");
    return kXmlHead
           + QStringLiteral(
                 "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                 "name=\"Plain\"><a:themeElements>"
                 "<a:clrScheme name=\"Plain\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1><a:lt1>"
                 "<a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>%1</a:clrScheme><a:fontScheme name=\"Plain\">"
                 "<a:majorFont><a:latin typeface=\"Calibri Light\"/><a:ea typeface=\"\"/><a:cs "
                 "typeface=\"\"/></a:majorFont>"
                 "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont>"
                 "</a:fontScheme><a:fmtScheme name=\"Plain\"><a:fillStyleLst>%2</a:fillStyleLst><a:lnStyleLst>%3"
                 "</a:lnStyleLst><a:effectStyleLst>%4</a:effectStyleLst><a:bgFillStyleLst>%2</a:bgFillStyleLst>"
                 "</a:fmtScheme></a:themeElements></a:theme>")
                 .arg(colours, fill + fill + fill, line + line + line, effect + effect + effect);
}

} // namespace

// Takes the slides and notes already planted by slidesWithNotes and writes one slide part per
// slide, plus a notes slide only where the notes have text, around a single master, layout, notes
// master and two themes.
Written writePptx(const QString &path, Role role, TextSource &text)
{
    Written w;
    const QList<Part> parts = slidesWithNotes(role, text, w);
    const int slides = w.units;

    ZipWriter zip;
    const QString pml = kTypeBase + QStringLiteral("presentationml.");
    QStringList overrides{
        opcOverride(QStringLiteral("/ppt/presentation.xml"), pml + QStringLiteral("presentation.main+xml")),
        opcOverride(QStringLiteral("/ppt/slideMasters/slideMaster1.xml"), pml + QStringLiteral("slideMaster+xml")),
        opcOverride(QStringLiteral("/ppt/slideLayouts/slideLayout1.xml"), pml + QStringLiteral("slideLayout+xml")),
        opcOverride(QStringLiteral("/ppt/notesMasters/notesMaster1.xml"), pml + QStringLiteral("notesMaster+xml")),
        opcOverride(QStringLiteral("/ppt/theme/theme1.xml"), kTypeBase + QStringLiteral("theme+xml")),
        opcOverride(QStringLiteral("/ppt/theme/theme2.xml"), kTypeBase + QStringLiteral("theme+xml")),
        opcOverride(QStringLiteral("/docProps/core.xml"), kCoreType),
        opcOverride(QStringLiteral("/docProps/app.xml"), kAppType)};
    // rId1 to rId3 go to the master, notes master and theme; slides start at rId10, so the two
    // ranges never overlap.
    QList<Relationship> rels{
        {QStringLiteral("rId1"), QStringLiteral("slideMaster"), QStringLiteral("slideMasters/slideMaster1.xml")},
        {QStringLiteral("rId2"), QStringLiteral("notesMaster"), QStringLiteral("notesMasters/notesMaster1.xml")},
        {QStringLiteral("rId3"), QStringLiteral("theme"), QStringLiteral("theme/theme1.xml")}};
    QString slideIds;
    for (int s = 0; s < slides; ++s) {
        const Part &slide = parts.at(2 * s), &notes = parts.at(2 * s + 1);
        const QString n = QString::number(s + 1);
        rels << Relationship{QStringLiteral("rId%1").arg(s + 10), QStringLiteral("slide"),
                             QStringLiteral("slides/slide%1.xml").arg(n)};
        // Slide ids count up from 256, the lowest PresentationML allows; r:id points to the
        // slide's relationship added just above.
        slideIds += QStringLiteral("<p:sldId id=\"%1\" r:id=\"rId%2\"/>").arg(256 + s).arg(s + 10);
        overrides << opcOverride(QStringLiteral("/ppt/slides/slide%1.xml").arg(n), pml + QStringLiteral("slide+xml"));
        // Shape 2 is the title and takes paragraph 0 only; shape 3 is the content placeholder and
        // takes paragraphs 1 onwards.
        const QString shapes = shape(2, QStringLiteral("Title 1"), QStringLiteral("<p:ph type=\"title\"/>"), 365125,
                                     1325563, drawingParagraphs(slide.paragraphs, 0, 1))
                               + shape(3, QStringLiteral("Content Placeholder 2"), QStringLiteral("<p:ph idx=\"1\"/>"),
                                       1825625, 4351338,
                                       drawingParagraphs(slide.paragraphs, 1, int(slide.paragraphs.size())));
        zip.add(QStringLiteral("ppt/slides/slide%1.xml").arg(n).toLatin1().constData(),
                kXmlHead
                    + QStringLiteral(
                          "<p:sld %1><p:cSld><p:spTree>%2%3</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/>"
                          "</p:clrMapOvr></p:sld>")
                          .arg(kPresNs, kGroup, shapes));
        // Each slide links to the single layout as rId1, and to its notes slide as rId2 only when
        // the notes part has paragraphs.
        QList<Relationship> slideRels{{QStringLiteral("rId1"), QStringLiteral("slideLayout"),
                                       QStringLiteral("../slideLayouts/slideLayout1.xml")}};
        // Empty notes produce no notes slide and no Override, so a presentation has only as many
        // notes slides as it has non-empty notes.
        if (!notes.paragraphs.isEmpty()) {
            slideRels << Relationship{QStringLiteral("rId2"), QStringLiteral("notesSlide"),
                                      QStringLiteral("../notesSlides/notesSlide%1.xml").arg(n)};
            overrides << opcOverride(QStringLiteral("/ppt/notesSlides/notesSlide%1.xml").arg(n),
                                     pml + QStringLiteral("notesSlide+xml"));
            const QString image = QStringLiteral(
                "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Slide Image Placeholder 1\"/><p:cNvSpPr>"
                "<a:spLocks noGrp=\"1\" noRot=\"1\" noChangeAspect=\"1\"/></p:cNvSpPr><p:nvPr>"
                "<p:ph type=\"sldImg\"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>");
            zip.add(QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(n).toLatin1().constData(),
                    kXmlHead
                        + QStringLiteral("<p:notes %1><p:cSld><p:spTree>%2%3%4</p:spTree></p:cSld><p:clrMapOvr>"
                                         "<a:masterClrMapping/></p:clrMapOvr></p:notes>")
                              .arg(kPresNs, kGroup, image,
                                   shape(3, QStringLiteral("Notes Placeholder 2"),
                                         QStringLiteral("<p:ph type=\"body\" idx=\"1\"/>"), 4400550, 3600450,
                                         drawingParagraphs(notes.paragraphs, 0, int(notes.paragraphs.size())))));
            // A notes slide links back to its slide and to the notes master, which uses theme2.
            zip.add(QStringLiteral("ppt/notesSlides/_rels/notesSlide%1.xml.rels").arg(n).toLatin1().constData(),
                    opcRelationships({{QStringLiteral("rId1"), QStringLiteral("notesMaster"),
                                       QStringLiteral("../notesMasters/notesMaster1.xml")},
                                      {QStringLiteral("rId2"), QStringLiteral("slide"),
                                       QStringLiteral("../slides/slide%1.xml").arg(n)}}));
        }
        zip.add(QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(n).toLatin1().constData(),
                opcRelationships(slideRels));
    }
    // Content types come last because each slide and notes slide added its Override inside the
    // loop.
    zip.add("[Content_Types].xml", opcTypes(QString(), overrides));
    addOpcProperties(zip, text, QStringLiteral("ppt/presentation.xml"));
    // The presentation refers to the master as rId1 and the notes master as rId2, which match the
    // first entries of `rels`; slideIds lists the slides in order.
    zip.add("ppt/presentation.xml",
            kXmlHead
                + QStringLiteral(
                      "<p:presentation %1 saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
                      "r:id=\"rId1\"/></p:sldMasterIdLst><p:notesMasterIdLst><p:notesMasterId r:id=\"rId2\"/>"
                      "</p:notesMasterIdLst><p:sldIdLst>%2</p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/>"
                      "<p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>")
                      .arg(kPresNs, slideIds));
    zip.add("ppt/_rels/presentation.xml.rels", opcRelationships(rels));
    zip.add("ppt/slideMasters/slideMaster1.xml",
            kXmlHead
                + QStringLiteral("<p:sldMaster %1><p:cSld><p:spTree>%2</p:spTree></p:cSld>%3<p:sldLayoutIdLst>"
                                 "<p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>")
                      .arg(kPresNs, kGroup, kColourMap));
    zip.add(
        "ppt/slideMasters/_rels/slideMaster1.xml.rels",
        opcRelationships({{QStringLiteral("rId1"), QStringLiteral("slideLayout"),
                           QStringLiteral("../slideLayouts/slideLayout1.xml")},
                          {QStringLiteral("rId2"), QStringLiteral("theme"), QStringLiteral("../theme/theme1.xml")}}));
    zip.add("ppt/slideLayouts/slideLayout1.xml",
            kXmlHead
                + QStringLiteral(
                      "<p:sldLayout %1 type=\"obj\" preserve=\"1\"><p:cSld name=\"Title and Content\"><p:spTree>%2"
                      "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>")
                      .arg(kPresNs, kGroup));
    zip.add("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
            opcRelationships({{QStringLiteral("rId1"), QStringLiteral("slideMaster"),
                               QStringLiteral("../slideMasters/slideMaster1.xml")}}));
    zip.add("ppt/notesMasters/notesMaster1.xml",
            kXmlHead
                + QStringLiteral("<p:notesMaster %1><p:cSld><p:spTree>%2</p:spTree></p:cSld>%3</p:notesMaster>")
                      .arg(kPresNs, kGroup, kColourMap));
    zip.add(
        "ppt/notesMasters/_rels/notesMaster1.xml.rels",
        opcRelationships({{QStringLiteral("rId1"), QStringLiteral("theme"), QStringLiteral("../theme/theme2.xml")}}));
    zip.add("ppt/theme/theme1.xml", theme());
    zip.add("ppt/theme/theme2.xml", theme());
    const Written z = zip.write(path);
    w.fileBytes = z.fileBytes, w.textBytes = z.textBytes, w.error = z.error;
    return w;
}

// ---- OpenDocument ----

namespace {

const QString kOdfNs = QStringLiteral(
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "office:version=\"1.3\"");

const QString kSpanStyles = QStringLiteral(
    "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties "
    "fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"T2\" style:family=\"text\"><style:text-properties "
    "fo:font-style=\"italic\"/></style:style>"
    "<style:style style:name=\"T3\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\" "
    "fo:font-style=\"italic\"/>"
    "</style:style>");

// The style number adds 1 for bold and 2 for italic, selecting T1, T2 or T3 from kSpanStyles; a
// bold italic run gives 3 and so T3. Plain runs are written as escaped text with no span.
QString odfSpans(const Paragraph &p)
{
    QString xml;
    for (const Run &run : p.runs) {
        const int style = (run.bold ? 1 : 0) + (run.italic ? 2 : 0);
        if (style)
            xml += QStringLiteral("<text:span text:style-name=\"T%1\">%2</text:span>").arg(style).arg(esc(run.text));
        else
            xml += esc(run.text);
    }
    return xml;
}

// `tail` is placed inside the text:p after the spans; writeOdt uses it to attach a footnote.
QString odfParagraph(const Paragraph &p, const QString &tail = QString())
{
    return QStringLiteral("<text:p text:style-name=\"Standard\">%1%2</text:p>").arg(odfSpans(p), tail);
}

// Declares one table-column repeated `columns` times, then opens and closes rows the same way as
// the Word table, so the cell count must be a multiple of columns. A number cell uses the same
// text both as office:value and as its shown paragraph.
QString odfTable(const Part &table, const QString &name)
{
    QString xml = QStringLiteral(
                      "<table:table table:name=\"%1\"><table:table-column table:number-columns-repeated=\"%2\"/>")
                      .arg(esc(name))
                      .arg(table.columns);
    for (int i = 0; i < table.paragraphs.size(); ++i) {
        if (i % table.columns == 0)
            xml += QLatin1String("<table:table-row>");
        const Paragraph &cell = table.paragraphs.at(i);
        if (cell.isNumber())
            xml += QStringLiteral("<table:table-cell office:value-type=\"float\" "
                                  "office:value=\"%1\"><text:p>%1</text:p></table:table-cell>")
                       .arg(cell.runs[0].text);
        else
            xml += QStringLiteral(
                       "<table:table-cell office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>")
                       .arg(odfSpans(cell));
        if (i % table.columns == table.columns - 1)
            xml += QLatin1String("</table:table-row>");
    }
    return xml + QLatin1String("</table:table>");
}

Written writeOdf(const QString &path, const char *mimeType, const QString &content, const QString &styles,
                 TextSource &text)
{
    ZipWriter zip;
    zip.add("mimetype", QByteArray(mimeType), true);
    zip.add("META-INF/manifest.xml",
            kXmlHead
                + QStringLiteral(
                      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                      "manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
                      "manifest:media-type=\"%1\"/><manifest:file-entry manifest:full-path=\"content.xml\" "
                      "manifest:media-type=\"text/xml\"/><manifest:file-entry manifest:full-path=\"styles.xml\" "
                      "manifest:media-type=\"text/xml\"/><manifest:file-entry manifest:full-path=\"meta.xml\" "
                      "manifest:media-type=\"text/xml\"/></manifest:manifest>")
                      .arg(QLatin1String(mimeType)));
    zip.add("content.xml", content);
    zip.add("styles.xml", styles);
    // The meta title is a fresh draw from the word list, never planted.
    zip.add(
        "meta.xml",
        kXmlHead
            + QStringLiteral("<office:document-meta %1><office:meta><meta:generator>Corpus generator</meta:generator>"
                             "<dc:title>%2</dc:title></office:meta></office:document-meta>")
                  .arg(kOdfNs, esc(text.title())));
    return zip.write(path);
}

// `pageLayout` goes into the automatic styles and `masterPage` into the master styles; the
// Standard paragraph style is defined here because every text:p refers to it.
QString odfStyles(const QString &pageLayout, const QString &masterPage)
{
    return kXmlHead
           + QStringLiteral(
                 "<office:document-styles %1><office:styles><style:style style:name=\"Standard\" "
                 "style:family=\"paragraph\"/>"
                 "</office:styles><office:automatic-styles>%2</office:automatic-styles><office:master-styles>%3"
                 "</office:master-styles></office:document-styles>")
                 .arg(kOdfNs, pageLayout, masterPage);
}

} // namespace

// Uses the same page draw and part order as writeDocx, without a footnote part. The header and
// footer go into styles.xml through the master page; footnotes are added while rendering and never
// planted.
Written writeOdt(const QString &path, Role role, TextSource &text)
{
    const double pages = text.chance(0.03)  ? text.between(20, 60)
                         : text.chance(0.2) ? text.between(5, 15)
                                            : text.between(1, 4);
    QList<Part> parts;
    // The fourth member is the weight, matching the values writeDocx sets field by field: 40 for
    // the body, 25 after the table.
    parts << Part{QStringLiteral("body"), text.pagesOfText(pages * 0.6, true), 0, 40};
    const bool withTable = text.chance(0.6);
    parts << (withTable ? tablePart(QStringLiteral("table"), text.between(3, 6), text.between(4, 14), text) : Part{});
    parts[1].weight = 10;
    parts << Part{QStringLiteral("body after the table"), text.pagesOfText(pages * 0.4, true), 0, 25};
    parts << Part{QStringLiteral("header"), {text.single(text.title(3, 6))}, 0, 6};
    parts << Part{QStringLiteral("footer"), {text.single(text.title(2, 4))}, 0, 4};
    Written w;
    w.places = plant(role, pointers(parts), text);
    w.units = int(pages);

    QString content = kXmlHead
                      + QStringLiteral(
                            "<office:document-content %1><office:automatic-styles>%2</office:automatic-styles>"
                            "<office:body><office:text>")
                            .arg(kOdfNs, kSpanStyles);
    // Footnote ids and citations count from 1 in body order.
    int notes = 0;
    const auto bodyParagraphs = [&](const Part &part) {
        for (int i = 0; i < part.paragraphs.size(); ++i) {
            if (i % 7 == 0)
                content += QStringLiteral("<text:h text:outline-level=\"1\">%1</text:h>").arg(esc(text.title()));
            QString note;
            // A footnote is a fresh sentence attached with chance 0.05 per paragraph, drawn after
            // any heading for that paragraph.
            if (text.chance(0.05)) {
                ++notes;
                note = QStringLiteral(
                           "<text:note text:id=\"ftn%1\" text:note-class=\"footnote\"><text:note-citation>%1"
                           "</text:note-citation><text:note-body><text:p>%2</text:p></text:note-body></text:note>")
                           .arg(notes)
                           .arg(esc(text.sentence()));
            }
            content += odfParagraph(part.paragraphs.at(i), note);
        }
    };
    bodyParagraphs(parts[0]);
    if (withTable)
        content += odfTable(parts[1], QStringLiteral("Table1"));
    bodyParagraphs(parts[2]);
    content += QLatin1String("</office:text></office:body></office:document-content>");
    // The header and footer paragraphs, parts[3] and parts[4], are rendered into the Standard
    // master page; the span styles are repeated here so their T1 to T3 spans resolve in styles.xml
    // too.
    const QString styles = odfStyles(
        QStringLiteral(
            "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"21cm\" "
            "fo:page-height=\"29.7cm\" fo:margin-top=\"2cm\" fo:margin-bottom=\"2cm\" fo:margin-left=\"2cm\" "
            "fo:margin-right=\"2cm\"/><style:header-style/><style:footer-style/></style:page-layout>")
            + kSpanStyles,
        QStringLiteral(
            "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"><style:header>%1</style:header>"
            "<style:footer>%2</style:footer></style:master-page>")
            .arg(odfParagraph(parts[3].paragraphs[0]), odfParagraph(parts[4].paragraphs[0])));
    const Written z = writeOdf(path, "application/vnd.oasis.opendocument.text", content, styles, text);
    w.fileBytes = z.fileBytes, w.textBytes = z.textBytes, w.error = z.error;
    return w;
}

// Plants across the names part and the sheets from sheetParts, then writes each sheet as a table
// named with the plain text of its entry in parts[0].
Written writeOds(const QString &path, Role role, TextSource &text)
{
    const int sheets = text.between(1, 4);
    QList<Part> parts = sheetParts(sheets, text, true);
    Written w;
    w.places = plant(role, pointers(parts), text);
    w.units = sheets;
    QString content = kXmlHead
                      + QStringLiteral(
                            "<office:document-content %1><office:automatic-styles>%2</office:automatic-styles>"
                            "<office:body><office:spreadsheet>")
                            .arg(kOdfNs, kSpanStyles);
    for (int s = 0; s < sheets; ++s)
        content += odfTable(parts.at(s + 1), parts[0].paragraphs.at(s).plain());
    content += QLatin1String("</office:spreadsheet></office:body></office:document-content>");
    const QString styles = odfStyles(
        QStringLiteral("<style:page-layout style:name=\"pm1\"/>"),
        QStringLiteral("<style:master-page style:name=\"Default\" style:page-layout-name=\"pm1\"/>"));
    const Written z = writeOdf(path, "application/vnd.oasis.opendocument.spreadsheet", content, styles, text);
    w.fileBytes = z.fileBytes, w.textBytes = z.textBytes, w.error = z.error;
    return w;
}

// Writes each slide as a draw:page: the title paragraph goes in a title frame and the other
// paragraphs become list items in an outline frame. Notes with text follow in presentation:notes.
Written writeOdp(const QString &path, Role role, TextSource &text)
{
    Written w;
    const QList<Part> parts = slidesWithNotes(role, text, w);
    const int slides = w.units;
    QString content = kXmlHead
                      + QStringLiteral(
                            "<office:document-content %1><office:automatic-styles>%2</office:automatic-styles>"
                            "<office:body><office:presentation>")
                            .arg(kOdfNs, kSpanStyles);
    for (int s = 0; s < slides; ++s) {
        const Part &slide = parts.at(2 * s), &notes = parts.at(2 * s + 1);
        content
            += QStringLiteral(
                   "<draw:page draw:name=\"page%1\" draw:master-page-name=\"Default\"><draw:frame "
                   "presentation:class=\"title\" svg:x=\"2cm\" svg:y=\"1cm\" svg:width=\"24cm\" svg:height=\"3cm\">"
                   "<draw:text-box>%2</draw:text-box></draw:frame><draw:frame presentation:class=\"outline\" "
                   "svg:x=\"2cm\" svg:y=\"4.5cm\" svg:width=\"24cm\" svg:height=\"10cm\"><draw:text-box><text:list>")
                   .arg(s + 1)
                   .arg(odfParagraph(slide.paragraphs[0]));
        for (int i = 1; i < slide.paragraphs.size(); ++i)
            content += QLatin1String("<text:list-item>") + odfParagraph(slide.paragraphs.at(i))
                       + QLatin1String("</text:list-item>");
        content += QLatin1String("</text:list></draw:text-box></draw:frame>");
        if (!notes.paragraphs.isEmpty()) {
            content += QLatin1String(
                "<presentation:notes><draw:page-thumbnail presentation:class=\"page\" svg:x=\"3cm\" svg:y=\"2cm\" "
                "svg:width=\"14cm\" svg:height=\"8cm\"/><draw:frame presentation:class=\"notes\" svg:x=\"2cm\" "
                "svg:y=\"11cm\" svg:width=\"17cm\" svg:height=\"12cm\"><draw:text-box>");
            for (const Paragraph &p : notes.paragraphs)
                content += odfParagraph(p);
            content += QLatin1String("</draw:text-box></draw:frame></presentation:notes>");
        }
        content += QLatin1String("</draw:page>");
    }
    content += QLatin1String("</office:presentation></office:body></office:document-content>");
    const QString styles = odfStyles(
        QStringLiteral("<style:page-layout style:name=\"PM1\"><style:page-layout-properties fo:page-width=\"28cm\" "
                       "fo:page-height=\"15.75cm\" style:print-orientation=\"landscape\"/></style:page-layout>"),
        QStringLiteral("<style:master-page style:name=\"Default\" style:page-layout-name=\"PM1\"/>"));
    const Written z = writeOdf(path, "application/vnd.oasis.opendocument.presentation", content, styles, text);
    w.fileBytes = z.fileBytes, w.textBytes = z.textBytes, w.error = z.error;
    return w;
}

// ---- RTF ----

namespace {

// Text outside ASCII as the document's code page (\'hh) or as a Unicode escape with a fallback.
QByteArray rtfText(const QString &text, TextSource &source)
{
    QByteArray out;
    auto encoder = QStringEncoder("windows-1252");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u < 0x80) {
            out += char(u);
        } else if (source.chance(0.5)) {
            out += "\\u" + QByteArray::number(qint16(u)) + "\\'3f";
        } else {
            const QByteArray b = encoder.encode(QString(c));
            // toHex gives lowercase digits, and only the first byte is kept.
            out += "\\'" + b.toHex().left(2);
        }
    }
    return out;
}

QByteArray rtfParagraph(const Paragraph &p, TextSource &text, bool inTable = false)
{
    // Outside a table each paragraph resets formatting with \pard\plain and ends with \par and
    // CRLF. Inside a cell the caller supplies the paragraph setup and \cell, so nothing is added
    // here.
    QByteArray out = inTable ? QByteArray() : QByteArray("\\pard\\plain\\sa160\\sl259\\slmult1\\f0\\fs22 ");
    for (const Run &run : p.runs) {
        if (run.bold || run.italic)
            out += QByteArray("{") + (run.bold ? "\\b" : "") + (run.italic ? "\\i" : "") + " " + rtfText(run.text, text)
                   + "}";
        else
            out += rtfText(run.text, text);
    }
    return out + (inTable ? "" : "\\par\r\n");
}

} // namespace

Written writeRtf(const QString &path, Role role, TextSource &text)
{
    // Large documents draw 20 to 40 pages here, not 60 as in Word and OpenDocument; the table
    // takes chance 0.5, with 3 to 5 columns and 4 to 12 rows.
    const double pages = text.chance(0.03)  ? text.between(20, 40)
                         : text.chance(0.2) ? text.between(5, 15)
                                            : text.between(1, 4);
    QList<Part> parts;
    parts << Part{QStringLiteral("body"), text.pagesOfText(pages * 0.6, true), 0, 40};
    const bool withTable = text.chance(0.5);
    parts << (withTable ? tablePart(QStringLiteral("table"), text.between(3, 5), text.between(4, 12), text) : Part{});
    parts[1].weight = 10;
    parts << Part{QStringLiteral("body after the table"), text.pagesOfText(pages * 0.4, true), 0, 25};
    // Headers are written but never planted: whether a header's text counts is the reader's choice.
    const QString header = text.title(3, 6);
    // Every RTF part is marked as not keeping a phrase apart across paragraphs before planting.
    for (Part &part : parts)
        part.apartByParagraph = false;
    Written w;
    w.places = plant(role, pointers(parts), text);
    w.units = int(pages);

    QByteArray rtf
        = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang2057{\\fonttbl{\\f0\\fswiss\\fcharset0 Calibri;}"
          "{\\f1\\froman\\fcharset0 Cambria;}}\r\n{\\colortbl ;\\red0\\green0\\blue0;}\r\n"
          "{\\*\\generator Corpus generator}\\viewkind4\\uc1\r\n{\\header\\pard\\plain\\f0\\fs18 "
          + rtfText(header, text) + "\\par}\r\n";
    const auto body = [&](const Part &part) {
        for (int i = 0; i < part.paragraphs.size(); ++i) {
            // Every seventh paragraph is preceded by a bold Cambria heading drawn fresh, so
            // headings never hold planted words.
            if (i % 7 == 0)
                rtf += "\\pard\\plain\\sb240\\sa60\\keepn\\f1\\fs32\\b " + rtfText(text.title(), text) + "\\par\r\n";
            rtf += rtfParagraph(part.paragraphs.at(i), text);
        }
    };
    body(parts[0]);
    if (withTable) {
        const Part &table = parts[1];
        // The row definition is built once and repeated before every row, as RTF requires each row
        // to carry its own.
        QByteArray row = "\\trowd\\trgaph108";
        for (int c = 0; c < table.columns; ++c)
            row += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx"
                   + QByteArray::number((c + 1) * 9000 / table.columns);
        for (int i = 0; i < table.paragraphs.size(); ++i) {
            if (i % table.columns == 0)
                rtf += row + "\r\n\\pard\\plain\\intbl\\f0\\fs22 ";
            rtf += rtfParagraph(table.paragraphs.at(i), text, true) + "\\cell ";
            if (i % table.columns == table.columns - 1)
                rtf += "\\row\r\n";
        }
        // An empty plain paragraph after the last \row ends the table before the body continues.
        rtf += "\\pard\\par\r\n";
    }
    body(parts[2]);
    rtf += "}\r\n";
    w.error = writeFile(path, rtf);
    // RTF is counted as read from the file itself, so its text bytes equal its file bytes.
    w.fileBytes = w.textBytes = rtf.size();
    return w;
}

// ---- plain text ----

Written writeText(const QString &path, Format format, Role role, TextSource &text)
{
    // Seven files in ten are 1 to 8 KiB, one in four is 8 to 64 KiB, and one in twenty is 64 to
    // 1024 KiB.
    const int roll = text.between(0, 99);
    const int kib = roll < 70 ? text.between(1, 8) : roll < 95 ? text.between(8, 64) : text.between(64, 1024);
    // The size becomes a page count for pagesOfText: 4 KiB gives 4096 / 450 / 6.2, about 1.47.
    QList<Part> parts{Part{QStringLiteral("text"), text.pagesOfText(kib * 1024.0 / 450 / 6.2, false)}};
    parts[0].formatting = false;
    parts[0].apartByParagraph = false; // a phrase may cross a line break in plain text
    Written w;
    w.places = plant(role, pointers(parts), text);
    // Windows-1252 files use CRLF with chance 0.8, the other encodings with chance 0.2.
    const bool crlf = format == Format::Text1252 ? text.chance(0.8) : text.chance(0.2);
    const QString newline = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // Lines wrapped at 72 columns, paragraphs apart by a blank line: a planted phrase may end up
    // across a line break, which still counts as one blank.
    QString all = text.title() + newline + newline;
    for (const Paragraph &p : parts[0].paragraphs) {
        int column = 0;
        for (const QString &word : p.plain().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // A word that would pass column 72 starts a new line: at column 68, a 5-letter word
            // needs 68 + 1 + 5 = 74, so it wraps. A word longer than 72 still goes alone on its
            // own line.
            if (column > 0 && column + 1 + word.size() > 72) {
                all += newline;
                column = 0;
            } else if (column > 0) {
                all += QLatin1Char(' ');
                ++column;
            }
            all += word;
            column += int(word.size());
        }
        all += newline + newline;
    }
    QByteArray bytes;
    if (format == Format::TextUtf8) {
        bytes = all.toUtf8();
    } else if (format == Format::Text1252) {
        // Characters outside windows-1252 are left to the encoder's handling of unmappable input.
        bytes = QStringEncoder("windows-1252").encode(all);
    } else {
        // UTF-16 is big endian with chance 0.3 and little endian otherwise, and the encoder writes
        // the byte order mark first.
        const bool big = text.chance(0.3);
        QStringEncoder encoder(big ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                               QStringConverter::Flag::WriteBom);
        bytes = encoder.encode(all);
    }
    w.error = writeFile(path, bytes);
    w.fileBytes = w.textBytes = bytes.size();
    return w;
}

// ---- PDF ----

QString paintPdf(const QString &path, const QString &title, const QList<QList<Paragraph>> &pages)
{
    {
        // The writer and painter live in this inner block, so both are destroyed, which ends
        // painting and finishes the file, before the size check below.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 300 dpi the viewport is measured in device pixels, and margin and column follow from
        // it.
        writer.setResolution(300);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Corpus generator"));
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(10);
        painter.setFont(font);
        const QRectF area = painter.viewport();
        // The margin is 10 % of the page width and is used on all four sides, top and bottom
        // included.
        const double margin = area.width() * 0.1;
        const QRectF column(margin, margin, area.width() - 2 * margin, area.height() - 2 * margin);
        for (qsizetype p = 0; p < pages.size(); ++p) {
            if (p > 0)
                writer.newPage();
            double y = column.top();
            for (const Paragraph &paragraph : pages.at(p)) {
                // A page holds about 340 words, well within its column; nothing is clipped even so,
                // since a planted word must never fall off the page.
                QRectF used;
                // Each paragraph is drawn from y into a rectangle as tall as the whole column;
                // `used` returns the height actually taken, and y moves down by that plus 0.6 of a
                // line.
                painter.drawText(QRectF(column.left(), y, column.width(), column.height()),
                                 Qt::TextWordWrap | Qt::TextDontClip, paragraph.plain(), &used);
                y += used.height() + painter.fontMetrics().height() * 0.6;
            }
        }
    }
    // A missing or empty file counts as a failure.
    return QFile(path).size() > 0 ? QString() : QStringLiteral("cannot write %1").arg(path);
}

Written writePdf(const QString &path, Role role, TextSource &text)
{
    // One PDF in ten has 15 to 40 pages, the rest 3 to 12; each page is its own part, weight 3,
    // labelled with its number.
    const int pages = text.chance(0.1) ? text.between(15, 40) : text.between(3, 12);
    QList<Part> parts;
    for (int p = 0; p < pages; ++p) {
        Part page{QStringLiteral("page %1").arg(p + 1), {}, 0, 3};
        page.formatting = false;
        page.apartByParagraph = false;
        // Each page gets 0.75 of a page of text from pagesOfText, with formatting off because the
        // PDF is drawn as plain text.
        page.paragraphs = text.pagesOfText(0.75, false);
        parts << page;
    }
    Written w;
    w.places = plant(role, pointers(parts), text);
    w.units = pages;
    QList<QList<Paragraph>> paragraphs;
    for (const Part &page : parts)
        paragraphs << page.paragraphs;
    w.error = paintPdf(path, text.title(), paragraphs);
    // A PDF's text bytes are counted as its whole file.
    w.fileBytes = w.textBytes = QFile(path).size();
    return w;
}

Written writeNotDocument(const QString &path, TextSource &text)
{
    // Random bytes, 2 to 64 KiB, one draw each, with no planting.
    QByteArray bytes(text.between(2048, 65536), Qt::Uninitialized);
    for (char &b : bytes)
        b = char(text.between(0, 255));
    // Byte 7 is always zero, whatever the draws gave.
    bytes[7] = 0; // binary beyond doubt
    Written w;
    w.error = writeFile(path, bytes);
    w.fileBytes = w.textBytes = bytes.size();
    return w;
}

// ---- Web pages, mail, archives ----

namespace {

// Text of a few kilobytes in paragraphs, the role's words planted; apart: whether a paragraph
// keeps a phrase apart in the format (a web page's <p>), or not (lines of a message or text file).
QList<Paragraph> plantedParagraphs(Role role, TextSource &text, bool apart, QString &places)
{
    // One to twelve KiB of text, converted to pages the same way as in writeText.
    const int kib = text.between(1, 12);
    QList<Part> parts{Part{QStringLiteral("text"), text.pagesOfText(kib * 1024.0 / 450 / 6.2, false)}};
    parts[0].formatting = false;
    parts[0].apartByParagraph = apart;
    places = plant(role, pointers(parts), text);
    return parts[0].paragraphs;
}

// Paragraphs as lines wrapped at 72 columns, apart by a blank line.
QString wrapped(const QList<Paragraph> &paragraphs)
{
    // The same 72-column wrapping as writeText, but always with LF and with no title line.
    QString all;
    for (const Paragraph &p : paragraphs) {
        int column = 0;
        for (const QString &word : p.plain().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (column > 0 && column + 1 + word.size() > 72) {
                all += QLatin1Char('\n');
                column = 0;
            } else if (column > 0) {
                all += QLatin1Char(' ');
                ++column;
            }
            all += word;
            column += int(word.size());
        }
        all += QStringLiteral("\n\n");
    }
    return all;
}

} // namespace

Written writeHtml(const QString &path, Role role, TextSource &text)
{
    Written w;
    const QList<Paragraph> paragraphs = plantedParagraphs(role, text, true, w.places);
    // Title and paragraphs are HTML-escaped. The style sheet and the script hold no planted words;
    // only the <p> elements do, which is why `apart` is true here.
    QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>")
                   + text.title().toHtmlEscaped()
                   + QStringLiteral("</title>\n<style>p { margin: 0 0 1em; }</style>\n"
                                    "<script>document.title += \" \";</script>\n</head><body>\n");
    for (const Paragraph &p : paragraphs)
        page += QStringLiteral("<p>") + p.plain().toHtmlEscaped() + QStringLiteral("</p>\n");
    page += QStringLiteral("</body></html>\n");
    const QByteArray bytes = page.toUtf8();
    w.error = writeFile(path, bytes);
    w.fileBytes = w.textBytes = bytes.size();
    return w;
}

Written writeMail(const QString &path, Role role, TextSource &text)
{
    Written w;
    const QList<Paragraph> paragraphs = plantedParagraphs(role, text, false, w.places);
    // A blank line ends the headers, and the UTF-8 8bit content type matches the toUtf8 encoding
    // below. The body is the wrapped planted text.
    const QString message = QStringLiteral("From: Corpus Writer <writer@corpus.example>\n"
                                           "To: reader@corpus.example\n"
                                           "Subject: ")
                            + text.title()
                            + QStringLiteral("\nDate: Mon, 02 Oct 2023 09:00:00 +0200\n"
                                             "Message-ID: <message@corpus.example>\nMIME-Version: 1.0\n"
                                             "Content-Type: text/plain; charset=utf-8\n"
                                             "Content-Transfer-Encoding: 8bit\n\n")
                            + wrapped(paragraphs);
    const QByteArray bytes = message.toUtf8();
    w.error = writeFile(path, bytes);
    w.fileBytes = w.textBytes = bytes.size();
    return w;
}

Written writeArchive(const QString &path, Role role, TextSource &text)
{
    QString places;
    const QList<Paragraph> paragraphs = plantedParagraphs(role, text, false, places);
    // The text file holds a fresh title, a blank line and the wrapped planted paragraphs in UTF-8.
    const QByteArray notes = (text.title() + QStringLiteral("\n\n") + wrapped(paragraphs)).toUtf8();
    QByteArray picture(text.between(2048, 16384), Qt::Uninitialized);
    for (char &b : picture)
        b = char(text.between(0, 255));
    // The first 8 random bytes are replaced with the PNG signature, so the picture starts like a
    // PNG.
    picture.replace(0, 8, "\x89PNG\r\n\x1a\n");
    ZipWriter zip;
    zip.add("notes.txt", notes);
    // The picture is stored, the notes are deflated.
    zip.add("picture.png", picture, true);
    Written w = zip.write(path);
    // textBytes counts only the text file, replacing the zip's total, which also included the
    // picture.
    w.textBytes = notes.size();
    w.places = places;
    return w;
}

// Creates or truncates the file; a failure to open or a short write gives an error naming the path
// and the device's error text, and success gives an empty string.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return QString();
}

} // namespace corpus::detail
