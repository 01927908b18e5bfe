#pragma once
#include <QLatin1String>

// Gives a new control its designed name (object name), so tests and other parts find it by name.
template <typename T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

#include <QAction>
#include <QMenu>

// A new menu item with its designed name, added at the end of `menu`.
inline QAction *newItem(QMenu *menu, const char *name, const QString &text)
{
    QAction *action = named(new QAction(text, menu), name);
    menu->addAction(action);
    return action;
}
