#include "atomic_write.h"
#include "mainwindow.h"
#include "screen_scaling.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    // Before anything can write: a save over the file-size limit fails and
    // says so rather than ending the program half-way.
    ignoreFileSizeSignal();
    prepareScreenScaling();
    QApplication app(argc, argv);
    // QApplication has switched the C library to the user's locale; numbers the
    // program writes and reads must keep the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    MainWindow w;
    fitToScreen(&w);
    w.show();
    return app.exec();
}
