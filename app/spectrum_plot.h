#pragma once

#include <qwt_plot.h>

// The plot of the main window.  Its axes label their major ticks with the
// digits the tick step needs (TickScaleDraw), and take no more major ticks
// than their labels have room for: where the plot is large enough the ticks
// are the scale engine's own (or the step the caller chose), in a narrow or
// low window the engine is asked for fewer, so that labels never run into
// each other.  The fit follows every replot and every change of size.
class SpectrumPlot : public QwtPlot {
public:
    explicit SpectrumPlot(QWidget* parent = nullptr);

    void replot() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitMajorTicks(int axis);
    bool labelsHaveRoom(int axis) const;
};
