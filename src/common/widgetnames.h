#pragma once
#include <QLatin1String>

// Gives a new control its designed name (object name), so tests and other parts find it by name.
template <typename T>
T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}
