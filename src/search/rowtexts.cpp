/*
 * Builds the texts shown for result rows and the status bar: file counts, sizes, last-write dates
 * and captions. The user's locale and thousands separator are each read once into function-local
 * statics. Counts and sizes go through GroupDigits. Dates go through DateTextFormat, which holds
 * the zone, locale and formats it looked up when made. Captions drop the folder or extension from
 * a name or full path.
 */
#include "search/rowtexts.h"
#include "localization/catalogue.h"
#include "common/settings.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTimeZone>

#include <sys/stat.h>

namespace {

// The regional settings are read once: formatting a million dates must not rebuild them each time.
const QLocale &userLocale()
{
    // A function-local static is built once, on the first call, so later changes to the system
    // locale are not seen.
    static const QLocale locale = QLocale::system();
    return locale;
}

} // namespace

const QString &UserThousandsSeparator()
{
    // Fixed at the first call; every default Separator argument returns this same string
    // afterwards.
    static const QString separator = settings::thousandsSeparator(userLocale());
    return separator;
}

QString GroupDigits(const QString &S, const QString &Separator)
{
    QString digits = S;
    QString sign;
    // The size check keeps a lone "-" from being stripped down to an empty string.
    if (digits.size() > 1 && digits.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        digits.remove(0, 1);
    }
    // Returns S itself, so "-123" keeps its sign without being rebuilt.
    if (digits.size() <= 3)
        return S;
    QString grouped;
    grouped.reserve(digits.size() + (digits.size() / 3) * Separator.size() + 1);
    // The head holds whatever is left over from groups of three: "1234567" has 7 digits, so the
    // head is 1 and the result is "1,234,567"; "123456" has a head of 3 and gives "123,456".
    const qsizetype head = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    grouped.append(QStringView(digits).left(head));
    for (qsizetype i = head; i < digits.size(); i += 3) {
        grouped.append(Separator);
        grouped.append(QStringView(digits).mid(i, 3));
    }
    return sign + grouped;
}

QString FormatThousands(qint64 N, const QString &Separator)
{
    return GroupDigits(QString::number(N), Separator);
}

QString FileCountText(qint64 N, const QString &Separator)
{
    return TranslateString(QStringLiteral("Number of Files:")) + QLatin1Char(' ') + FormatThousands(N, Separator);
}

QString ShownFileCountText(qint64 Shown, qint64 Total, const QString &Separator)
{
    // With Shown 5 and Total 5, or Shown above Total, only "Number of Files: 5" is shown.
    if (Shown >= Total)
        return FileCountText(Total, Separator);
    return FileCountText(Shown, Separator) + TranslateString(QStringLiteral(" of "))
           + FormatThousands(Total, Separator);
}

qint64 QueryFileSize(const QString &Path)
{
    // lstat reports the link itself, not its target. On failure the -1 reaches sizeText and stays
    // "-1", since only one digit follows the sign.
    struct stat st { };
    if (::lstat(QFile::encodeName(Path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_size);
}

QString sizeText(qint64 size, const QString &Separator)
{
    return GroupDigits(QString::number(size), Separator);
}

QString FileSizeText(const QString &Path, const QString &Separator)
{
    return sizeText(QueryFileSize(Path), Separator);
}

QString dateText(qint64 msecsSinceEpoch)
{
    // Builds a DateTextFormat on every call, so the zone and formats are looked up each time.
    return DateTextFormat().text(msecsSinceEpoch);
}

DateTextFormat::DateTextFormat()
    : m_zone(QTimeZone::systemTimeZone())
    , m_locale(userLocale())
    , m_dateFormat(m_locale.dateFormat(QLocale::ShortFormat))
    , m_timeFormat(timeFormatWithoutZone(m_locale.timeFormat(QLocale::LongFormat)))
{
}

QString DateTextFormat::text(qint64 msecsSinceEpoch) const
{
    // Converting with the zone gives the offset in force at that moment, not today's.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, m_zone);
    if (!local.isValid())
        return QStringLiteral("-");
    const QString date = m_locale.toString(local.date(), m_dateFormat);
    // QTime equality includes milliseconds, so 00:00:00.500 still shows its time.
    if (local.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + m_locale.toString(local.time(), m_timeFormat);
}

QString DateTextFormat::dayText(QDate day) const
{
    return m_locale.toString(day, m_dateFormat);
}

QString timeFormatWithoutZone(const QString &format)
{
    QString kept;
    kept.reserve(format.size());
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('t')) {
            // The zone and the blank in front of it go; a zone in front takes the blank behind it.
            while (!kept.isEmpty() && kept.back().isSpace())
                kept.chop(1);
            // A run such as "tttt" is one zone field and is dropped whole.
            while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
                ++i;
            // For "t HH:mm:ss" nothing is kept yet, so the blank after the zone is skipped and the
            // result is "HH:mm:ss".
            if (kept.isEmpty())
                while (i + 1 < format.size() && format.at(i + 1).isSpace())
                    ++i;
            continue;
        }
        kept.append(c);
    }
    return kept.trimmed();
}

QString FileDateText(const QString &Path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(Path).constData(), &st) != 0)
        return QStringLiteral("-");
    // The nanoseconds are truncated to whole milliseconds before being added to the seconds.
    return dateText(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

QString nameWithoutExtension(const QString &Name)
{
    // The scan runs from the end and stops at the first "/", so a dot in a folder name is never
    // cut. ".profile" yields an empty name.
    for (qsizetype i = Name.size() - 1; i >= 0; --i) {
        const QChar c = Name.at(i);
        if (c == QLatin1Char('.'))
            return Name.left(i);
        if (c == QLatin1Char('/')) // ":" is an ordinary character of a name here
            break;
    }
    return Name;
}

QString rowCaption(const QString &Folder, const QString &Name, bool hidePath, bool hideExtension)
{
    const QString name = hideExtension ? nameWithoutExtension(Name) : Name;
    return hidePath ? name : Folder + name;
}

QString captionOfPath(const QString &path, bool hidePath, bool hideExtension)
{
    if (!hidePath && !hideExtension)
        return path;
    // With no "/", lastIndexOf gives -1: the folder is empty and the name is the whole path.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return rowCaption(path.left(slash + 1), path.mid(slash + 1), hidePath, hideExtension);
}
