#include "about.h"

#include "ui_about.h"

#include "growtofit.h"

#include <QFont>

// The picture is compiled into the window library.  The resources of a static
// library are registered only when asked for by name; asking again is harmless.
static void registerPicture()
{
    Q_INIT_RESOURCE(tamris);
}

About::About(QWidget* parent) : QDialog(parent), ui(new Ui::About)
{
    ui->setupUi(this);
    // From the resources, so the picture is there whatever folder the program
    // was started from.
    registerPicture();
    ui->Picturewid->setStyleSheet(QStringLiteral("background-image: url(:/logo.png)"));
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
