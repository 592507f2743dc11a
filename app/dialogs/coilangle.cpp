#include "coilangle.h"

#include "ui_coilangle.h"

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

// Runs after accept(): the stored value is the text read as a float, 0 when it
// does not parse.
void CoilAngle::on_buttonBox_accepted()
{
    coildeg = ui->lineEdit->text().toFloat();
}
