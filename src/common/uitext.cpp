#include "common/uitext.h"

#include <atomic>

namespace {
// Changed on the user-interface thread while no worker shows texts; read on any thread.
std::atomic<const UiTextSource *> sourceInForce{nullptr};
} // namespace

const UiTextSource *setUiTextSource(const UiTextSource *source)
{
    return sourceInForce.exchange(source, std::memory_order_acq_rel);
}

QString uiText(const QString &english)
{
    const UiTextSource *source = sourceInForce.load(std::memory_order_acquire);
    return source ? source->uiText(english) : english;
}

UiTextSourceInForce::~UiTextSourceInForce()
{
    // Only while this one is still in force: a source put in force later stays.
    const UiTextSource *expected = m_source;
    sourceInForce.compare_exchange_strong(expected, m_previous, std::memory_order_acq_rel);
}
