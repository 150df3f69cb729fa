// The program's page table. A page that is built gets its constructor here; the others stay empty.
#include "PageRegistry.h"

#include "HVXWidget.h"
#include "clock/CPUClockWidget.h"
#include "clock/GPUClockWidget.h"
#include "debug/CSViewer.h"
#include "debug/DPTCControlWidget.h"
#include "debug/ComponentalDPMWidget.h"
#include "debug/I2CDebuggerWidget.h"
#include "debug/PMMWidget.h"
#include "debug/ROCaptureWidget.h"
#include "debug/RasEdcCountControlWidget.h"
#include "debug/RegCaptureWidget.h"
#include "debug/SmuDebugControlWidget.h"
#include "memory/EDCErrorInjectWidget.h"
#include "memory/EDCMonitorWidget.h"
#include "memory/MCQualityMonitorWidget.h"
#include "memory/MCTrainingMonitor.h"
#include "memory/MemoryMarginingUI.h"
#include "pcie/ASPMPage.h"
#include "pcie/ExploreConfigWidget.h"
#include "pcie/PCIEHotPlugWidget.h"
#include "pcie/PCIELinkControlWidget.h"
#include "pcie/PCIEPortStatusWidget.h"
#include "pcie/PerfCounterWidget.h"
#include "pcie/TLPDigestWidget.h"
#include "thermal/ThermalSensorWidget.h"
#include "unilog/UnilogWidget.h"

const std::vector<PageEntry>& HalvexPages()
{
    static const std::vector<PageEntry> pages = {
        {1, "CGPUClockWidget", "GPU Clock", 2, [] { return static_cast<HVXWidget*>(new CGPUClockWidget()); }},
        {2, "CThermalSensorWidget", "Thermal Sensors", 6,
         [] { return static_cast<HVXWidget*>(new CThermalSensorWidget(nullptr, 0)); }},
        {3, "CVCTFWidget", "VCTF", 7, {}},
        {4, "CGNBClockWidget", "GNB Clock", 8, {}},
        {5, "CGNBMiscStatusWidget", "GNB Misc Status", 9, {}},
        {6, "CGNBLCLKDPMWidget", "GNB LCLK DPM", 10, {}},
        {7, "CGNBLCLKDPMNEWWidget", "GNB LCLK DPM", 11, {}},
        {8, "CGPUInfoWidget", "GPU Info", 12, {}},
        {9, "CDPMStatusWidget", "DPM Status", 13, {}},
        {10, "CInferredStatesGenWidget", "Inferred State Generator", 14, {}},
        {11, "CDPMControlWidget", "DPM Control", 1, {}},
        {12, "CComponentalDPMWidget", "Componental DPM", 15,
         [] { return static_cast<HVXWidget*>(new CComponentalDPMWidget()); }},
        {13, "CSmuDebugControlWidget", "SMU Debug Control", 45,
         [] { return static_cast<HVXWidget*>(new CSmuDebugControlWidget()); }},
        {14, "CI2CDebuggerWidget", "I2C Debugger", 21,
         [] { return static_cast<HVXWidget*>(new CI2CDebuggerWidget()); }},
        {15, "CFanTestWidget", "Fan Test", 24, {}},
        {16, "CRegCaptureWidget", "QRIX", 25,
         [] { return static_cast<HVXWidget*>(new CRegCaptureWidget(nullptr, "0.1.2")); }},
        {17, "CThermalMonitorWidget", "Thermal Monitor", 27, {}},
        {18, "CEDCMonitorWidget", "Memory Monitor", 36,
         [] { return static_cast<HVXWidget*>(new CEDCMonitorWidget()); }},
        {19, "CMCTrainingMonitor", "MC Training Monitor", 34,
         [] { return static_cast<HVXWidget*>(new CMCTrainingMonitor()); }},
        {20, "CMCQualityMonitorWidget", "MC Quality Check Monitor", 35,
         [] { return static_cast<HVXWidget*>(new CMCQualityMonitorWidget()); }},
        {21, "CEDCErrorInjectWidget", "EDC Error Inject", 37,
         [] { return static_cast<HVXWidget*>(new CEDCErrorInjectWidget()); }},
        {22, "CPowerGatingControlWidget", "PowerGating Status", 29, {}},
        {23, "CROCaptureWidget", "RO Capture", 28, [] { return static_cast<HVXWidget*>(new CROCaptureWidget()); }},
        {24, "CRasEdcCountControlWidget", "Ras Edc Count", 29,
         [] { return static_cast<HVXWidget*>(new CRasEdcCountControlWidget()); }},
        {25, "CClockGatingControlWidget", "ClockGating Status", 20, {}},
        {26, "CASPMPage", "ASPM", 18, [] { return static_cast<HVXWidget*>(new CASPMPage(nullptr, false)); }},
        {27, "CPCIEPortStatusWidget", "PCIE Port Status", 31,
         [] { return static_cast<HVXWidget*>(new CPCIEPortStatusWidget(nullptr, false)); }},
        {28, "CPerformanceCounterWidget", "Performance Counters", 30,
         [] { return static_cast<HVXWidget*>(new CPerformanceCounterWidget(nullptr, false)); }},
        {29, "CPCIELinkControlWidget", "PCIE Link Control", 32,
         [] { return static_cast<HVXWidget*>(new CPCIELinkControlWidget(nullptr, false)); }},
        {30, "CPCIEHotPlugWidget", "PCIE Hot Plug", 33,
         [] { return static_cast<HVXWidget*>(new CPCIEHotPlugWidget(nullptr, false)); }},
        {31, "CExploreConfigWidget", "PCI Configuration", 17,
         [] { return static_cast<HVXWidget*>(new CExploreConfigWidget(nullptr, false)); }},
        {32, "CTLPDigestWidget", "TLP Digest", 5,
         [] { return static_cast<HVXWidget*>(new CTLPDigestWidget(nullptr, false)); }},
        {33, "CSystemInfoWidget", "System Information", 4, {}},
        {34, "CPMMWidget", "PMM", 3, [] { return static_cast<HVXWidget*>(new CPMMWidget()); }},
        {35, "CSViewer", "CS Viewer", 40, [] { return static_cast<HVXWidget*>(new CSViewer()); }},
        {36, "c_gnb_misc_status_widget", "GNB Misc Status", 43, {}},
        {37, "CAvfsInfoWidget", "AVFS Info", 44, {}},
        {38, "CDPTCControlWidget", "DPTC Control", 47,
         [] { return static_cast<HVXWidget*>(new CDPTCControlWidget()); }},
        {39, "CCPUClockWidget", "CPU Clock", 2, [] { return static_cast<HVXWidget*>(new CCPUClockWidget()); }},
        {40, "CUSRWidget", "USR", 49, {}},
        {41, "UnilogWidget", "Unilog", 50, [] { return static_cast<HVXWidget*>(new UnilogWidget()); }},
        {42, "CMemoryMarginingUI", "Memory Margining", 51,
         [] { return static_cast<HVXWidget*>(new CMemoryMarginingUI()); }},
    };
    return pages;
}
