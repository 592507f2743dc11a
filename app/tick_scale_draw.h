#pragma once

#include <qwt_scale_draw.h>

// An axis whose major-tick labels carry as many decimals as the tick step of
// the current scale division needs: every label lies within a tenth of a
// step of its tick and neighbouring labels differ, however narrow the window
// or however far it is zoomed.  Labels are plain positional numbers in the
// default locale, grouped as it groups them, all with the same decimals;
// only an axis that reaches 13 integer digits is labelled in exponent form.
class TickScaleDraw : public QwtScaleDraw {
public:
    QwtText label(double value) const override;
};
