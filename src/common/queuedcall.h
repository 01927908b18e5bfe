#pragma once
#include <QMetaObject>
#include <QObject>

#include <utility>

// Runs `call` later on the thread of `receiver`, through its event queue; callable from any thread.
//
// Qt hands the call over under a lock of its own. A ThreadSanitizer build of this program, linked
// against a Qt that is not built with ThreadSanitizer, cannot see that lock: it takes the call's
// captured values, written by the posting thread and read by the receiving one, for a race, and
// likewise the call object freed by whichever thread lets it go last. In such a build the call
// object therefore tells ThreadSanitizer of each hand-over itself (as Qt's own headers do for its
// mutex); in any other build it is the plain function.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVENDALE_ANNOUNCE_HANDOVER 1
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#endif
#endif

namespace queuedcall {

template <typename Call> class HandedOver {
public:
    explicit HandedOver(Call call)
        : m_call(std::move(call))
    {
        handOver();
    }
    HandedOver(HandedOver &&other)
        : m_call(std::move(other.m_call))
    {
        handOver(); // the copy inside Qt's call object, made by the posting thread
    }
    HandedOver(const HandedOver &) = delete;
    HandedOver &operator=(const HandedOver &) = delete;
    HandedOver &operator=(HandedOver &&) = delete;
    ~HandedOver() { takeOver(); }

    void operator()()
    {
        takeOver();
        m_call();
        handOver(); // to the thread that frees the call object
    }

private:
    void handOver()
    {
#ifdef ORVENDALE_ANNOUNCE_HANDOVER
        __tsan_release(this);
#endif
    }
    void takeOver()
    {
#ifdef ORVENDALE_ANNOUNCE_HANDOVER
        __tsan_acquire(this);
#endif
    }

    Call m_call;
};

} // namespace queuedcall

template <typename Call> void postCall(QObject *receiver, Call call)
{
    QMetaObject::invokeMethod(receiver, queuedcall::HandedOver<Call>(std::move(call)), Qt::QueuedConnection);
}
