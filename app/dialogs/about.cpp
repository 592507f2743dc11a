#include "about.h"

#include "ui_about.h"

#include "growtofit.h"

#include <QFont>

About::About(QWidget* parent) : QDialog(parent), ui(new Ui::About)
{
    ui->setupUi(this);
    // Relative on purpose: the picture ships beside the executable, which is
    // started from its own directory.  A missing file leaves the area empty.
    ui->Picturewid->setStyleSheet(QStringLiteral("background-image: url(logo.png)"));
    setWindowTitle(tr("About TAMRIS"));
    QFont font;
    font.setPointSize(16);
    font.setBold(true);
    ui->thing->setFont(font);
    growToFit(ui->label, this);
}

About::~About()
{
    delete ui;
}
