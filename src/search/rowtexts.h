#pragma once
// The texts of a result row and of the file count: sizes, dates, captions.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QtGlobal>

struct ResultRow;

// Inserts Separator between groups of three digits counted from the right; a leading "-" is kept in
// front. Up to three digits, and "-1", stay as they are.
QString GroupDigits(const QString &S, const QString &Separator);
// The thousands separator of the user's regional settings, as they were when first asked.
const QString &UserThousandsSeparator();
// A count with the thousands separator and no decimals (1,234).
QString FormatThousands(qint64 N, const QString &Separator = UserThousandsSeparator());
// "Number of Files:" (translated), a blank and FormatThousands(N).
QString FileCountText(qint64 N, const QString &Separator = UserThousandsSeparator());
// The count of a list whose name filter may hide rows: FileCountText(Shown) while rows are hidden
// followed by " of " (translated) and FormatThousands(Total); FileCountText(Total) when none is.
QString ShownFileCountText(qint64 Shown, qint64 Total, const QString &Separator = UserThousandsSeparator());

// The size of the entry itself (a link is not followed), -1 when it cannot be read.
qint64 QueryFileSize(const QString &Path);
// QueryFileSize, grouped with the thousands separator.
QString FileSizeText(const QString &Path, const QString &Separator = UserThousandsSeparator());
// The last-write time (following a link) in the user's short date and long time format; the time
// is left out at exactly 00:00:00; "-" when the time cannot be read.
QString FileDateText(const QString &Path);

// The texts of a size in bytes and of a last-write time (milliseconds since the epoch, UTC).
QString sizeText(qint64 size, const QString &Separator = UserThousandsSeparator());
QString dateText(qint64 msecsSinceEpoch);

// Last-write times as the user reads them: the short date and the long time without a zone label,
// in the local time of that moment (a July file shows summer time in winter too). The time zone
// and the formats are looked up when it is made, so a list makes one per search, not one per cell.
class DateTextFormat {
public:
    DateTextFormat();
    QString text(qint64 msecsSinceEpoch) const;
    // A day alone, in the same date format.
    QString dayText(QDate day) const;

private:
    QTimeZone m_zone;
    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
};

// A time format without its zone fields ("t", unquoted) and the blanks they leave behind.
QString timeFormatWithoutZone(const QString &format);

// A file name without its extension: cut in front of the last "." unless a "/" comes after it.
QString nameWithoutExtension(const QString &Name);
// The caption of a row by the two hide options. Folder ends in "/".
QString rowCaption(const QString &Folder, const QString &Name, bool hidePath, bool hideExtension);
// The caption of a row from the file's full path and the options the row was built with.
QString captionOfPath(const QString &path, bool hidePath, bool hideExtension);
