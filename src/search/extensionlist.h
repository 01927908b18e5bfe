#pragma once
// The extension list of a category: elements separated by ";", compared with the ends of file names.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <string_view>

// Splits exactly at each ";": no trimming, empty elements kept, "" gives one empty element.
QStringList splitExtensionList(const QString &list);

// Tests file names against one extension list. A name matches when, lower-cased in ASCII letters
// only, it ends with "." followed by an element; an empty element matches every name. Elements are
// not lower-cased, so one with a capital letter never matches.
class ExtensionMatcher {
public:
    explicit ExtensionMatcher(const QString &list);
    // name as the file system gives it (UTF-8 bytes).
    bool matches(std::string_view name) const;
    bool matches(const QString &name) const;
    bool matchesEverything() const { return m_all; }

private:
    QList<QByteArray> m_suffixes; // "." + element, UTF-8
    bool m_all = false;
};
