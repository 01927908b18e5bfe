#pragma once
#include "common/textlines.h"
#include "common/uitext.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>

// The translation catalogue. Every text the program shows is written in English and passed through
// TranslateString just before it is shown; the active language file maps it to its translation.
//
// The main window owns the program's catalogue and hands it to the windows it opens. Its state is
// written only by LoadLanguage, before any worker thread starts; from then on it is only read, so
// TranslateString is safe on every thread without a lock.
class Catalogue : public UiTextSource {
public:
    QString LanguageFolder;
    QStringList LanguageFileList;
    QString CurrentLanguageName;
    QString LanguageFilePath;
    QStringList TranslationLines;

    // Chooses and loads the active language file from the "Languages" folder beside the executable.
    void LoadLanguage(const QString &requestedName);
    // The same with an explicit language folder and user interface language (LANGID), for tests and tools.
    void LoadLanguage(const QString &requestedName, const QString &languageFolder, uint16_t uiLanguage);
    // Appends the names of the entries of Folder matching "*lang.txt" that are not folders.
    void ListLanguageFiles(const QString &Folder);
    // The translation of Text, or Text itself.
    QString TranslateString(const QString &Text) const;

    QString uiText(const QString &english) const override { return TranslateString(english); }

private:
    void buildIndex();
    QString scanLines(const QString &Text) const;
    QString chooseFromUiLanguage(const QString &requested, uint16_t uiLanguage) const;

    // For each key up to the first "}", the translation of the first line that carries it (possibly
    // empty, which means "not translated"). Built by LoadLanguage.
    QHash<QString, QString> m_index;
};

// The translation of Text by the catalogue in force (see uitext.h), for the code that is handed no
// catalogue of its own: the list's texts, the search's and the category captions. Text itself when
// none is in force.
QString TranslateString(const QString &Text);
// The user's locale code, "language-COUNTRY", or "xx".
QString GetLocaleCode();

// The language name of a language file name: the part in front of the first ".lang.txt".
QString languageNameOf(const QString &fileName);
