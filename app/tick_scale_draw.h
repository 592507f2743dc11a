#pragma once

#include <qwt_scale_draw.h>

// An axis whose major-tick labels carry as many decimals as the tick step of
// the current scale division needs: every label lies within a tenth of a
// step of its tick and neighbouring labels differ, however narrow the window
// or however far it is zoomed.  Labels are plain positional numbers, all with
// the same decimals, written in the default locale's digits, marks and
// groups; the decimals are those of the C locale, so that every locale shows
// the same numbers.  Only an axis that reaches 13 integer digits is labelled
// in exponent form, all of its labels alike.  Each label takes the room of
// all of its ink, so that the axis leaves space for a decimal comma's tail
// or for native digits that reach further than Latin ones.
class TickScaleDraw : public QwtScaleDraw {
public:
    TickScaleDraw();

    QwtText label(double value) const override;
};
