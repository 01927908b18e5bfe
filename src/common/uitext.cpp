#include "common/uitext.h"

#include <atomic>

namespace {
// Set once from the user-interface thread before any worker starts; read on any thread.
std::atomic<UiTextLookup> installedLookup{nullptr};
} // namespace

void setUiTextLookup(UiTextLookup lookup)
{
    installedLookup.store(lookup, std::memory_order_release);
}

QString uiText(const QString &english)
{
    const UiTextLookup lookup = installedLookup.load(std::memory_order_acquire);
    return lookup ? lookup(english) : english;
}
