#include "dialog.h"

#include "ui_dialog.h"

#include "growtofit.h"

double varia = 0.0;

Dialog::Dialog(QWidget* parent) : QDialog(parent), ui(new Ui::Dialog)
{
    ui->setupUi(this);
    setWindowTitle(tr("Reference Frequency"));
    growToFit(ui->verticalLayoutWidget, this);
}

Dialog::~Dialog()
{
    delete ui;
}

// Runs after accept(): the stored value is the text read as a float, 0 when it
// does not parse.
void Dialog::on_buttonBox_accepted()
{
    varia = ui->lineEdit->text().toFloat();
}
