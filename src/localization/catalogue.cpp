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

QString LanguageFolder;
QStringList LanguageFileList;
QString CurrentLanguageName;
QString LanguageFilePath;
QStringList TranslationLines;

namespace {

// Index of the loaded lines: for each key up to the first "}", the translation of the first line
// that carries it (possibly empty, which means "not translated"). Built once by LoadLanguage.
QHash<QString, QString> TranslationIndex;

void buildIndex()
{
    TranslationIndex.clear();
    for (const QString &line : std::as_const(TranslationLines)) {
        if (!line.startsWith(QLatin1Char('{')))
            continue;
        const qsizetype close = line.indexOf(QLatin1Char('}'));
        if (close < 0)
            continue;
        const QString key = line.mid(1, close - 1);
        if (!TranslationIndex.contains(key))
            TranslationIndex.insert(key, line.mid(close + 1));
    }
}

// The line scan for a text that itself holds "}", which the index cannot key.
QString scanLines(const QString &Text)
{
    const QString prefix = QLatin1Char('{') + Text + QLatin1Char('}');
    for (const QString &line : std::as_const(TranslationLines)) {
        if (line.startsWith(prefix)) {
            const QString rest = line.mid(line.indexOf(QLatin1Char('}')) + 1);
            return rest.isEmpty() ? Text : rest;
        }
    }
    return Text;
}

bool isBlankText(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString chooseFromUiLanguage(const QString &requested, uint16_t uiLanguage)
{
    const QString csv = LanguageFolder + QStringLiteral("/LanguageCodes.csv");
    if (!QFileInfo::exists(csv))
        return requested;
    const QString wanted = asciiLower(languageFileForCode(csv, QString::number(uiLanguage)));
    for (const QString &name : std::as_const(LanguageFileList))
        if (!wanted.isEmpty() && asciiLower(name) == wanted)
            return name;
    return requested;
}

} // namespace

QString languageNameOf(const QString &fileName)
{
    const qsizetype at = fileName.indexOf(QStringLiteral(".lang.txt"));
    return at < 0 ? QString() : fileName.left(at);
}

void ListLanguageFiles(const QString &Folder)
{
    QDir dir(Folder);
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setNameFilters({QStringLiteral("*lang.txt")});
    dir.setSorting(QDir::Unsorted);
    const QStringList names = dir.entryList();
    for (const QString &name : names)
        if (!QFileInfo(dir.filePath(name)).isDir())
            LanguageFileList.append(name);
}

void LoadLanguage(const QString &requestedName, const QString &languageFolder, uint16_t uiLanguage)
{
    // The texts of common code (the confirmation) are looked up here as well.
    setUiTextLookup(&TranslateString);
    LanguageFolder = languageFolder;
    LanguageFileList.clear();
    CurrentLanguageName.clear();
    LanguageFilePath.clear();
    TranslationLines.clear();
    TranslationIndex.clear();

    if (!QFileInfo(LanguageFolder).isDir())
        return;
    ListLanguageFiles(LanguageFolder);

    QString requested = requestedName;
    if (isBlankText(requested))
        requested = chooseFromUiLanguage(requested, uiLanguage);

    const QString path = LanguageFolder + QLatin1Char('/') + requested;
    if (requested.isEmpty() || !QFileInfo(path).isFile())
        return;
    CurrentLanguageName = languageNameOf(requested);
    LanguageFilePath = path;

    QByteArray bytes;
    if (!platform::readRegularFile(path, &bytes)) {
        // An unreadable file leaves the catalogue empty: every text stays English.
        qCDebug(lcLocalization) << "language file not readable:" << path;
        return;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    TranslationLines = splitTextLines(QString::fromUtf8(bytes));
    buildIndex();
}

void LoadLanguage(const QString &requestedName)
{
    LoadLanguage(requestedName, platform::executableFolder() + QStringLiteral("Languages"),
                 platform::userDefaultUILanguage());
}

QString TranslateString(const QString &Text)
{
    if (LanguageFilePath.isEmpty())
        return Text;
    if (Text.contains(QLatin1Char('}')))
        return scanLines(Text);
    const auto found = TranslationIndex.constFind(Text);
    if (found == TranslationIndex.constEnd() || found->isEmpty())
        return Text;
    return *found;
}

QString GetLocaleCode()
{
    // The locale the program started with; a change while it runs is not seen.
    static const QString code = platform::localeCode(QLocale::system());
    return code;
}
