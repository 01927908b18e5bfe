#include "common/screencentre.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The frame the window system puts around the window. Before the window has been mapped some
// window systems report none yet; the main window's frame is then the best guess, as Qt's own
// placement of dialogs assumes.
QSize frameExtra(const QWidget *window)
{
    const QSize own = window->frameGeometry().size() - window->size();
    if (!own.isNull())
        return own;
    if (const QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        return owner->frameGeometry().size() - owner->size();
    return own;
}

QScreen *screenOf(const QWidget *window)
{
    if (const QWidget *owner = window->parentWidget())
        return owner->window()->screen();
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

} // namespace

void CentreOnScreen(QWidget *window)
{
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = window->size() + frameExtra(window).expandedTo(QSize(0, 0));
    const QPoint outerTopLeft(area.x() + (area.width() - outer.width()) / 2,
                              area.y() + (area.height() - outer.height()) / 2);
    // move() places the frame's top-left corner for a top-level window.
    window->move(outerTopLeft);
}
