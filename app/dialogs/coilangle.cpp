#include "coilangle.h"

#include "ui_coilangle.h"

#include "dialognumber.h"

double coildeg = 0.0;

CoilAngle::CoilAngle(QWidget* parent) : QDialog(parent), ui(new Ui::CoilAngle)
{
    ui->setupUi(this);
    setWindowTitle(tr("Change Coil Angle"));
}

CoilAngle::~CoilAngle()
{
    delete ui;
}

// Runs after accept(): the stored value is the text read as a float; text
// that is not a number stores 0, with a message.
void CoilAngle::on_buttonBox_accepted()
{
    coildeg = acceptedNumber(ui->lineEdit->text(), "coil angle");
}
