#pragma once
#include "common/errorbox.h"

#include <QObject>
#include <functional>

// Connects a signal to a handler of `receiver` (a member function or any callable taking the
// receiver) that runs guarded: an exception it lets through is shown in the error box and the
// program goes on. The signal's arguments are not passed on.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, Receiver *receiver, Handler handler,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(
        sender, signal, receiver, [receiver, handler] { runGuarded([&] { std::invoke(handler, receiver); }); }, type);
}
