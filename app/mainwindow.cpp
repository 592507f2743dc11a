#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "form_fit.h"
#include "grid_memory.h"
#include "messages.h"
#include "spin_table.h"
#include "spectrum_plot.h"

#include <QKeySequence>
#include <QPen>

#include <qwt_picker.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_zoomer.h>

#include <new>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      ui(new Ui::MainWindow),
      plot(new SpectrumPlot(this)),
      signal(new QwtPlotCurve(QStringLiteral("Text"))),
      signal2(new QwtPlotCurve(QStringLiteral("Text"))),
      zoomer(new QwtPlotZoomer(plot->canvas(), true)),
      availableMemory(availableMemoryBytes)
{
    // The form writes its default texts before it connects the slots by name,
    // so building it runs no command; the spin check runs explicitly below.
    ui->setupUi(this);
    setWindowTitle(tr("TAMRIS  -  Ostrelvane"));

    ui->progressBar->setValue(0);
    ui->progressBar->hide();
    // Next free grid row: below the tabs (row 1) and the progress bar (row 2).
    ui->centralWidget->layout()->addWidget(plot);

    signal2->attach(plot);
    signal->attach(plot);

    // Width 0: a cosmetic one-pixel pen, as the rubber band and tracker need.
    zoomer->setRubberBand(QwtPicker::RectRubberBand);
    zoomer->setRubberBandPen(QPen(Qt::black, 0));
    zoomer->setTrackerMode(QwtPicker::AlwaysOn);
    zoomer->setTrackerPen(QPen(Qt::black, 0));

    ui->actionSave->setShortcut(QKeySequence(tr("CTRL+S")));
    ui->actionCalculate->setShortcut(QKeySequence(tr("Return")));
    ui->actionSave_Parameters->setShortcut(QKeySequence(tr("CTRL+P")));
    ui->actionOpen->setShortcut(QKeySequence(tr("CTRL+O")));
    ui->actionRead_TAMRIS_parameters->setShortcut(QKeySequence(tr("CTRL+R")));
    ui->actionClose->setShortcut(QKeySequence(tr("CTRL+Q")));

    // Shown by the import once an experimental spectrum is there.
    ui->actionSet_to_Experimental_Frequency->setVisible(false);
    ui->actionRemove_Experimental_Spectrum->setVisible(false);
    ui->actionUse_Experimental_Spectral_Width->setVisible(false);
    ui->actionSet_to_Experimental_Center_Frequency->setVisible(false);
    ui->actionScale_Experimental_Spectrum->setVisible(false);

    // Offer only the Boltzmann command that changes the current mode.
    if (boltz1 == 1 && boltz2 == 10000) {
        ui->actionAdd_Boltzmann_Effects->setVisible(true);
        ui->actionRemove_Boltzmann_Effects->setVisible(false);
    } else {
        ui->actionAdd_Boltzmann_Effects->setVisible(false);
        ui->actionRemove_Boltzmann_Effects->setVisible(true);
    }

    applySpinCheck();

    // With a font larger than the form's own, the fields and the band need
    // more room; the window grows to it when it shows.
    fitFormToFont(ui->tabWidget);
}

MainWindow::~MainWindow()
{
    // Curves first: a deleted curve detaches itself, so the plot (which deletes
    // what is still attached) does not delete them a second time.
    delete signal;
    delete signal2;
    delete plot;
    delete ui;
}

void MainWindow::on_Spin_textChanged(const QString&)
{
    applySpinCheck();
}

void MainWindow::applySpinCheck()
{
    // Overtone m (First OT m = 2 ... Eighth OT m = 9) exists when m <= 2S.  A
    // spin the program does not support leaves the menu as it was.
    const SupportedSpin* spin = findSpin(ui->Spin->text().toFloat());
    if (!spin) return;
    const int highest = spin->NL - 1; // 2S

    QAction* const overtones[] = {ui->actionFirst_OT,  ui->actionSecond_OT, ui->actionThird_OT,
                                  ui->actionFourth_OT, ui->actionFifth_OT,  ui->actionSixth_OT,
                                  ui->actionSeventh_OT, ui->actionEighth_OT};
    ui->actionChange_Coil_Angle->setVisible(true);
    for (int i = 0; i < 8; ++i)
        overtones[i]->setVisible(i + 2 <= highest);
}

void MainWindow::runCommand(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::bad_alloc&) {
        // What the body allocated is free again by now, so the message can
        // be shown; should even that fail, the command ends without it.
        ui->progressBar->hide();
        try {
            showErrorMessage(tr("There was not enough memory to finish this command; the spectra and the plot are "
                                "as they were before it."));
        } catch (const std::bad_alloc&) {
        }
    }
}
