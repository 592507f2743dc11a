#pragma once

#include <QDialog>

namespace Ui {
class ScaleSpec;
}

// Vertical scale of the experimental spectrum; used while its scaling is on.
extern double scaleconst;

class ScaleSpec : public QDialog {
    Q_OBJECT

public:
    explicit ScaleSpec(QWidget* parent = nullptr);
    ~ScaleSpec();

private slots:
    void on_buttonBox_accepted();

private:
    Ui::ScaleSpec* ui;
};
