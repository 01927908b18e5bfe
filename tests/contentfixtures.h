#pragma once
// Shared by the content search tests: the committed fixtures, and hostile documents made on the spot.
// (Hidden from moc, which does not read raw string literals.)
#ifndef Q_MOC_RUN
#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <zip.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace contentfixtures {

inline QString fixture(const QString &name)
{
    return QStringLiteral(ORVENDALE_SOURCE_DIR "/tests/data/content/") + name;
}

inline QByteArray fixtureBytes(const QString &name)
{
    QFile file(fixture(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture");
    return file.readAll();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

// A zip written by libzip from (name, content) parts; password: every part encrypted with it.
inline void writeZip(const QString &path, const std::vector<std::pair<const char *, QByteArray>> &parts,
                     const char *password = nullptr)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open failed");
    for (const auto &[name, content] : parts) {
        zip_source_t *source = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
        if (index < 0)
            throw std::runtime_error("zip_file_add failed");
        if (password && zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password) != 0)
            throw std::runtime_error("zip_file_set_encryption failed");
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close failed");
}

// The content types of an Office package whose main part is mainPart, of the given type.
inline QByteArray officeTypes(const char *mainPart, const char *type)
{
    return QByteArray(
               R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
               R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
               R"(<Override PartName=")")
           + mainPart + R"(" ContentType=")" + type + R"("/></Types>)";
}

// The package's relationships, pointing at its main part.
inline QByteArray officeRelationships(const char *mainPart)
{
    return QByteArray(
               R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
               R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target=")")
           + mainPart + R"("/></Relationships>)";
}

// The smallest Word package around a body of document.xml.
inline void writeDocx(const QString &path, const QByteArray &documentXml, const char *password = nullptr)
{
    writeZip(path,
             {{"[Content_Types].xml",
               officeTypes("/word/document.xml",
                           "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml")},
              {"_rels/.rels", officeRelationships("word/document.xml")},
              {"word/document.xml", documentXml}},
             password);
}

inline QByteArray wordBody(const QByteArray &paragraphs)
{
    return R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
           + paragraphs + "</w:body></w:document>";
}

// A workbook with one sheet whose only cell is shared string 0.
inline void writeXlsx(const QString &path, const QByteArray &sharedStringsXml)
{
    writeZip(
        path,
        {{"[Content_Types].xml",
          officeTypes("/xl/workbook.xml",
                      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")},
         {"_rels/.rels", officeRelationships("xl/workbook.xml")},
         {"xl/workbook.xml",
          R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
          R"(<sheets><sheet name="Only" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
         {"xl/_rels/workbook.xml.rels",
          R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
          R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"},
         {"xl/worksheets/sheet1.xml",
          R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>)"},
         {"xl/sharedStrings.xml", sharedStringsXml}});
}

// A compound file (the container of the 97–2003 formats) whose directory holds the streams of an
// Office Open XML document saved with a password.
inline QByteArray encryptedOfficeFile()
{
    QByteArray file(3 * 512, '\0');
    auto put16 = [&](int at, quint16 v) {
        file[at] = char(v & 0xFF);
        file[at + 1] = char(v >> 8);
    };
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    file.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put16(0x18, 0x3E);
    put16(0x1A, 3);
    put16(0x1C, 0xFFFE);
    put16(0x1E, 9);
    put16(0x20, 6);
    put32(0x2C, 1); // one allocation table sector
    put32(0x30, 1); // the directory starts at sector 1
    put32(0x38, 4096);
    put32(0x3C, 0xFFFFFFFE);
    put32(0x44, 0xFFFFFFFE);
    for (int i = 0; i < 109; ++i)
        put32(0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    // Sector 0 (file offset 512): the allocation table.
    for (int i = 0; i < 128; ++i)
        put32(512 + 4 * i, i == 0 ? 0xFFFFFFFD : i == 1 ? 0xFFFFFFFE : 0xFFFFFFFF);
    // Sector 1 (file offset 1024): the directory.
    const char *names[] = {"Root Entry", "EncryptionInfo", "EncryptedPackage"};
    for (int e = 0; e < 3; ++e) {
        const int at = 1024 + 128 * e;
        const QString name = QString::fromLatin1(names[e]);
        for (int i = 0; i < name.size(); ++i)
            put16(at + 2 * i, name[i].unicode());
        put16(at + 0x40, quint16(2 * (name.size() + 1)));
        file[at + 0x42] = char(e == 0 ? 5 : 2);
        // A proper tree: the root's child is the first stream, the second its right sibling;
        // nothing else links anywhere, and every stream is empty.
        put32(at + 0x44, 0xFFFFFFFF);
        put32(at + 0x48, e == 1 ? 2 : 0xFFFFFFFF);
        put32(at + 0x4C, e == 0 ? 1 : 0xFFFFFFFF);
        put32(at + 0x74, 0xFFFFFFFE);
    }
    return file;
}

// Documents made to exhaust a reader, with the answer each must get whoever reads it: the readers in
// this process or the reader program under its filter.
struct HostileDocument {
    const char *row;
    QString name;
    QString outcome;
};

inline std::vector<HostileDocument> writeHostileDocuments(const QString &dir)
{
    std::vector<HostileDocument> made;
    writeDocx(dir + "/bomb.docx", wordBody("<w:p><w:r><w:t>" + QByteArray(64 << 20, ' ') + "</w:t></w:r></w:p>"));
    made.push_back({"zip bomb", "bomb.docx", "not readable: packed too densely (a zip bomb?)"});

    QByteArray entities = R"(<?xml version="1.0"?><!DOCTYPE w:document [<!ENTITY a "needle needle needle">)";
    for (char c = 'b'; c <= 'k'; ++c)
        entities += QByteArray("<!ENTITY ") + c + " \"" + (QByteArray("&") + char(c - 1) + ";").repeated(10) + "\">";
    entities += R"(]><w:document xmlns:w="x"><w:body><w:p><w:r><w:t>&k;</w:t></w:r></w:p></w:body></w:document>)";
    writeDocx(dir + "/entities.docx", entities);
    made.push_back({"entity bomb", "entities.docx", "not readable: damaged (declares a document type)"});

    writeDocx(dir + "/deep.docx", wordBody(QByteArray("<w:p>").repeated(1000000)));
    made.push_back({"nested a million deep", "deep.docx", "not readable: nested too deeply"});

    // Letters at random, so it packs no better than text does.
    QByteArray letters(70 << 20, 'a');
    QRandomGenerator generator(23);
    for (char &c : letters)
        c = char('a' + generator.bounded(26));
    writeXlsx(dir + "/hugestring.xlsx",
              R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)"
                  + letters + "</t></si></sst>");
    made.push_back({"enormous shared string", "hugestring.xlsx", "not readable: too large (shared strings)"});
    return made;
}

} // namespace contentfixtures
#endif
