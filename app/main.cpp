#include "mainwindow.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QApplication has switched the C library to the user's locale; numbers the
    // program writes and reads must keep the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    MainWindow w;
    w.show();
    return app.exec();
}
