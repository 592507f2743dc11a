/*
 * Shows the About box, owning its form object from constructor to destructor.
 */
#pragma once

#include <QDialog>

namespace Ui {
class About;
}

class About : public QDialog {
    Q_OBJECT

public:
    explicit About(QWidget* parent = nullptr);
    ~About();

private:
    Ui::About* ui;
};
