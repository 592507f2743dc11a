#pragma once

#include <QDialog>

namespace Ui {
class ScaleCalc;
}

// Vertical scale of the calculated spectrum; used while its scaling is on.
extern double scalecalcspec;

class ScaleCalc : public QDialog {
    Q_OBJECT

public:
    explicit ScaleCalc(QWidget* parent = nullptr);
    ~ScaleCalc();

private slots:
    void on_buttonBox_accepted();

private:
    Ui::ScaleCalc* ui;
};
