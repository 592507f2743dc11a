#pragma once

#include "spectrum_result.h"

#include <QMainWindow>
#include <QPointF>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

class QwtPlot;
class QwtPlotCurve;
class QwtPlotZoomer;
struct CalculationModes;
struct CalculationTexts;

namespace Ui {
class MainWindow;
}

// The only top-level window.  It holds all the state the program keeps while it
// runs; every command is one of its private slots, connected by object name.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    virtual ~MainWindow();

private slots:
    // 500-point calculation.
    void on_actionCalculate_triggered();
    // Experimental spectrum, export, parameter file and x-axis unit.
    void on_actionOpen_triggered();
    void on_actionSave_triggered();
    void on_actionSave_Parameters_triggered();
    void on_actionRead_TAMRIS_parameters_triggered();
    void on_actionChemical_Shifts_triggered();
    void on_actionFrequency_triggered();
    // Reference and centre frequency, overtones.
    void on_actionChange_Reference_Frequency_triggered();
    void on_actionSet_as_Larmor_Frequency_triggered();
    void on_actionSet_as_Larmor_Frequency_2_triggered();
    void on_actionFirst_OT_triggered();
    void on_actionSecond_OT_triggered();
    void on_actionThird_OT_triggered();
    void on_actionFourth_OT_triggered();
    void on_actionFifth_OT_triggered();
    void on_actionSixth_OT_triggered();
    void on_actionSeventh_OT_triggered();
    void on_actionEighth_OT_triggered();
    // The spin check: which overtone actions the main site's spin allows.
    void on_Spin_textChanged(const QString&);
    void on_actionOpen_Help_File_triggered();
    // Isotope-pair ties (the object names follow no pattern; see the menus).
    void on_actionTie_Site_1_to_triggered();
    void on_actionTie_Site_3_to_SIte_2_triggered();
    void on_actionTie_Site_4_to_Site_3_triggered();
    void on_actionTie_Site_2_to_Site_1_triggered();
    void on_actionTie_Site_3_to_Site_2_triggered();
    void on_actionTie_Site_4_to_Site_4_triggered();
    void on_actionTie_Site_2_to_Site_2_triggered();
    void on_actionTie_Site_3_to_Site_3_triggered();
    void on_actionTie_Site_4_to_Site_5_triggered();
    void on_actionTie_Site_2_to_Site_3_triggered();
    void on_actionTie_Site_3_to_Site_4_triggered();
    void on_actionTie_Site_4_to_Site_6_triggered();
    void on_actionTie_Site_2_to_Site_4_triggered();
    void on_actionTie_Site_3_to_Site_5_triggered();
    void on_actionTie_Site_4_to_Site_7_triggered();
    void on_actionUntie_All_Sites_triggered();
    void on_actionRemove_Experimental_Spectrum_triggered();
    // Copy the main site's parameters to another site.
    void on_actionTo_Site_2_triggered();
    void on_actionTo_Site_3_triggered();
    void on_actionTo_Fourth_Site_triggered();
    void on_actionSet_to_Experimental_Frequency_triggered();
    void on_actionSet_to_Experimental_Center_Frequency_triggered();
    void on_actionUse_Experimental_Spectral_Width_triggered();
    void on_actionTie_Site_2_to_Site_5_triggered();
    void on_actionTie_Site_3_to_Site_6_triggered();
    void on_actionTie_Site_4_to_Site_8_triggered();
    // 2000-point calculation.
    void on_actionCalculate_Figure_2000_pts_triggered();
    void on_actionTo_Fifth_Site_triggered();
    void on_actionTo_Sixth_Site_triggered();
    void on_actionTie_Site_5_to_SIte_4_triggered();
    void on_actionTie_Site_5_to_Site_4_triggered();
    void on_actionTie_Site_6_to_Site_5_triggered();
    void on_actionTie_Site_5_to_Site_5_triggered();
    void on_actionTie_Site_6_to_SIte_5_triggered();
    void on_actionTie_Site_5_to_Site_6_triggered();
    void on_actionTie_Site_6_to_Site_6_triggered();
    void on_actionTie_Site_5_to_Site_7_triggered();
    void on_actionTie_Site_6_to_Site_7_triggered();
    void on_actionTie_Site_5_to_Site_8_triggered();
    void on_actionTie_Site_6_to_Site_8_triggered();
    void on_actionTie_Site_6_to_Site_9_triggered();
    void on_actionScale_Experimental_Spectrum_triggered();
    void on_actionInvert_order_triggered();
    // Options, help and About.
    void on_actionChange_Coil_Angle_triggered();
    void on_actionTutorial_Videos_triggered();
    void on_actionAbout_triggered();
    void on_actionAdd_Boltzmann_Effects_triggered();
    void on_actionRemove_Boltzmann_Effects_triggered();
    void on_actionScale_Calculated_Spectrum_triggered();

private:
    // Shows the overtone actions that the main site's spin allows.
    void applySpinCheck();

    // Table-driven bodies of the overtone, tie and copy commands: the
    // triggering action (or the target site) selects the row.
    void setOvertoneCentre(const QAction* action);
    void tieSites(const QAction* action);
    void copyMainSiteTo(int site);

    // Plot steps shared by the calculation commands, the import and the axis
    // switch.  The experimental curve is drawn as loaded (red lines) or as
    // removed (white, no line); None leaves it untouched.  Its points are made
    // first, from the imported data or from a spectrum about to be imported,
    // with x in the unit that axe names (1: Hz): a command that runs out of
    // memory while making them has changed nothing yet.
    enum class ExperimentalMode { None, Shown, Removed };
    ExperimentalMode experimentalMode() const;  // from bla and bla2
    QVector<QPointF> experimentalPoints(const std::vector<double>& shifts, const std::vector<double>& values,
                                        int count, double spectrometer, int unit) const;
    void drawExperimentalCurve(ExperimentalMode mode, const QVector<QPointF>& points);
    void drawCalculatedCurve(const double* x, const double* y, int count);
    void refreshPlot(double xFrom, double xTo, double yStep);
    // Both curves and the plot again, in the unit (the value of axe) given.
    void redrawInAxisUnit(int unit);

    // Runs a command's body.  One that runs out of memory says so; the
    // commands allocate what they need before they store anything, so the
    // window stays as it was.
    void runCommand(const std::function<void()>& body);

    // The calculation pipeline on this window's form and modes, from the form
    // to the plot.  The two calculation commands differ only in what this
    // record holds: the point count, their two message texts, the result set
    // they fill and make current (large) and the tick step of the intensity
    // axis (0: chosen by the plot).
    struct CalculationCommand {
        int NP;
        const CalculationTexts& texts;
        int large;
        double* xaxis;
        int* yaxis;
        double* yy;
        double* ttf;
        double* tts;
        SpectrumRun* run;
        double yStep;
    };
    CalculationModes calculationModes() const;
    void calculateAndPlot(const CalculationCommand& command);

    friend class TestMainWindow;

    // Owned objects.
    Ui::MainWindow* ui;
    QwtPlot* plot;
    QwtPlotCurve* signal;   // calculated spectrum
    QwtPlotCurve* signal2;  // experimental spectrum
    QwtPlotZoomer* zoomer;  // child of the plot canvas, goes with the plot

    // Bytes of memory the program may still take now, within the limits that
    // apply to it; the import checks a spectrum against it.
    std::function<double()> availableMemory;

    // Last file name chosen and the imported experimental spectrum.
    QString myFilename;
    std::vector<double> intens;  // raw intensities as stored in 1r, td values
    std::vector<double> ppm;   // shift axis (ppm), td values

    int td = 0;    // points of the imported spectrum
    int bla = 0;   // imported intensities: 0 none, 1 loaded, 2 removed
    int bla2 = 0;  // imported parameters: 0 none, 1 loaded, 2 removed
    int axe = 0;   // x axis: 1 Hz, otherwise ppm
    int yaxis[500] = {};        // last 500-point spectrum as exported (x 100000, high frequency first)
    int largeyaxis[2000] = {};  // the same for 2000 points
    int ref = 0;     // reference source: 0 Larmor, 1 typed varia, 2 experimental vII
    int change = 0;  // 10000 while ref 1 or 2 is in force
    int status1 = 0;  // tie of site 2 to site 1: 0 or the tie code (35, 47, 63, 79, 113, 185)
    int status2 = 0;  // site 3 to site 2
    int status3 = 0;  // site 4 to site 3
    int status4 = 0;  // site 5 to site 4
    int status5 = 0;  // site 6 to site 5
    int large = 0;    // current result set: 0 the 500-point one, 1 the 2000-point one

    double xaxis[500] = {};  // displayed x of the last 500-point spectrum
    double vII = 0.0;        // spectrometer frequency of the imported spectrum (Hz)
    double vI = 0.0;         // reference frequency of the last calculation (Hz)
    double expmid = 0.0;     // centre of the imported spectrum (Hz)
    double expwidth = 0.0;   // width of the imported spectrum (Hz)
    double largexaxis[2000] = {};

    // Option modes: each counts as on only when both members hold their on values.
    int scaleexp = 0, scaleexp2 = 0;     // 1 and 10000: experimental curve times scaleconst
    int scalecalc = 0, scalecalc2 = 0;   // 1 and 10000: calculated curve times scalecalcspec
    int invertorder = 0;                 // 50: heavier isotope in the lower site
    int spin1coil = 0, spin1coil2 = 0;   // 1 and 1000: coil angle coildeg instead of 90 degrees
    int boltz1 = 0, boltz2 = 0;          // 1 and 10000: no Boltzmann populations

    // Result sets of the last calculations; each point at the centre of its bin.
    double yy[500] = {};  // plotted intensities
    double largeyy[2000] = {};
    double ttf[500] = {};  // Hz axis
    double largettf[2000] = {};
    double tts[500] = {};  // ppm axis
    double largetts[2000] = {};
    // What each set was calculated with: its reference, centre, width and spin.
    SpectrumRun spectrumRun;
    SpectrumRun largeSpectrumRun;
};
