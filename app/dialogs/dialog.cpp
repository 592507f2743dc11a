#include "dialog.h"

#include "ui_dialog.h"

#include "dialognumber.h"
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

// Runs after accept(): the stored value is the text read as a float; text
// that is not a number stores 0, with a message.
void Dialog::on_buttonBox_accepted()
{
    varia = acceptedNumber(ui->lineEdit->text(), "reference frequency");
}
