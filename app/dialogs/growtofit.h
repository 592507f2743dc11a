#pragma once

class QWidget;

// The fixed geometries of the reference dialog and the About box suit a small
// dialog font; with a larger desktop font their texts would be cut off.  Grows
// child (never shrinks it) to its size hint, keeping its position, and grows
// window by the same amount, so the margins around child stay as they were.
void growToFit(QWidget* child, QWidget* window);
