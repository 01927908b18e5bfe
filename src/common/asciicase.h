#pragma once
#include <QString>

// Lower-cases the ASCII letters A to Z only; every other character stays as it is. Extension lists,
// language file names and web paths are compared this way, never by the locale's rules.
inline char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

inline QString asciiLower(const QString &text)
{
    QString lower = text;
    for (QChar &c : lower)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(char16_t(c.unicode() + ('a' - 'A')));
    return lower;
}
