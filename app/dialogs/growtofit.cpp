/*
 * Grows each dimension separately: a 100x20 child hinting 130x15 becomes 130x20, its window 30
 * wider.
 */
#include "growtofit.h"

#include <QWidget>

void growToFit(QWidget* child, QWidget* window)
{
    const QSize now = child->size();
    const QSize needed = now.expandedTo(child->sizeHint());
    if (needed == now) return;
    child->resize(needed);
    window->resize(window->size() + (needed - now));
}
