#pragma once

#include <functional>

class QWidget;

// How the program asks Qt to scale its windows to the screen.  The form's
// geometry is in pixels; on a screen whose font DPI is above 96 it should grow
// with the fonts, by the desktop's own factor (1.25 and 1.5 included).
struct ScreenScaling {
    bool followScreenDpi;   // Qt::AA_EnableHighDpiScaling
    bool keepFractions;     // PassThrough rounding of the scale factor
};

// The choice for an environment in which isSet tells which variables hold a
// value: the scaling settings of the desktop or the user come first, and where
// they are set Qt is left to apply them as they stand.
ScreenScaling screenScalingFor(const std::function<bool(const char*)>& isSet);

// Applies the choice for the program's environment; must run before the
// QApplication is made.
void prepareScreenScaling();

// Bounds window to the free area of the screen it opens on, but never below
// what its content needs.
void fitToScreen(QWidget* window);
