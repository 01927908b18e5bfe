/*
 * Works out what the language chooser shows, without touching any widget. It builds the sorted
 * item list, finds a flag resource for each item, and reads translator names straight from a
 * language file. Items are language names, so flags come from a fixed table keyed by name. Credits
 * are read from the file named item + ".lang.txt" in the given folder. "English" is the built-in
 * item, with its own flag and its own fixed credit.
 */
#include "localization/languagechoice.h"
#include "localization/catalogue.h"
#include "platform/regularfile.h"

#include <QHash>
#include <algorithm>

namespace {

const QHash<QString, QString> &flagTable()
{
    // The table is built once, on first use.
    static const QHash<QString, QString> table = {
        {QStringLiteral("English"), QStringLiteral("flag")},
        {QStringLiteral("German"), QStringLiteral("de")},
        {QStringLiteral("French"), QStringLiteral("fr")},
        {QStringLiteral("Turkish"), QStringLiteral("tr")},
        {QStringLiteral("Albanian"), QStringLiteral("al")},
        {QStringLiteral("Arabic"), QStringLiteral("sa")},
        {QStringLiteral("Bulgarian"), QStringLiteral("bg")},
        {QStringLiteral("ChineseSimplified"), QStringLiteral("cn")},
        {QStringLiteral("ChineseTraditional"), QStringLiteral("tw")},
        {QStringLiteral("Czech"), QStringLiteral("cz")},
        {QStringLiteral("Dutch"), QStringLiteral("nl")},
        {QStringLiteral("Finnish"), QStringLiteral("fi")},
        {QStringLiteral("Greek"), QStringLiteral("gr")},
        {QStringLiteral("Hebrew"), QStringLiteral("il")},
        {QStringLiteral("Hungarian"), QStringLiteral("hu")},
        {QStringLiteral("Italian"), QStringLiteral("it")},
        {QStringLiteral("Japanese"), QStringLiteral("jp")},
        {QStringLiteral("Korean"), QStringLiteral("kr")},
        {QStringLiteral("Persian"), QStringLiteral("ir")},
        {QStringLiteral("Polish"), QStringLiteral("pl")},
        {QStringLiteral("PortugueseBrazil"), QStringLiteral("br")},
        {QStringLiteral("PortuguesePortugal"), QStringLiteral("pt")},
        {QStringLiteral("Russian"), QStringLiteral("ru")},
        {QStringLiteral("Slovenian"), QStringLiteral("si")},
        {QStringLiteral("Spanish"), QStringLiteral("es")},
        {QStringLiteral("Swedish"), QStringLiteral("se")},
        {QStringLiteral("Ukrainian"), QStringLiteral("ua")},
        {QStringLiteral("Vietnamese"), QStringLiteral("vi")},
    };
    return table;
}

const QString kEnglish = QStringLiteral("English");
const QString kCreditKey = QStringLiteral("{INFO:Translated By}");

} // namespace

QStringList languageChooserItems(const QStringList &languageFileList)
{
    // English is placed first, so the stable sort keeps it ahead of an item such as "english" that
    // compares equal.
    QStringList items{kEnglish};
    for (const QString &fileName : languageFileList)
        items.append(languageNameOf(fileName));
    std::stable_sort(items.begin(), items.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return items;
}

QString flagPictureName(const QString &itemText)
{
    // The lookup is exact, so "german" gets "xx".
    return flagTable().value(itemText, QStringLiteral("xx"));
}

QString flagPicturePath(const QString &itemText)
{
    // "German" gives ":/flags/de.svg"; an unlisted item gives ":/flags/xx.svg".
    return QStringLiteral(":/flags/%1.svg").arg(flagPictureName(itemText));
}

QStringList translatorCreditLines(const QString &languageFolder, const QString &itemText)
{
    // English never reads a file.
    if (itemText == kEnglish)
        return {QStringLiteral("Zelmora")};
    QByteArray bytes;
    // Folder "/L" and item "German" give "/L/German.lang.txt"; a failed read gives an empty
    // credit.
    if (!platform::readRegularFile(languageFolder + QLatin1Char('/') + itemText + QStringLiteral(".lang.txt"), &bytes))
        return {};
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QStringList lines = splitTextLines(QString::fromUtf8(bytes));
    for (const QString &line : lines) {
        // Only the first line starting with the key counts.
        if (!line.startsWith(kCreditKey))
            continue;
        // " A, B" after the key gives "A" and "B"; an empty rest gives a single empty name.
        QStringList names = line.mid(kCreditKey.size()).split(QLatin1Char(','));
        for (QString &name : names)
            name = name.trimmed();
        return names;
    }
    // No credit line: an empty box rather than the words of the key.
    return {};
}
