/*
 * Parses the leave-out list once into two byte lists, bare names and absolute paths, and then
 * tells the walk whether a folder it is about to enter matches either one. Names are checked
 * before paths, so a folder that matches both reports Reason::Name.
 */
#include "search/leaveout.h"
#include "common/logging.h"

#include <QFile>

#include <algorithm>

LeaveOutRule::LeaveOutRule(const QString &list)
{
    for (const QString &part : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString entry = part.trimmed();
        if (entry.isEmpty())
            continue;
        QByteArray bytes = QFile::encodeName(entry);
        if (!entry.contains(QLatin1Char('/'))) {
            m_names.push_back(bytes);
        } else if (entry.startsWith(QLatin1Char('/'))) {
            // Trailing slashes are dropped so that "/home/me/old/" still equals the parent
            // "/home/me/" plus the name "old"; the size guard keeps "/" itself.
            while (bytes.size() > 1 && bytes.endsWith('/'))
                bytes.chop(1);
            m_paths.push_back(bytes);
        } else {
            qCDebug(lcSearch) << "leave-out entry is neither a name nor an absolute path, passed over:" << entry;
        }
    }
}

LeaveOutRule::Reason LeaveOutRule::reasonFor(QByteArrayView parent, QByteArrayView name) const
{
    if (std::any_of(m_names.begin(), m_names.end(), [&](const QByteArray &left) { return left == name; }))
        return Reason::Name;
    for (const QByteArray &path : m_paths) {
        // The path is parent + name, parent ending in "/".
        if (path.size() == parent.size() + name.size() && QByteArrayView(path).startsWith(parent)
            && QByteArrayView(path).sliced(parent.size()) == name)
            return Reason::Path;
    }
    return Reason::None;
}
