#include "atomic_write.h"
#include "mainwindow.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    // Before anything can write: a save over the file-size limit fails and
    // says so rather than ending the program half-way.
    ignoreFileSizeSignal();
    QApplication app(argc, argv);
    // QApplication has switched the C library to the user's locale; numbers the
    // program writes and reads must keep the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    MainWindow w;
    w.show();
    return app.exec();
}
