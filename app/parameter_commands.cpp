// Commands that change form fields and option modes without calculating:
// reference and centre frequency, overtones, isotope-pair ties, copying of
// site parameters, vertical scaling, coil angle, Boltzmann weighting, removal
// of the experimental spectrum, help and About.
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "about.h"
#include "coilangle.h"
#include "dialog.h"
#include "dialognumber.h"
#include "field_text.h"
#include "form_fields.h"
#include "messages.h"
#include "numberformat.h"
#include "scalecalc.h"
#include "scalespec.h"
#include "urlopener.h"
#include "userguide.h"

#include <QAction>
#include <QLineEdit>
#include <QSettings>
#include <QUrl>

#include <cmath>

namespace {

// The overtone entries of "Set as Overtone Frequency": the centre becomes m
// times the main site's Larmor frequency, and the transition exists only for a
// spin of at least m/2 (First OT, m = 2, exists for every supported spin).
struct OvertoneRow {
    const char* action;
    int multiplier;
    bool checksSpin;
    float spinThreshold;
};

const OvertoneRow OvertoneTable[8] = {
    {"actionFirst_OT", 2, false, 1.0f},  {"actionSecond_OT", 3, true, 1.5f},  {"actionThird_OT", 4, true, 2.0f},
    {"actionFourth_OT", 5, true, 2.5f},  {"actionFifth_OT", 6, true, 3.0f},   {"actionSixth_OT", 7, true, 3.5f},
    {"actionSeventh_OT", 8, true, 4.0f}, {"actionEighth_OT", 9, true, 4.5f},
};

// The tie entries of the action table.  One row per isotope-pair submenu with
// its tie code (the mass number of the lighter isotope); column K (0 to 4) is
// the entry "Tie Site K+2 to Site K+1".  The object names follow no pattern,
// so each cell is spelled out.
struct TiePairRow {
    int code;
    const char* actions[5];
};

const TiePairRow TieActionTable[6] = {
    {35,
     {"actionTie_Site_1_to", "actionTie_Site_3_to_SIte_2", "actionTie_Site_4_to_Site_3",
      "actionTie_Site_5_to_Site_4", "actionTie_Site_6_to_Site_5"}},
    {47,
     {"actionTie_Site_2_to_Site_5", "actionTie_Site_3_to_Site_6", "actionTie_Site_4_to_Site_8",
      "actionTie_Site_5_to_Site_5", "actionTie_Site_6_to_SIte_5"}},
    {63,
     {"actionTie_Site_2_to_Site_1", "actionTie_Site_3_to_Site_2", "actionTie_Site_4_to_Site_4",
      "actionTie_Site_5_to_Site_6", "actionTie_Site_6_to_Site_6"}},
    {79,
     {"actionTie_Site_2_to_Site_2", "actionTie_Site_3_to_Site_3", "actionTie_Site_4_to_Site_5",
      "actionTie_Site_5_to_Site_7", "actionTie_Site_6_to_Site_7"}},
    {113,
     {"actionTie_Site_2_to_Site_3", "actionTie_Site_3_to_Site_4", "actionTie_Site_4_to_Site_6",
      "actionTie_Site_5_to_Site_8", "actionTie_Site_6_to_Site_8"}},
    {185,
     {"actionTie_Site_2_to_Site_4", "actionTie_Site_3_to_Site_5", "actionTie_Site_4_to_Site_7",
      "actionTie_Site_5_to_SIte_4", "actionTie_Site_6_to_Site_9"}},
};

// Why a copy into site k (3 to 6) is refused: a lower site is not in use.
const char* const kCopyRefusals[7] = {
    nullptr,
    nullptr,
    nullptr,
    "Please use the second site before using the third site.",
    "Please use the second and third sites before using the fourth site.",
    "Please use the second, third and fourth sites before using the fifth site.",
    "Please use the second, third, fourth and fifth sites before using the sixth site.",
};

const char* const kOvertoneMessage = "This overtone transition is nonexistent.";

// The settings the help commands read (nothing else in the program keeps
// settings).
const char* const kSettingsOrganisation = "TAMRIS";
const char* const kSettingsApplication = "TAMRIS";
const char* const kTutorialVideosKey = "help/tutorialVideosUrl";

// The tutorial-video address of the settings; an empty URL when none is set
// or the text makes no address.
QUrl tutorialVideosUrl()
{
    const QSettings settings{QLatin1String(kSettingsOrganisation), QLatin1String(kSettingsApplication)};
    const QString address = settings.value(QLatin1String(kTutorialVideosKey)).toString().trimmed();
    if (address.isEmpty()) return {};
    const QUrl url = QUrl::fromUserInput(address);
    return url.isValid() ? url : QUrl();
}

}  // namespace

// Reference frequency of the chemical-shift axis.

void MainWindow::on_actionChange_Reference_Frequency_triggered()
{
    // Only OK makes the typed value the reference; after Cancel the mode and
    // varia are what they were.
    if (!valueDialogAccepted<Dialog>(this)) return;
    ref = 1;
    change = 10000;
}

void MainWindow::on_actionSet_as_Larmor_Frequency_triggered()
{
    ref = 0;
    change = 0;
}

void MainWindow::on_actionSet_to_Experimental_Frequency_triggered()
{
    ref = 2;
    change = 10000;
}

// Centre frequency and spectral window.  The centre commands take the Larmor
// frequency as the calculation does: its magnitude, so that the window lies
// where the lines fall.

void MainWindow::on_actionSet_as_Larmor_Frequency_2_triggered()
{
    setFieldText(ui->Center, formatFloat(std::fabs(fieldFloat(ui->Larmor))));
}

void MainWindow::setOvertoneCentre(const QAction* action)
{
    for (const OvertoneRow& row : OvertoneTable) {
        if (action->objectName() != QLatin1String(row.action)) continue;
        const double larmor = std::fabs(fieldFloat(ui->Larmor));
        // The field holds a float: the product is written so that it reads
        // back as the float nearest it.
        setFieldText(ui->Center, formatFloat(row.multiplier * larmor));
        // The centre stays set: the warning only tells that no such
        // transition exists for this spin.
        if (row.checksSpin && row.spinThreshold > fieldFloat(ui->Spin))
            showErrorMessage(QLatin1String(kOvertoneMessage));
        return;
    }
}

void MainWindow::on_actionFirst_OT_triggered() { setOvertoneCentre(ui->actionFirst_OT); }
void MainWindow::on_actionSecond_OT_triggered() { setOvertoneCentre(ui->actionSecond_OT); }
void MainWindow::on_actionThird_OT_triggered() { setOvertoneCentre(ui->actionThird_OT); }
void MainWindow::on_actionFourth_OT_triggered() { setOvertoneCentre(ui->actionFourth_OT); }
void MainWindow::on_actionFifth_OT_triggered() { setOvertoneCentre(ui->actionFifth_OT); }
void MainWindow::on_actionSixth_OT_triggered() { setOvertoneCentre(ui->actionSixth_OT); }
void MainWindow::on_actionSeventh_OT_triggered() { setOvertoneCentre(ui->actionSeventh_OT); }
void MainWindow::on_actionEighth_OT_triggered() { setOvertoneCentre(ui->actionEighth_OT); }

// The imported window goes in as far as the fields hold it: the text of the
// float each field holds, as Open Spectrum writes it.

void MainWindow::on_actionSet_to_Experimental_Center_Frequency_triggered()
{
    setFieldText(ui->Center, formatFloat(expmid / 1e6));
}

void MainWindow::on_actionUse_Experimental_Spectral_Width_triggered()
{
    const QString centre = formatFloat(expmid / 1e6);
    const QString width = formatFloat(expwidth);
    setFieldText(ui->Center, centre);
    setFieldText(ui->Width, width);
}

// Isotope-pair ties.  The calculation derives the tied site from the site
// below it; here only the code is stored, and the tied site's REL is set to 1
// so that it counts as active until the calculation writes the pair's value.

void MainWindow::tieSites(const QAction* action)
{
    int* const members[5] = {&status1, &status2, &status3, &status4, &status5};
    QLineEdit* const tiedRel[5] = {ui->REL_2, ui->REL_3, ui->REL_4, ui->REL_5, ui->REL_6};
    for (const TiePairRow& row : TieActionTable)
        for (int k = 0; k < 5; ++k)
            if (action->objectName() == QLatin1String(row.actions[k])) {
                *members[k] = row.code;
                setFieldText(tiedRel[k], QStringLiteral("1"));
                return;
            }
}

void MainWindow::on_actionTie_Site_1_to_triggered() { tieSites(ui->actionTie_Site_1_to); }
void MainWindow::on_actionTie_Site_3_to_SIte_2_triggered() { tieSites(ui->actionTie_Site_3_to_SIte_2); }
void MainWindow::on_actionTie_Site_4_to_Site_3_triggered() { tieSites(ui->actionTie_Site_4_to_Site_3); }
void MainWindow::on_actionTie_Site_5_to_Site_4_triggered() { tieSites(ui->actionTie_Site_5_to_Site_4); }
void MainWindow::on_actionTie_Site_6_to_Site_5_triggered() { tieSites(ui->actionTie_Site_6_to_Site_5); }
void MainWindow::on_actionTie_Site_2_to_Site_5_triggered() { tieSites(ui->actionTie_Site_2_to_Site_5); }
void MainWindow::on_actionTie_Site_3_to_Site_6_triggered() { tieSites(ui->actionTie_Site_3_to_Site_6); }
void MainWindow::on_actionTie_Site_4_to_Site_8_triggered() { tieSites(ui->actionTie_Site_4_to_Site_8); }
void MainWindow::on_actionTie_Site_5_to_Site_5_triggered() { tieSites(ui->actionTie_Site_5_to_Site_5); }
void MainWindow::on_actionTie_Site_6_to_SIte_5_triggered() { tieSites(ui->actionTie_Site_6_to_SIte_5); }
void MainWindow::on_actionTie_Site_2_to_Site_1_triggered() { tieSites(ui->actionTie_Site_2_to_Site_1); }
void MainWindow::on_actionTie_Site_3_to_Site_2_triggered() { tieSites(ui->actionTie_Site_3_to_Site_2); }
void MainWindow::on_actionTie_Site_4_to_Site_4_triggered() { tieSites(ui->actionTie_Site_4_to_Site_4); }
void MainWindow::on_actionTie_Site_5_to_Site_6_triggered() { tieSites(ui->actionTie_Site_5_to_Site_6); }
void MainWindow::on_actionTie_Site_6_to_Site_6_triggered() { tieSites(ui->actionTie_Site_6_to_Site_6); }
void MainWindow::on_actionTie_Site_2_to_Site_2_triggered() { tieSites(ui->actionTie_Site_2_to_Site_2); }
void MainWindow::on_actionTie_Site_3_to_Site_3_triggered() { tieSites(ui->actionTie_Site_3_to_Site_3); }
void MainWindow::on_actionTie_Site_4_to_Site_5_triggered() { tieSites(ui->actionTie_Site_4_to_Site_5); }
void MainWindow::on_actionTie_Site_5_to_Site_7_triggered() { tieSites(ui->actionTie_Site_5_to_Site_7); }
void MainWindow::on_actionTie_Site_6_to_Site_7_triggered() { tieSites(ui->actionTie_Site_6_to_Site_7); }
void MainWindow::on_actionTie_Site_2_to_Site_3_triggered() { tieSites(ui->actionTie_Site_2_to_Site_3); }
void MainWindow::on_actionTie_Site_3_to_Site_4_triggered() { tieSites(ui->actionTie_Site_3_to_Site_4); }
void MainWindow::on_actionTie_Site_4_to_Site_6_triggered() { tieSites(ui->actionTie_Site_4_to_Site_6); }
void MainWindow::on_actionTie_Site_5_to_Site_8_triggered() { tieSites(ui->actionTie_Site_5_to_Site_8); }
void MainWindow::on_actionTie_Site_6_to_Site_8_triggered() { tieSites(ui->actionTie_Site_6_to_Site_8); }
void MainWindow::on_actionTie_Site_2_to_Site_4_triggered() { tieSites(ui->actionTie_Site_2_to_Site_4); }
void MainWindow::on_actionTie_Site_3_to_Site_5_triggered() { tieSites(ui->actionTie_Site_3_to_Site_5); }
void MainWindow::on_actionTie_Site_4_to_Site_7_triggered() { tieSites(ui->actionTie_Site_4_to_Site_7); }
void MainWindow::on_actionTie_Site_5_to_SIte_4_triggered() { tieSites(ui->actionTie_Site_5_to_SIte_4); }
void MainWindow::on_actionTie_Site_6_to_Site_9_triggered() { tieSites(ui->actionTie_Site_6_to_Site_9); }

void MainWindow::on_actionUntie_All_Sites_triggered()
{
    status5 = 0;
    status4 = 0;
    status3 = 0;
    status2 = 0;
    status1 = 0;
}

void MainWindow::on_actionInvert_order_triggered()
{
    invertorder = (invertorder == 50) ? 0 : 50;
}

// Copying the main site into site k (2 to 6).  The target must follow a run
// of sites in use, as the calculation counts active sites.

void MainWindow::copyMainSiteTo(int site)
{
    const auto field = [this](FormField f, int k) {
        return findChild<QLineEdit*>(QString::fromStdString(fieldName(f, k)));
    };

    float lowerRel[7] = {};
    for (int k = 2; k < site; ++k) lowerRel[k] = fieldFloat(field(FormField::REL, k));
    for (int k = 2; k < site; ++k)
        if (!(lowerRel[k] > 0.0f)) {
            showErrorMessage(QLatin1String(kCopyRefusals[site]));
            return;
        }

    float main[kFormFields.size()] = {};
    for (const FormFieldInfo& f : kFormFields)
        if (f.scope == FieldScope::EverySite) main[static_cast<int>(f.field)] = fieldFloat(field(f.field, 1));

    // The spin first, then the rest in form order.  The main site has no REL
    // field and counts as 100 percent.
    setFieldText(field(FormField::Spin, site), formatFloat(main[static_cast<int>(FormField::Spin)]));
    for (const FormFieldInfo& f : kFormFields) {
        if (!isSiteField(f) || f.field == FormField::Spin) continue;
        setFieldText(field(f.field, site), f.field == FormField::REL ? QStringLiteral("100")
                                                                     : formatFloat(main[static_cast<int>(f.field)]));
    }
}

void MainWindow::on_actionTo_Site_2_triggered() { copyMainSiteTo(2); }
void MainWindow::on_actionTo_Site_3_triggered() { copyMainSiteTo(3); }
void MainWindow::on_actionTo_Fourth_Site_triggered() { copyMainSiteTo(4); }
void MainWindow::on_actionTo_Fifth_Site_triggered() { copyMainSiteTo(5); }
void MainWindow::on_actionTo_Sixth_Site_triggered() { copyMainSiteTo(6); }

// Options without a form field.  A value command switches its option on only
// when its dialog closes with OK; Cancel leaves the option and its value as
// they were.

void MainWindow::on_actionScale_Experimental_Spectrum_triggered()
{
    if (!valueDialogAccepted<ScaleSpec>(this)) return;
    scaleexp = 1;
    scaleexp2 = 10000;
}

void MainWindow::on_actionScale_Calculated_Spectrum_triggered()
{
    if (!valueDialogAccepted<ScaleCalc>(this)) return;
    scalecalc = 1;
    scalecalc2 = 10000;
}

void MainWindow::on_actionChange_Coil_Angle_triggered()
{
    if (!valueDialogAccepted<CoilAngle>(this)) return;
    spin1coil = 1;
    spin1coil2 = 1000;
}

// The imported data stay; the next redraw paints the curve invisibly.
void MainWindow::on_actionRemove_Experimental_Spectrum_triggered()
{
    bla = 2;
    bla2 = 2;
}

// Only the Boltzmann command that would change the mode is offered.
void MainWindow::on_actionAdd_Boltzmann_Effects_triggered()
{
    boltz1 = 0;
    boltz2 = 0;
    ui->actionAdd_Boltzmann_Effects->setVisible(false);
    ui->actionRemove_Boltzmann_Effects->setVisible(true);
}

void MainWindow::on_actionRemove_Boltzmann_Effects_triggered()
{
    boltz1 = 1;
    boltz2 = 10000;
    ui->actionAdd_Boltzmann_Effects->setVisible(true);
    ui->actionRemove_Boltzmann_Effects->setVisible(false);
}

// Help and About.

void MainWindow::on_actionOpen_Help_File_triggered()
{
    openUserGuide();
}

// With no address set, the bundled guide stands in: its tutorial chapter is
// listed first in its contents.
void MainWindow::on_actionTutorial_Videos_triggered()
{
    const QUrl address = tutorialVideosUrl();
    if (address.isEmpty())
        openUserGuide();
    else if (!openExternalUrl(address))
        showErrorMessage(addressNotOpenedMessage(address));
}

void MainWindow::on_actionAbout_triggered()
{
    About box(nullptr);
    box.exec();
}
