#include "scalespec.h"

#include "ui_scalespec.h"

#include "dialognumber.h"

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

// Runs after accept(): the stored value is the text read as a float; text
// that is not a number stores 0, with a message.
void ScaleSpec::on_buttonBox_accepted()
{
    scaleconst = acceptedNumber(ui->lineEdit->text(), "scale of the experimental spectrum");
}
