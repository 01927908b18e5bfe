/*
 * Loads one translation file and looks up English texts in it. LoadLanguage clears all state and
 * lists the "*lang.txt" files of the language folder. When no name is given, it picks a file
 * through LanguageCodes.csv and the UI language. It then reads the file, drops a UTF-8 mark,
 * splits it into lines and builds an index. Each line "{English}translation" is keyed by the text
 * between the opening brace and the first closing brace. TranslateString answers from that index,
 * or by a line scan when the text itself holds a "}". It returns the English text whenever no file
 * is chosen or the translation is empty.
 */
#include "localization/catalogue.h"
#include "common/logging.h"
#include "localization/languagecodes.h"
#include "platform/localeids.h"
#include "common/asciicase.h"
#include "platform/regularfile.h"
#include "common/uitext.h"
#include "platform/userfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

namespace {

// A name of only whitespace counts as no name, so LoadLanguage then asks the UI language.
bool isBlankText(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

void Catalogue::buildIndex()
{
    m_index.clear();
    for (const QString &line : std::as_const(TranslationLines)) {
        if (!line.startsWith(QLatin1Char('{')))
            continue;
        const qsizetype close = line.indexOf(QLatin1Char('}'));
        if (close < 0)
            continue;
        // For the line "{Open}Ouvrir", close is 5, the key is mid(1, 4) = "Open" and the value is
        // mid(6) = "Ouvrir".
        const QString key = line.mid(1, close - 1);
        // The first line for a key wins even when its translation is empty, so an empty first line
        // hides any later duplicate.
        if (!m_index.contains(key))
            m_index.insert(key, line.mid(close + 1));
    }
}

// The line scan for a text that itself holds "}", which the index cannot key.
QString Catalogue::scanLines(const QString &Text) const
{
    const QString prefix = QLatin1Char('{') + Text + QLatin1Char('}');
    for (const QString &line : std::as_const(TranslationLines)) {
        if (line.startsWith(prefix)) {
            const QString rest = line.mid(line.indexOf(QLatin1Char('}')) + 1);
            // An empty translation counts as untranslated.
            return rest.isEmpty() ? Text : rest;
        }
    }
    return Text;
}

QString Catalogue::chooseFromUiLanguage(const QString &requested, uint16_t uiLanguage) const
{
    const QString csv = LanguageFolder + QStringLiteral("/LanguageCodes.csv");
    // Without the code table the blank request is returned and LoadLanguage stops with no
    // language.
    if (!QFileInfo::exists(csv))
        return requested;
    // The numeric LANGID is looked up as its decimal text, for example 1234 as "1234".
    const QString wanted = asciiLower(languageFileForCode(csv, QString::number(uiLanguage)));
    // The comparison ignores ASCII case, but the name returned is the listed file's own spelling;
    // an empty or unlisted code matches nothing.
    for (const QString &name : std::as_const(LanguageFileList))
        if (!wanted.isEmpty() && asciiLower(name) == wanted)
            return name;
    return requested;
}

QString languageNameOf(const QString &fileName)
{
    // "German.lang.txt" gives "German"; a name without ".lang.txt" gives an empty text.
    const qsizetype at = fileName.indexOf(QStringLiteral(".lang.txt"));
    return at < 0 ? QString() : fileName.left(at);
}

void Catalogue::ListLanguageFiles(const QString &Folder)
{
    QDir dir(Folder);
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    // The pattern also matches names such as "Xlang.txt" without a dot, whose language name is
    // then empty.
    dir.setNameFilters({QStringLiteral("*lang.txt")});
    // The file system's order is kept; the chooser sorts the names itself.
    dir.setSorting(QDir::Unsorted);
    const QStringList names = dir.entryList();
    // Names are appended to the existing list; LoadLanguage clears it first.
    for (const QString &name : names)
        if (!QFileInfo(dir.filePath(name)).isDir())
            LanguageFileList.append(name);
}

void Catalogue::LoadLanguage(const QString &requestedName, const QString &languageFolder, uint16_t uiLanguage)
{
    // Everything is reset first, so any early return below leaves no file chosen and every lookup
    // returns English.
    LanguageFolder = languageFolder;
    LanguageFileList.clear();
    CurrentLanguageName.clear();
    LanguageFilePath.clear();
    TranslationLines.clear();
    m_index.clear();

    // Without the folder, neither the file list nor a language is set.
    if (!QFileInfo(LanguageFolder).isDir())
        return;
    ListLanguageFiles(LanguageFolder);

    QString requested = requestedName;
    if (isBlankText(requested))
        requested = chooseFromUiLanguage(requested, uiLanguage);

    const QString path = LanguageFolder + QLatin1Char('/') + requested;
    if (requested.isEmpty() || !QFileInfo(path).isFile())
        return;
    // Name and path are set before the read, so an unreadable file still counts as the chosen
    // language while every lookup stays English.
    CurrentLanguageName = languageNameOf(requested);
    LanguageFilePath = path;

    QByteArray bytes;
    if (!platform::readRegularFile(path, &bytes)) {
        // An unreadable file leaves the catalogue empty: every text stays English.
        qCDebug(lcLocalization) << "language file not readable:" << path;
        return;
    }
    // The UTF-8 mark is removed so the first line can start with "{" and be indexed.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    TranslationLines = splitTextLines(QString::fromUtf8(bytes));
    // The index is built from TranslationLines, so it must follow the split.
    buildIndex();
}

void Catalogue::LoadLanguage(const QString &requestedName)
{
    // The user's default UI language matters only when requestedName is blank.
    LoadLanguage(requestedName, platform::executableFolder() + QStringLiteral("Languages"),
                 platform::userDefaultUILanguage());
}

QString Catalogue::TranslateString(const QString &Text) const
{
    // An empty path means no file was chosen.
    if (LanguageFilePath.isEmpty())
        return Text;
    // Index keys end at the first "}", so such a text can only be found by scanning the lines.
    if (Text.contains(QLatin1Char('}')))
        return scanLines(Text);
    const auto found = m_index.constFind(Text);
    // A missing key and an empty translation both fall back to the English text.
    if (found == m_index.constEnd() || found->isEmpty())
        return Text;
    return *found;
}

QString TranslateString(const QString &Text)
{
    return uiText(Text);
}

QString GetLocaleCode()
{
    // The locale the program started with; a change while it runs is not seen.
    static const QString code = platform::localeCode(QLocale::system());
    return code;
}
