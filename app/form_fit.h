#pragma once

class QTabWidget;

// The form's pixel geometry (fields as wide as the window leaves them, a band
// at most 170 pixels high) was drawn for an 8.25 pt font at 96 DPI, 11 pixels.
// Gives every field of the band room for a value of ten characters in its own
// font, and, where a larger font's rows would be cut under the cap, lets the
// band grow to the height at which they are whole.
void fitFormToFont(QTabWidget* band);
