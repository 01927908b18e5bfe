#pragma once
// Answers the next modal dialog from inside its own event loop: polls for the active modal widget and
// hands it to the callback, which inspects and closes it.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testenv {

inline void whenModalShows(std::function<void(QWidget *)> callback, int timeoutMs = 10000)
{
    auto *timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, callback, waited, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        *waited += 20;
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            callback(modal);
        } else if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace testenv
