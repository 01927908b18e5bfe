#include "search/filetypeicons.h"

#include <QHash>
#include <QList>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>

namespace filetypeicons {
namespace {

struct TypeEntry {
    QString iconName;
    QString genericIconName;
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
    r.types.append({type.iconName(), type.genericIconName()});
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
    }
    if (picture.isNull())
        picture = fixedPicture(index >= 2 ? BlankIcon : index);
    if (cache.size() <= index)
        cache.resize(index + 1);
    cache[index] = picture;
    return picture;
}

} // namespace filetypeicons
