// Commands that change form fields and option modes without calculating:
// reference and centre frequency, overtones, isotope-pair ties, copying of
// site parameters, vertical scaling, coil angle, Boltzmann weighting, removal
// of the experimental spectrum, help and About.
#include "mainwindow.h"

#include "ui_mainwindow.h"

void MainWindow::on_actionChange_Reference_Frequency_triggered()
{
}

void MainWindow::on_actionSet_as_Larmor_Frequency_triggered()
{
}

void MainWindow::on_actionSet_to_Experimental_Frequency_triggered()
{
}

void MainWindow::on_actionSet_as_Larmor_Frequency_2_triggered()
{
}

void MainWindow::on_actionFirst_OT_triggered()
{
}

void MainWindow::on_actionSecond_OT_triggered()
{
}

void MainWindow::on_actionThird_OT_triggered()
{
}

void MainWindow::on_actionFourth_OT_triggered()
{
}

void MainWindow::on_actionFifth_OT_triggered()
{
}

void MainWindow::on_actionSixth_OT_triggered()
{
}

void MainWindow::on_actionSeventh_OT_triggered()
{
}

void MainWindow::on_actionEighth_OT_triggered()
{
}

void MainWindow::on_actionSet_to_Experimental_Center_Frequency_triggered()
{
}

void MainWindow::on_actionUse_Experimental_Spectral_Width_triggered()
{
}

void MainWindow::on_actionTie_Site_1_to_triggered()
{
}

void MainWindow::on_actionTie_Site_3_to_SIte_2_triggered()
{
}

void MainWindow::on_actionTie_Site_4_to_Site_3_triggered()
{
}

void MainWindow::on_actionTie_Site_5_to_Site_4_triggered()
{
}

void MainWindow::on_actionTie_Site_6_to_Site_5_triggered()
{
}

void MainWindow::on_actionTie_Site_2_to_Site_5_triggered()
{
}

void MainWindow::on_actionTie_Site_3_to_Site_6_triggered()
{
}

void MainWindow::on_actionTie_Site_4_to_Site_8_triggered()
{
}

void MainWindow::on_actionTie_Site_5_to_Site_5_triggered()
{
}

void MainWindow::on_actionTie_Site_6_to_SIte_5_triggered()
{
}

void MainWindow::on_actionTie_Site_2_to_Site_1_triggered()
{
}

void MainWindow::on_actionTie_Site_3_to_Site_2_triggered()
{
}

void MainWindow::on_actionTie_Site_4_to_Site_4_triggered()
{
}

void MainWindow::on_actionTie_Site_5_to_Site_6_triggered()
{
}

void MainWindow::on_actionTie_Site_6_to_Site_6_triggered()
{
}

void MainWindow::on_actionTie_Site_2_to_Site_2_triggered()
{
}

void MainWindow::on_actionTie_Site_3_to_Site_3_triggered()
{
}

void MainWindow::on_actionTie_Site_4_to_Site_5_triggered()
{
}

void MainWindow::on_actionTie_Site_5_to_Site_7_triggered()
{
}

void MainWindow::on_actionTie_Site_6_to_Site_7_triggered()
{
}

void MainWindow::on_actionTie_Site_2_to_Site_3_triggered()
{
}

void MainWindow::on_actionTie_Site_3_to_Site_4_triggered()
{
}

void MainWindow::on_actionTie_Site_4_to_Site_6_triggered()
{
}

void MainWindow::on_actionTie_Site_5_to_Site_8_triggered()
{
}

void MainWindow::on_actionTie_Site_6_to_Site_8_triggered()
{
}

void MainWindow::on_actionTie_Site_2_to_Site_4_triggered()
{
}

void MainWindow::on_actionTie_Site_3_to_Site_5_triggered()
{
}

void MainWindow::on_actionTie_Site_4_to_Site_7_triggered()
{
}

void MainWindow::on_actionTie_Site_5_to_SIte_4_triggered()
{
}

void MainWindow::on_actionTie_Site_6_to_Site_9_triggered()
{
}

void MainWindow::on_actionUntie_All_Sites_triggered()
{
}

void MainWindow::on_actionInvert_order_triggered()
{
}

void MainWindow::on_actionTo_Site_2_triggered()
{
}

void MainWindow::on_actionTo_Site_3_triggered()
{
}

void MainWindow::on_actionTo_Fourth_Site_triggered()
{
}

void MainWindow::on_actionTo_Fifth_Site_triggered()
{
}

void MainWindow::on_actionTo_Sixth_Site_triggered()
{
}

void MainWindow::on_actionScale_Experimental_Spectrum_triggered()
{
}

void MainWindow::on_actionScale_Calculated_Spectrum_triggered()
{
}

void MainWindow::on_actionRemove_Experimental_Spectrum_triggered()
{
}

void MainWindow::on_actionChange_Coil_Angle_triggered()
{
}

void MainWindow::on_actionAdd_Boltzmann_Effects_triggered()
{
}

void MainWindow::on_actionRemove_Boltzmann_Effects_triggered()
{
}

void MainWindow::on_actionOpen_Help_File_triggered()
{
}

void MainWindow::on_actionTutorial_Videos_triggered()
{
}

void MainWindow::on_actionAbout_triggered()
{
}
