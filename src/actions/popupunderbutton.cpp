#include "actions/popupunderbutton.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>

namespace {

// The memory of the last menu shown under a button. QPointer so that a destroyed button or menu
// never compares equal to a new one created at the same address.
uint32_t LastPopupTick = 0;
QPointer<QAbstractButton> LastPopupButton;
QPointer<QMenu> LastPopupMenu;

std::function<uint32_t()> &tickSource()
{
    static std::function<uint32_t()> source;
    return source;
}

uint32_t monotonicTicks()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    // Wraps like a 32-bit tick count; the comparison below is done on the unsigned difference.
    return static_cast<uint32_t>(clock.elapsed());
}

constexpr uint32_t kReopenGuardMs = 100;

} // namespace

uint32_t popupTickCount()
{
    return tickSource() ? tickSource()() : monotonicTicks();
}

void setPopupTickSource(std::function<uint32_t()> source)
{
    tickSource() = std::move(source);
}

void resetPopupMemory()
{
    LastPopupTick = 0;
    LastPopupButton = nullptr;
    LastPopupMenu = nullptr;
}

void PopupUnderButton(QAbstractButton *Button, QMenu *Menu)
{
    if (!Button || !Menu)
        return;
    if (LastPopupButton == Button && LastPopupMenu == Menu
        && static_cast<uint32_t>(popupTickCount() - LastPopupTick) < kReopenGuardMs) {
        LastPopupButton = nullptr;
        LastPopupMenu = nullptr;
        return;
    }
    // The menu's items may want to know which button opened it.
    Menu->setProperty("PopupComponent", QVariant::fromValue(static_cast<QObject *>(Button)));
    const QPoint bottomLeft = Button->mapToGlobal(QPoint(0, Button->height()));
    Menu->exec(bottomLeft); // returns when the menu has closed
    LastPopupTick = popupTickCount();
    LastPopupButton = Button;
    LastPopupMenu = Menu;
}
