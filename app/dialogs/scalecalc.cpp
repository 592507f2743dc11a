#include "scalecalc.h"

#include "ui_scalecalc.h"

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

// Runs after accept(): the stored value is the text read as a float, 0 when it
// does not parse.
void ScaleCalc::on_buttonBox_accepted()
{
    scalecalcspec = ui->lineEdit_2->text().toFloat();
}
