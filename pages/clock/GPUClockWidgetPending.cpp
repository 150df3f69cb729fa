// Placeholder definitions of the GPU clock page's classic-view, counter, latency and deep-sleep operations.
// Each definition here is removed when its real one lands in the page's area file (…Classic.cpp,
// …Counters.cpp, …Latency.cpp and the like); until then it does nothing, so that the page builds and the
// clock tree view, the device selection and the console options work.
// Not here and not to be defined elsewhere: the tree-view refresh and filter slots
// (on_pushButtonClocksRefresh_clicked, onClkListModelDataChanged, onViewListModelDataChanged, RefreshClocks,
// RefreshClockTreeRows) live in GPUClockWidgetTree.cpp.
#include "GPUClockWidget.h"

#include <QComboBox>
#include <QStandardItemModel>

// ---- slots ----
void CGPUClockWidget::on_pushButtonSetSMCCLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetSMNCLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetOSKCLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetLogFile_clicked() {}
void CGPUClockWidget::on_pushButtonSetSAMCLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetACLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetECLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetDCEFCLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetSOCCLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetDISPCLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetISPCLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetSFHCLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetLCLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetFCLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetSHUBCLK_clicked() {}
void CGPUClockWidget::on_pushButtonSetDPPCLK_clicked() {}
void CGPUClockWidget::on_pushButtonLCUpdate_clicked() {}
void CGPUClockWidget::on_pushButtonLCReset_clicked() {}
void CGPUClockWidget::on_pushButtonLCEnable_clicked() {}
void CGPUClockWidget::on_pushButtonClockCountersRefresh_clicked() {}
void CGPUClockWidget::on_pushButtonUPLLSSApply_clicked() {}
void CGPUClockWidget::on_pushButtonSetJOQClocks_clicked() {}
void CGPUClockWidget::on_pushButtonJEZPLLSSApply_clicked() {}
void CGPUClockWidget::on_pushButtonSetJEZClocks_clicked() {}
void CGPUClockWidget::on_pushButtonSaveRomToFile_clicked() {}
void CGPUClockWidget::on_pushButtonGetClockInfo_clicked() {}
void CGPUClockWidget::on_pushButtonRestoreDefaultClocks_clicked() {}
void CGPUClockWidget::on_pushButtonSetClocks_clicked() {}
void CGPUClockWidget::on_startSOCClkDSProfilePushButton_clicked() {}
void CGPUClockWidget::ProfTimerUpdate() {}
void CGPUClockWidget::on_spinBoxSMCCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxSMNCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxOSKCLK_valueChanged(int) {}
void CGPUClockWidget::on_checkBoxSaveSamples_stateChanged(int) {}
void CGPUClockWidget::on_spinBoxSAMCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxACLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxECLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxDCEFCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxSOCCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxDISPCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxISPCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxSFHCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxLCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxFCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxSHUBCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxDPPCLK_valueChanged(int) {}
void CGPUClockWidget::on_comboBoxClockObservationGENERICA_activated(int) {}
void CGPUClockWidget::on_comboBoxClockObservationCLKTESTAB_activated(int) {}
void CGPUClockWidget::on_comboBoxClockObservationDFTIO_activated(int) {}
void CGPUClockWidget::on_comboBoxClockObservationPLLCHARZ0_activated(int) {}
void CGPUClockWidget::on_comboBoxClockObservationPLLCHARZ1_activated(int) {}
void CGPUClockWidget::on_comboBoxClockObservationPLLCHARZ2_activated(int) {}
void CGPUClockWidget::on_comboBoxClockObservationHBMPHY_activated(int) {}
void CGPUClockWidget::on_spinBoxMemoryClock_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxEngineClock_valueChanged(int) {}
void CGPUClockWidget::on_comboBoxLCSource_currentIndexChanged(int) {}
void CGPUClockWidget::on_spinBoxMaxVCO_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxVCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxDCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxMaxVCOJEZ_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxECCLK_valueChanged(int) {}
void CGPUClockWidget::on_spinBoxEVCLK_valueChanged(int) {}
void CGPUClockWidget::on_checkBoxEnableSSJEZ_clicked(bool) {}
void CGPUClockWidget::on_checkBoxEnableSS_clicked(bool) {}
void CGPUClockWidget::on_checkBoxClockCountersAutoRefresh_clicked(bool) {}
void CGPUClockWidget::on_checkBoxClockCountersEnableObervation_clicked(bool) {}
void CGPUClockWidget::on_checkBoxLCSWCounter_clicked(bool) {}
void CGPUClockWidget::on_checkBoxLCAutoRefresh_clicked(bool) {}
void CGPUClockWidget::on_checkBoxLCUrgentOnly_clicked(bool) {}
void CGPUClockWidget::on_checkBoxCKS_clicked(bool) {}
void CGPUClockWidget::on_socclkDeepSleepCheckBox_toggled(bool) {}

// ---- operations ----
void CGPUClockWidget::UpdateEngineMemoryClocks() {}
void CGPUClockWidget::UpdateEngineMemoryControls() {}
void CGPUClockWidget::UpdateCKSControls() {}
void CGPUClockWidget::UpdateCKSStatus() {}
void CGPUClockWidget::UpdateCurrentSOCCLK() {}
void CGPUClockWidget::UpdateCurrentECLK() {}
void CGPUClockWidget::UpdateCurrentACLK() {}
void CGPUClockWidget::UpdateCurrentSAMCLK() {}
void CGPUClockWidget::UpdateCurrentOSKCLK() {}
void CGPUClockWidget::UpdateCurrentSMNCLK() {}
void CGPUClockWidget::UpdateCurrentSMCCLK() {}
void CGPUClockWidget::UpdateCurrentDCEFCLK() {}
void CGPUClockWidget::UpdateCurrentDISPCLK() {}
void CGPUClockWidget::UpdateCurrentISPCLK() {}
void CGPUClockWidget::UpdateCurrentSFHCLK() {}
void CGPUClockWidget::UpdateCurrentLCLK() {}
void CGPUClockWidget::UpdateCurrentFCLK() {}
void CGPUClockWidget::UpdateCurrentSHUBCLK() {}
void CGPUClockWidget::UpdateCurrentDPPCLK() {}
void CGPUClockWidget::UpdatePLLFrequencies() {}
void CGPUClockWidget::UpdateJOQClocks() {}
void CGPUClockWidget::UpdateJEZClocks() {}
void CGPUClockWidget::UpdateJOQClocksFromClockDomains() {}
void CGPUClockWidget::UpdateUPLLSpreadSpectrum() {}
void CGPUClockWidget::UpdateJEZPLLSpreadSpectrum() {}
void CGPUClockWidget::FillPllList() {}
void CGPUClockWidget::SetupClockCounters() {}
void CGPUClockWidget::RefreshClockCounters() {}
void CGPUClockWidget::FillObservationLists() {}
void CGPUClockWidget::SetupLatencyCounters() {}
void CGPUClockWidget::UpdateLatencyCounters() {}
void CGPUClockWidget::RenameLatencyCounters() {}
void CGPUClockWidget::ResetLatencyCounters() {}
void CGPUClockWidget::WriteLatencyLogHead() {}
void CGPUClockWidget::ShowUPLLSpreadSpectrum(bool) {}
void CGPUClockWidget::ShowJEZPLLSpreadSpectrum(bool) {}
void CGPUClockWidget::EnableLatencyCounters(bool) {}
void CGPUClockWidget::EnableLatencyGroup(bool) {}
void CGPUClockWidget::LogLatencyRow(QStandardItemModel*, int) {}
void CGPUClockWidget::UpdateCurrentClock(std::uint32_t, QLabel*) {}
void CGPUClockWidget::ArmSetButton(int, QPushButton*) {}
void CGPUClockWidget::SetClockFromTab(QSpinBox*, std::uint32_t, const QString&, const QString&, bool,
                                      void (CGPUClockWidget::*)())
{
}
int CGPUClockWidget::FillObservationBox(QComboBox*, std::uint32_t)
{
    return 0;
}
std::uint32_t CGPUClockWidget::ClockSetFlags() const
{
    return 0;
}
bool CGPUClockWidget::DriverOwnsPowerManagement()
{
    return false;
}
