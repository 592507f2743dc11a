#pragma once

#include <QDialog>

namespace Ui {
class CoilAngle;
}

// Coil angle (degrees); used while the coil-angle option is on.
extern double coildeg;

class CoilAngle : public QDialog {
    Q_OBJECT

public:
    explicit CoilAngle(QWidget* parent = nullptr);
    ~CoilAngle();

private slots:
    void on_buttonBox_accepted();

private:
    Ui::CoilAngle* ui;
};
