// Experimental spectrum import from, and spectrum export to, Bruker TopSpin
// processed data.
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "field_text.h"
#include "file_dialogs.h"
#include "file_paths.h"
#include "messages.h"
#include "numberformat.h"
#include "processed_data.h"
#include "processed_tree.h"

#include <qwt_plot_curve.h>

#include <cstdint>
#include <vector>

void MainWindow::on_actionOpen_triggered()
{
    myFilename = askFileName(this, FileDialogKind::Open, tr("Select a 1r File"));
    if (myFilename.isEmpty()) return;
    runCommand([this] {
        // Read all of it, and make the curve's points, before anything is
        // stored: a refused file leaves the spectrum loaded before, its curve
        // and the fields as they were.  The window keeps one point of the
        // curve for each point besides what the reader holds, and Qwt makes
        // a polygon of another one for each while it paints the curve.
        const ImportMemory memory{2 * sizeof(QPointF), availableMemory()};
        Result<ProcessedSpectrum> read = readProcessedSpectrum(localPath(myFilename), memory);
        if (!read.ok()) {
            showErrorMessage(localText(read.error));
            return;
        }
        ProcessedSpectrum& s = *read.value;
        const QVector<QPointF> points = experimentalPoints(s.ppm, s.values, s.records.SI, s.vII, axe);
        td = s.records.SI;
        ppm = std::move(s.ppm);
        intens = std::move(s.values);
        vII = s.vII;
        expmid = s.expmid;
        expwidth = s.expwidth;
        bla = 1;
        bla2 = 1;
        for (QAction* action :
             {ui->actionSet_to_Experimental_Frequency, ui->actionRemove_Experimental_Spectrum,
              ui->actionUse_Experimental_Spectral_Width, ui->actionSet_to_Experimental_Center_Frequency,
              ui->actionScale_Experimental_Spectrum})
            action->setVisible(true);

        drawExperimentalCurve(ExperimentalMode::Shown, points);
        refreshPlot(points.first().x(), points.last().x(), 0.2);
        // As far as the fields hold them: the shortest text of the float each
        // one holds, so that no digit the field could keep is lost.
        setFieldText(ui->Center, formatFloat(expmid / 1e6));
        setFieldText(ui->Width, formatFloat(expwidth));
        setFieldText(ui->Larmor, formatFloat(s.records.SF));
    });
}

void MainWindow::on_actionSave_triggered()
{
    runCommand([this] {
        if (axe == 1) {
            showErrorMessage(tr("The spectrum must have a chemical shift scale for saving purposes."));
            return;
        }
        if (large != 0 && large != 1) return;
        // The files describe the spectrum they hold: everything comes from the
        // run that made the current result set, nothing from fields edited since.
        const SpectrumRun& run = large == 1 ? largeSpectrumRun : spectrumRun;
        // Without a calculation (vI 0) or a reference there is no ppm scale to write.
        if (run.vI == 0) {
            showErrorMessage(tr("Could not write the procs file because the Reference frequency is zero."));
            return;
        }
        const int NP = large == 1 ? 2000 : 500;
        const int* points = large == 1 ? largeyaxis : yaxis;
        // Point 0 is the highest-frequency bin; OFFSET is the shift at which
        // the plot shows it, from the ppm axis of the set, whatever unit xaxis
        // holds.
        const ProcessedTreeInput in = processedTreeInputFor(std::vector<std::int32_t>(points, points + NP),
                                                            large == 1 ? largetts[NP - 1] : tts[NP - 1], run);
        // Refused before the dialog: a tree no reader would place right is not written.
        const Status writable = checkProcessedTreeInput(in);
        if (!writable.ok()) {
            showErrorMessage(QString::fromStdString(writable.error));
            return;
        }

        // Cancel writes nothing: an earlier name is never reused behind the user's back.
        const QString answer =
            askFileName(this, FileDialogKind::Save, tr("Save the bruker files in a new directory"));
        if (answer.isEmpty()) return;
        myFilename = answer;
        const Status written = writeProcessedTree(localPath(myFilename), in);
        if (!written.ok()) showErrorMessage(localText(written.error));
    });
}
