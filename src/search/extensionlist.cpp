#include "search/extensionlist.h"

#include <cstring>

QStringList splitExtensionList(const QString &list)
{
    // QString::split keeps empty parts and gives one empty part for an empty text.
    return list.split(QLatin1Char(';'), Qt::KeepEmptyParts);
}

ExtensionMatcher::ExtensionMatcher(const QString &list)
{
    for (const QString &element : splitExtensionList(list)) {
        if (element.isEmpty())
            m_all = true;
        m_suffixes.append(QByteArray(".") + element.toUtf8());
    }
}

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// Compared on UTF-8 bytes: UTF-8 is self-synchronising, so a byte suffix is a character suffix,
// and only the bytes of ASCII capitals change when lower-casing A to Z.
bool endsWithLowered(std::string_view name, const QByteArray &suffix)
{
    const auto n = std::size_t(suffix.size());
    if (name.size() < n)
        return false;
    const char *tail = name.data() + (name.size() - n);
    for (std::size_t i = 0; i < n; ++i) {
        if (asciiLower(tail[i]) != suffix[qsizetype(i)])
            return false;
    }
    return true;
}

} // namespace

bool ExtensionMatcher::matches(std::string_view name) const
{
    if (m_all)
        return true;
    for (const QByteArray &suffix : m_suffixes) {
        if (endsWithLowered(name, suffix))
            return true;
    }
    return false;
}

bool ExtensionMatcher::matches(const QString &name) const
{
    const QByteArray utf8 = name.toUtf8();
    return matches(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}
