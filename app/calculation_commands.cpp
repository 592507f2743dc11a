// The two calculation commands: 500 and 2000 spectrum points.
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "calculate_spectrum.h"
#include "coilangle.h"
#include "dialog.h"
#include "field_text.h"
#include "messages.h"
#include "scalecalc.h"

#include <QHash>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>
#include <type_traits>

namespace {

// The pipeline's view of the window: the form's fields by object name, the
// message seam and the progress bar.
class WindowForm : public CalculationForm {
public:
    WindowForm(QWidget* form, QProgressBar* bar) : form_(form), bar_(bar) {}

    std::string text(const std::string& field) override
    {
        QLineEdit* edit = find(field);
        return edit ? edit->text().toStdString() : std::string();
    }
    void writeText(const std::string& field, const std::string& text) override
    {
        if (QLineEdit* edit = find(field)) setFieldText(edit, QString::fromStdString(text));
    }
    void showMessage(const std::string& text) override { showErrorMessage(QString::fromStdString(text)); }
    void showProgress() override { bar_->show(); }
    void setProgress(int value) override
    {
        if (value < bar_->minimum() || value > bar_->maximum() || value == bar_->value()) return;
        bar_->setValue(value);
        // The calculation holds the event loop: paint the bar now, without
        // letting any user event in.
        bar_->repaint();
    }
    void hideProgress() override { bar_->hide(); }

private:
    QLineEdit* find(const std::string& field)
    {
        const QString name = QString::fromStdString(field);
        auto it = cache_.find(name);
        if (it == cache_.end()) it = cache_.insert(name, form_->findChild<QLineEdit*>(name));
        return it.value();
    }

    QWidget* form_;
    QProgressBar* bar_;
    QHash<QString, QLineEdit*> cache_;
};

} // namespace

CalculationModes MainWindow::calculationModes() const
{
    CalculationModes m;
    m.ref = ref;
    m.change = change;
    m.varia = varia;
    m.vII = vII;
    m.axe = axe;
    m.status[0] = status1;
    m.status[1] = status2;
    m.status[2] = status3;
    m.status[3] = status4;
    m.status[4] = status5;
    m.invertorder = invertorder;
    m.spin1coil = spin1coil;
    m.spin1coil2 = spin1coil2;
    m.coildeg = coildeg;
    m.boltz1 = boltz1;
    m.boltz2 = boltz2;
    m.scalecalc = scalecalc;
    m.scalecalc2 = scalecalc2;
    m.scalecalcspec = scalecalcspec;
    return m;
}

void MainWindow::calculateAndPlot(const CalculationCommand& command)
{
    runCommand([&] {
        const int NP = command.NP;
        WindowForm form(this, ui->progressBar);
        SpectrumResult r;
        const CalculationStatus status = calculateSpectrum(NP, command.texts, calculationModes(), form, r);
        ui->progressBar->hide();
        // A refused run (a bad reference, too little memory) leaves the window
        // as it was: the previous spectrum, its result set and which set is
        // current.
        if (status != CalculationStatus::Done) return;
        const ExperimentalMode mode = experimentalMode();
        QVector<QPointF> overlay;
        if (mode != ExperimentalMode::None) overlay = experimentalPoints(ppm, intens, td, vII, axe);

        vI = r.run.vI;
        large = command.large;
        *command.run = r.run;
        std::copy(r.xaxis.begin(), r.xaxis.end(), command.xaxis);
        std::copy(r.yaxis.begin(), r.yaxis.end(), command.yaxis);
        std::copy(r.yy.begin(), r.yy.end(), command.yy);
        std::copy(r.ttf.begin(), r.ttf.end(), command.ttf);
        std::copy(r.tts.begin(), r.tts.end(), command.tts);

        drawExperimentalCurve(mode, overlay);
        drawCalculatedCurve(r.t.data(), r.y.data(), NP);
        // Highest value on the left, down to the second point on the right.
        refreshPlot(r.t[NP - 1], r.t[1], command.yStep);
        ui->progressBar->hide();
    });
}

void MainWindow::on_actionCalculate_triggered()
{
    static_assert(std::extent_v<decltype(xaxis)> == 500, "the 500-point result set");
    calculateAndPlot({500, kCalculateSpectrumTexts, 0, xaxis, yaxis, yy, ttf, tts, &spectrumRun, 0.2});
}

void MainWindow::on_actionCalculate_Figure_2000_pts_triggered()
{
    static_assert(std::extent_v<decltype(largexaxis)> == 2000, "the 2000-point result set");
    calculateAndPlot({2000, kCalculateHighQualitySpectrumTexts, 1, largexaxis, largeyaxis, largeyy, largettf,
                      largetts, &largeSpectrumRun, 0.0});
}
