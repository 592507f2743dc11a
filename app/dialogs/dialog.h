#pragma once

#include <QDialog>

namespace Ui {
class Dialog;
}

// Typed reference frequency (MHz); used while the typed reference mode is on.
extern double varia;

class Dialog : public QDialog {
    Q_OBJECT

public:
    explicit Dialog(QWidget* parent = nullptr);
    ~Dialog();

private slots:
    void on_buttonBox_accepted();

private:
    Ui::Dialog* ui;
};
