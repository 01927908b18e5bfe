/*
 * Pins a row's size to 64 bytes and builds its caption text.
 */
#include "search/resultrow.h"

static_assert(sizeof(ResultRow) == 64, "a row fits one cache line");

QString ResultRow::caption() const
{
    return captionParts().toString();
}
