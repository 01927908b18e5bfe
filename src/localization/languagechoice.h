#pragma once
#include <QString>
#include <QStringList>

// What the language chooser shows, without any window: its items, their flags and the credits.

// The chooser's items: "English" and the language name of every language file, sorted the way the
// list sorts (letter case ignored, ties kept in the order they came). Nothing is de-duplicated.
QStringList languageChooserItems(const QStringList &languageFileList);

// The picture of an item: the two-letter name of its flag, "flag" for English, "xx" for any text
// the table does not list (the comparison is exact and case-sensitive).
QString flagPictureName(const QString &itemText);
// The resource path of that picture.
QString flagPicturePath(const QString &itemText);

// The translator credit of an item, one name a line: "Zelmora" for English, otherwise the names on
// the "INFO:Translated By" line of its language file, split at commas and trimmed. Empty when the
// file cannot be read or has no such line.
QStringList translatorCreditLines(const QString &languageFolder, const QString &itemText);
