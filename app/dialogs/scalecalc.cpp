#include "scalecalc.h"

#include "ui_scalecalc.h"

#include "dialognumber.h"

double scalecalcspec = 0.0;

ScaleCalc::ScaleCalc(QWidget* parent) : QDialog(parent), ui(new Ui::ScaleCalc)
{
    ui->setupUi(this);
    setWindowTitle(tr("Scale Spectrum"));
}

ScaleCalc::~ScaleCalc()
{
    delete ui;
}

// Runs after accept(): the stored value is the text read as a float; text
// that is not a number stores 0, with a message.
void ScaleCalc::on_buttonBox_accepted()
{
    scalecalcspec = acceptedNumber(ui->lineEdit_2->text(), "scale of the calculated spectrum");
}
