#pragma once
#include <cstdint>
#include <functional>

class QAbstractButton;
class QMenu;

// Shows Menu under Button's bottom-left corner and returns when the menu has closed.
//
// One memory for the whole program (shared by every menu button): a click on the same button for
// the same menu that arrives less than 100 ms after that menu closed only closes it. A click on the
// button while its menu is open first closes the menu and then reaches the button, so without this
// memory the menu would pop up again at once.
void PopupUnderButton(QAbstractButton *Button, QMenu *Menu);

// The millisecond tick count the memory compares (a monotonic clock, 32 bits, wrapping).
uint32_t popupTickCount();
// Replaces the tick source; an empty function restores the monotonic clock. For tests.
void setPopupTickSource(std::function<uint32_t()> source);
// Forgets the last menu, as at program start. For tests.
void resetPopupMemory();
