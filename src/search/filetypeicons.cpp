#include "search/filetypeicons.h"

#include <QHash>
#include <QList>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace filetypeicons {
namespace {

struct TypeEntry {
    QString iconName;
    QString genericIconName;
    QString ownPicture; // ours, where the icon theme has neither
};

struct Registry {
    QMutex mutex;
    QHash<QString, int> indexOfType;
    QList<TypeEntry> types; // types[i] belongs to index i + 2
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

QIcon fixedPicture(int index)
{
    return QIcon(index == FolderIcon ? QStringLiteral(":/images/folder.svg") : QStringLiteral(":/images/blank.svg"));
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
    const QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const auto found = r.indexOfType.constFind(type.name());
    if (found != r.indexOfType.constEnd())
        return found.value();
    const int index = int(r.types.size()) + 2;
    r.types.append({type.iconName(), type.genericIconName(), ownPictureOf(type)});
    r.indexOfType.insert(type.name(), index);
    return index;
}

QIcon icon(int index)
{
    static QList<QIcon> cache;
    if (index < 0)
        index = BlankIcon;
    if (index < cache.size() && !cache.at(index).isNull())
        return cache.at(index);
    QIcon picture;
    if (index >= 2) {
        TypeEntry entry;
        {
            Registry &r = registry();
            QMutexLocker lock(&r.mutex);
            if (index - 2 < r.types.size())
                entry = r.types.at(index - 2);
        }
        if (!entry.iconName.isEmpty())
            picture = QIcon::fromTheme(entry.iconName);
        if (picture.isNull() && !entry.genericIconName.isEmpty())
            picture = QIcon::fromTheme(entry.genericIconName);
        if (picture.isNull() && !entry.ownPicture.isEmpty())
            picture = QIcon(entry.ownPicture);
    }
    if (picture.isNull())
        picture = fixedPicture(index >= 2 ? BlankIcon : index);
    if (cache.size() <= index)
        cache.resize(index + 1);
    cache[index] = picture;
    return picture;
}

} // namespace filetypeicons
