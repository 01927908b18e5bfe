#pragma once
// How long the window's event loop could not answer the user during a measured run: a 5 ms timer on
// the window's thread, whose longest lateness is the longest stall, and of that stall the part the
// thread spent waiting for a processor (on busy cores a stall is often not the window's own work).
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace bench {

// How long the calling thread has waited for a processor while ready to run, in nanoseconds, from the
// scheduler's statistics (/proc/thread-self/schedstat: time on a processor, time waiting, slices);
// -1 when unknown.
inline qint64 runQueueWaitNanos(int schedstatFd)
{
    char text[128];
    const ssize_t got = schedstatFd >= 0 ? ::pread(schedstatFd, text, sizeof text - 1, 0) : -1;
    if (got <= 0)
        return -1;
    text[got] = 0;
    unsigned long long running = 0, waiting = 0;
    return std::sscanf(text, "%llu %llu", &running, &waiting) == 2 ? qint64(waiting) : -1;
}

// The event loop is watched by a 5 ms timer: the longest lateness of its ticks is the longest time
// the window could not have answered the user. For that longest one it also tells how much of it the
// window's thread spent ready to run but waiting for a processor (the scheduler's doing rather than
// work of ours on that thread).
class StallWatch {
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    ~StallWatch()
    {
        if (m_schedstat >= 0)
            ::close(m_schedstat);
    }
    void start()
    {
        if (m_schedstat < 0)
            m_schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        m_longestMs = 0;
        m_longestWaitingMs = 0;
        m_lastWait = runQueueWaitNanos(m_schedstat);
        m_sinceTick.start();
        m_timer.start();
    }
    double stop()
    {
        tick();
        m_timer.stop();
        return m_longestMs;
    }
    // Of the longest stall, the time the window's thread waited for a processor.
    double longestWaitingMs() const { return m_longestWaitingMs; }
    std::function<void()> onTick;

private:
    static constexpr int kIntervalMs = 5;
    void tick()
    {
        const double lateMs = double(m_sinceTick.nsecsElapsed()) / 1e6 - kIntervalMs;
        const qint64 wait = runQueueWaitNanos(m_schedstat);
        if (lateMs > m_longestMs) {
            m_longestMs = lateMs;
            m_longestWaitingMs = wait >= 0 && m_lastWait >= 0 ? double(wait - m_lastWait) / 1e6 : std::nan("");
        }
        m_lastWait = wait;
        m_sinceTick.restart();
        if (onTick)
            onTick();
    }
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longestMs = 0;
    double m_longestWaitingMs = 0;
    qint64 m_lastWait = -1;
    int m_schedstat = -1;
};

} // namespace bench
