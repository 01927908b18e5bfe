#include "search/filetypeicons.h"

#include <QList>

namespace filetypeicons {
namespace {

QIcon fixedPicture(int index)
{
    return QIcon(index == FolderIcon ? QStringLiteral(":/images/folder.svg") : QStringLiteral(":/images/blank.svg"));
}

} // namespace

QIcon icon(int index)
{
    static QList<QIcon> cache;
    // Any negative index is shown as the blank page.
    if (index < 0)
        index = BlankIcon;
    // A cached, non-null icon is reused, so each index is resolved only once per process.
    if (index < cache.size() && !cache.at(index).isNull())
        return cache.at(index);
    QIcon picture;
    // For type indexes, tries the theme icon, then the theme's generic icon, then the resource
    // picture.
    if (index >= 2) {
        const TypePictures entry = typePictures(index);
        if (!entry.iconName.isEmpty())
            picture = QIcon::fromTheme(entry.iconName);
        if (picture.isNull() && !entry.genericIconName.isEmpty())
            picture = QIcon::fromTheme(entry.genericIconName);
        if (picture.isNull() && !entry.ownPicture.isEmpty())
            picture = QIcon(entry.ownPicture);
    }
    if (picture.isNull())
        picture = fixedPicture(index >= 2 ? BlankIcon : index);
    // Grows the cache on demand; gaps left for unseen indexes hold null icons until those indexes
    // are requested.
    if (cache.size() <= index)
        cache.resize(index + 1);
    cache[index] = picture;
    return picture;
}

} // namespace filetypeicons
