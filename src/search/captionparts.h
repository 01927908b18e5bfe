#pragma once
// What column 0 of a row shows, read in place in two parts: the folder's text and the file's name.
// Sorting and comparing captions goes through this, so no caption is ever built to be compared.
#include <QString>
#include <QStringView>

struct CaptionParts {
    QStringView folder;              // the folder's text as shown; empty when the path is hidden
    const char *latin1 = nullptr;    // the name as shown, when it is ASCII (one byte a code unit)
    const char16_t *utf16 = nullptr; // otherwise the name's text
    qsizetype nameLength = 0;        // code units of the name as shown

    CaptionParts() = default;
    // A whole caption as one text.
    explicit CaptionParts(QStringView text)
        : folder(text)
    {
    }

    qsizetype size() const { return folder.size() + nameLength; }
    // The code unit at position i (0 <= i < size()).
    char16_t at(qsizetype i) const
    {
        if (i < folder.size())
            return folder.utf16()[i];
        i -= folder.size();
        return latin1 ? char16_t(static_cast<unsigned char>(latin1[i])) : utf16[i];
    }
    QString toString() const
    {
        QString text;
        text.reserve(size());
        text.append(folder);
        if (latin1)
            text.append(QLatin1StringView(latin1, nameLength));
        else if (utf16)
            text.append(QStringView(utf16, nameLength));
        return text;
    }
};
