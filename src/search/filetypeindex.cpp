/*
 * Gives each MIME type, judged from the file name's extension alone, a stable icon index. The
 * first time a type appears, its theme icon names and its resource picture are recorded and it
 * gets the next free index, starting at 2. One mutex guards both the map and the list, so rows
 * built on several threads share indexes.
 */
#include "search/filetypeindex.h"

#include <QHash>
#include <QList>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace filetypeicons {
namespace {

struct Registry {
    QMutex mutex;
    QHash<QString, int> indexOfType;
    QList<TypePictures> types; // types[i] belongs to index i + 2
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

// Our picture of a type: the office formats and PDF by their type or the type they are a variant of
// (a macro-enabled workbook is still a workbook), every other type the generic document.
QString ownPictureOf(const QMimeType &type)
{
    static const std::pair<const char *, const char *> kinds[] = {
        {"application/msword", "word"},
        {"application/vnd.ms-word", "word"},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml", "word"},
        {"application/vnd.ms-excel", "excel"},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml", "excel"},
        {"application/vnd.ms-powerpoint", "powerpoint"},
        {"application/vnd.openxmlformats-officedocument.presentationml", "powerpoint"},
        {"application/pdf", "pdf"},
    };
    // The type's own name is checked first, then its ancestors, and the first prefix match wins.
    // Because matching is by prefix, one entry covers every type name that begins with it.
    const QStringList names = QStringList{type.name()} + type.allAncestors();
    for (const QString &name : names) {
        for (const auto &[prefix, kind] : kinds) {
            if (name.startsWith(QLatin1String(prefix)))
                return QStringLiteral(":/images/type-%1.svg").arg(QLatin1String(kind));
        }
    }
    return QStringLiteral(":/images/type-document.svg");
}

} // namespace

int indexForName(const QString &fileName)
{
    static const QMimeDatabase database;
    // The type is looked up outside the lock, so only the registry access is serialized.
    const QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const auto found = r.indexOfType.constFind(type.name());
    if (found != r.indexOfType.constEnd())
        return found.value();
    // The new index is the count plus 2, so the first new type gets 2 and the next 3, keeping 0
    // and 1 for the fixed pictures.
    const int index = int(r.types.size()) + 2;
    r.types.append({type.iconName(), type.genericIconName(), ownPictureOf(type)});
    // Because the lookup and the insert happen under one lock, two threads meeting the same new
    // type both receive the same index.
    r.indexOfType.insert(type.name(), index);
    return index;
}

TypePictures typePictures(int index)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // Indexes 0 and 1, negative indexes and indexes never handed out all give empty names.
    if (index >= 2 && index - 2 < r.types.size())
        return r.types.at(index - 2);
    return {};
}

} // namespace filetypeicons
