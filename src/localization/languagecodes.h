#pragma once
#include <QString>

// "LanguageCodes.csv": maps Windows language identifiers to language file names, one
// "code,file name" a line. Returns the file name of the first line whose trimmed code equals
// langIdText, or an empty text when the file is missing, unreadable or lists no such code.
QString languageFileForCode(const QString &csvPath, const QString &langIdText);
// The same over text already read (a UTF-8, UTF-16 or UTF-8-without-mark decoded file).
QString languageFileForCode(const QByteArray &csvBytes, const QString &langIdText);
