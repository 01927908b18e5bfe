#include "search/searchrun.h"

#include <QLocale>

namespace {
// Given to the semaphore on a stop: more than a walk could ever wait for.
constexpr int kUnlimitedSlots = 1 << 24;
} // namespace

void SearchRun::requestStop()
{
    if (m_stopRequested.exchange(true))
        return;
    m_slots.release(kUnlimitedSlots);
}

std::deque<RowBatch> SearchRun::takeBatches()
{
    std::deque<RowBatch> taken;
    {
        QMutexLocker lock(&m_mutex);
        taken.swap(m_batches);
    }
    if (!taken.empty())
        m_slots.release(int(taken.size()));
    return taken;
}

bool SearchRun::tryReserveSlot()
{
    return m_slots.tryAcquire(1);
}

void SearchRun::reserveSlot()
{
    m_slots.acquire(1);
}

void SearchRun::put(RowBatch &&batch)
{
    QMutexLocker lock(&m_mutex);
    m_batches.push_back(std::move(batch));
}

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
