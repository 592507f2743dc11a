#include "scalespec.h"

#include "ui_scalespec.h"

double scaleconst = 0.0;

ScaleSpec::ScaleSpec(QWidget* parent) : QDialog(parent), ui(new Ui::ScaleSpec)
{
    ui->setupUi(this);
    setWindowTitle(tr("Scale Spectrum"));
}

ScaleSpec::~ScaleSpec()
{
    delete ui;
}

// Runs after accept(): the stored value is the text read as a float, 0 when it
// does not parse.
void ScaleSpec::on_buttonBox_accepted()
{
    scaleconst = ui->lineEdit->text().toFloat();
}
