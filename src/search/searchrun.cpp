#include "search/searchrun.h"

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
