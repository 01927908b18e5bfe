#include "search/searchstate.h"

#include <QLocale>

std::atomic<bool> Searching{false};
std::atomic<bool> StopRequested{false};
std::atomic<bool> Walking{false};
std::atomic<int> CurrentCategory{0};

QString elapsedSecondsText(qint64 nanoseconds)
{
    // Rounded to milliseconds first, so the three decimals never read "x.9995" as "x.999".
    const qint64 ms = (nanoseconds + 500000) / 1000000;
    QString text = QString::number(ms / 1000) + QLatin1Char('.')
                   + QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
    const QString point = QLocale::system().decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}
