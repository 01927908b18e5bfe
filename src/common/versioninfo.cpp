/*
 * Reads a whole executable into memory, finds the version section in its ELF image, and returns
 * the section's text as `key=value` lines. GetEXEVersionData first calls findVersionSection, which
 * returns an empty array for anything it cannot walk, then parseBlock. It then fills
 * TEXEVersionData from the entries whose keys start with the language and code page that the
 * `Translation` entry gives.
 */
#include "common/versioninfo.h"

#include <QFile>
#include <QHash>
#include <cstring>
#include <elf.h>
#include <stdexcept>

namespace {

const char kSectionName[] = ".orvendale_version";

[[noreturn]] void raise(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// The check compares `offset` with the size before subtracting, so the subtraction cannot wrap; a
// short read throws "truncated", which findVersionSection turns into an empty result.
template <typename T> T readAt(const QByteArray &file, quint64 offset)
{
    T value;
    if (offset > quint64(file.size()) || quint64(file.size()) - offset < sizeof(T))
        throw std::runtime_error("truncated");
    std::memcpy(&value, file.constData() + offset, sizeof(T));
    return value;
}

// Finds the version section in a 64-bit little-endian ELF image; empty when there is none.
QByteArray findVersionSection(const QByteArray &file)
{
    if (file.size() < EI_NIDENT || std::memcmp(file.constData(), ELFMAG, SELFMAG) != 0 || file[EI_CLASS] != ELFCLASS64
        || file[EI_DATA] != ELFDATA2LSB)
        return {};
    try {
        const auto header = readAt<Elf64_Ehdr>(file, 0);
        if (header.e_shstrndx == SHN_UNDEF || header.e_shentsize != sizeof(Elf64_Shdr))
            return {};
        // Header of the section-name string table: each section's `sh_name` is an offset into its
        // data.
        const auto names = readAt<Elf64_Shdr>(file, header.e_shoff + quint64(header.e_shstrndx) * sizeof(Elf64_Shdr));
        for (quint64 i = 0; i < header.e_shnum; ++i) {
            const auto section = readAt<Elf64_Shdr>(file, header.e_shoff + i * sizeof(Elf64_Shdr));
            const quint64 nameAt = names.sh_offset + section.sh_name;
            if (nameAt + sizeof(kSectionName) > quint64(file.size()))
                continue;
            // The comparison includes the terminating NUL, so a name that only begins with the
            // section name does not match.
            if (std::memcmp(file.constData() + nameAt, kSectionName, sizeof(kSectionName)) != 0)
                continue;
            // A section that runs past the file's end counts as no section, not as a cut copy.
            if (section.sh_offset + section.sh_size > quint64(file.size()))
                return {};
            return file.mid(qsizetype(section.sh_offset), qsizetype(section.sh_size));
        }
    } catch (const std::runtime_error &) {
        return {};
    }
    return {};
}

QHash<QString, QString> parseBlock(const QByteArray &block)
{
    QHash<QString, QString> entries;
    // Only the text before the first NUL counts; a block without one counts whole.
    const QByteArray text = block.left(block.indexOf('\0') < 0 ? block.size() : block.indexOf('\0'));
    for (const QByteArray &line : text.split('\n')) {
        const int eq = line.indexOf('=');
        // Lines without "=" or with an empty key are skipped; "a=b=c" gives key "a" and value
        // "b=c", and a repeated key keeps its last value.
        if (eq > 0)
            entries.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return entries;
}

} // namespace

TEXEVersionData GetEXEVersionData(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        raise(file.errorString());
    const QByteArray image = file.readAll();
    const QByteArray block = findVersionSection(image);
    if (block.isEmpty())
        raise(QStringLiteral("The file %1 carries no version information.").arg(FileName));

    const QHash<QString, QString> entries = parseBlock(block);
    const QString translation = entries.value(QStringLiteral("Translation"));
    bool okLanguage = false, okCodePage = false;
    // "12ab34cd" gives language 0x12ab and code page 0x34cd.
    const uint language = translation.left(4).toUInt(&okLanguage, 16);
    const uint codePage = translation.mid(4, 4).toUInt(&okCodePage, 16);
    if (translation.size() != 8 || !okLanguage || !okCodePage)
        raise(QStringLiteral("The version information of %1 has no translation table.").arg(FileName));
    // The key is rebuilt in lowercase hex, so "12AB34CD" looks up "12ab34cd\CompanyName" and so
    // on.
    const QString key = QString::asprintf("%.4x%.4x", language, codePage) + QLatin1Char('\\');

    TEXEVersionData data;
    const std::pair<const char *, QString *> fields[] = {
        {"CompanyName", &data.CompanyName},           {"FileDescription", &data.FileDescription},
        {"FileVersion", &data.FileVersion},           {"InternalName", &data.InternalName},
        {"LegalCopyright", &data.LegalCopyright},     {"LegalTrademarks", &data.LegalTrademarks},
        {"OriginalFileName", &data.OriginalFileName}, {"ProductName", &data.ProductName},
        {"ProductVersion", &data.ProductVersion},     {"Comments", &data.Comments},
        {"PrivateBuild", &data.PrivateBuild},         {"SpecialBuild", &data.SpecialBuild},
    };
    // A string the block lacks stays empty.
    for (const auto &[name, target] : fields)
        *target = entries.value(key + QLatin1String(name));

    // "1.2" gives {1, 2, 0, 0}: parts that are missing, and parts that are not numbers, leave 0.
    const QStringList parts = entries.value(QStringLiteral("FixedFileVersion")).split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        data.FixedVersion[i] = uint16_t(parts[i].toUInt());
    return data;
}

QString versionText(const TEXEVersionData &data)
{
    // {3, 14, 0, 0} gives "3.14".
    return QString::asprintf("%d.%d", data.FixedVersion[0], data.FixedVersion[1]);
}
