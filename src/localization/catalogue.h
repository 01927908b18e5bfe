#pragma once
#include "common/textlines.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// The translation catalogue. Every text the program shows is written in English and passed through
// TranslateString just before it is shown; the active language file maps it to its translation.
//
// The state below is written only by LoadLanguage, once, before any worker thread starts; from then
// on it is only read, so TranslateString is safe on every thread without a lock.
extern QString LanguageFolder;
extern QStringList LanguageFileList;
extern QString CurrentLanguageName;
extern QString LanguageFilePath;
extern QStringList TranslationLines;

// Chooses and loads the active language file from the "Languages" folder beside the executable.
void LoadLanguage(const QString &requestedName);
// The same with an explicit language folder and user interface language (LANGID), for tests and tools.
void LoadLanguage(const QString &requestedName, const QString &languageFolder, uint16_t uiLanguage);
// Appends the names of the entries of Folder matching "*lang.txt" that are not folders.
void ListLanguageFiles(const QString &Folder);
// The translation of Text, or Text itself.
QString TranslateString(const QString &Text);
// The user's locale code, "language-COUNTRY", or "xx".
QString GetLocaleCode();

// The language name of a language file name: the part in front of the first ".lang.txt".
QString languageNameOf(const QString &fileName);
