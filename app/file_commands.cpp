// Experimental spectrum import, spectrum export, parameter file and the switch
// of the x axis between chemical shift and frequency.
#include "mainwindow.h"

#include "ui_mainwindow.h"

void MainWindow::on_actionOpen_triggered()
{
}

void MainWindow::on_actionSave_triggered()
{
}
