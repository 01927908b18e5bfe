#pragma once
// The shared case folding (contentcore/casefold.h) for names as this side holds them, in QStrings and
// byte arrays, so that the name filter folds exactly as content search does.
#include "contentcore/casefold.h"

#include <QByteArrayView>
#include <QStringView>

#include <string>
#include <string_view>

inline void appendCaseFoldedUtf8(QStringView text, std::string &out)
{
    appendCaseFoldedUtf16(std::u16string_view(text.utf16(), size_t(text.size())), out);
}

inline void appendCaseFoldedAscii(QByteArrayView ascii, std::string &out)
{
    appendCaseFoldedAscii(std::string_view(ascii.data(), size_t(ascii.size())), out);
}

inline std::string caseFoldedUtf8(QStringView text)
{
    return caseFoldedUtf16(std::u16string_view(text.utf16(), size_t(text.size())));
}
