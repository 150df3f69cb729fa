// Data accumulators: PCI Express error counts and the command processor's activity.
#include "controls/DataAccumulator.h"

#include "access/RegAccessSeq.h"
#include "access/ToolLog.h"
#include "controls/DeviceServices.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"

CDataAccumulator::~CDataAccumulator() = default;

CPCIEErrAccumulatorBase::CPCIEErrAccumulatorBase(CGraphicsDevice* device, std::uint16_t mask, const char* missingText)
    : CDataAccumulator(device), m_pPCIDevice(hvx::controls::PCIDeviceOf(hvx::controls::AsDevice(device))), m_nMask(mask)
{
    if (m_pPCIDevice != nullptr) {
        auto caps = std::make_unique<vestrel::CPCIECaps>(m_pPCIDevice);
        if (caps->m_bFound)
            m_pPCIECaps = std::move(caps);
    }
    if (!m_pPCIECaps)
        CToolLog::Instance().Error << missingText << std::endl;
}

CPCIEErrAccumulatorBase::~CPCIEErrAccumulatorBase() = default;

void CPCIEErrAccumulatorBase::ClearErrorBits()
{
    m_pPCIECaps->ClearDeviceStatus(m_nMask);
}

bool CPCIEErrAccumulatorBase::Reset()
{
    if (!m_pPCIECaps)
        return false;
    ClearErrorBits();
    return true;
}

bool CPCIEErrAccumulatorBase::Sample()
{
    if (!m_pPCIECaps)
        return false;
    if (m_pPCIECaps->GetDeviceStatus() & m_nMask) {
        ++m_nErrorCount;
        ClearErrorBits();
    }
    return true;
}

bool CPCIEErrAccumulatorBase::GetValue(double* value)
{
    // A bit that is pending now is an event too: it is counted before it is cleared.
    Sample();
    if (value)
        *value = static_cast<double>(m_nErrorCount);
    return true;
}

CPCIECErrAccumulator::CPCIECErrAccumulator(CGraphicsDevice* device)
    : CPCIEErrAccumulatorBase(device, 0x1, "CPCIECErrAccumulator - PCI cap not found, cannot write DEVICE_STATUS.")
{
}

CPCIEUCErrAccumulator::CPCIEUCErrAccumulator(CGraphicsDevice* device)
    : CPCIEErrAccumulatorBase(device, 0x6, "CPCIEUCErrAccumulator - PCI cap not found, cannot write DEVICE_STATUS.")
{
}

CGPUActivityAccumulator::CGPUActivityAccumulator(CGraphicsDevice* device, std::uint32_t firstRegister,
                                                 std::uint32_t secondRegister, CRegAccessSeq* registerAccess)
    : CDataAccumulator(device), m_nFirstRegister(firstRegister), m_nSecondRegister(secondRegister),
      m_pRegisterAccess(registerAccess)
{
    Reset();
}

CGPUActivityAccumulator::~CGPUActivityAccumulator() = default;

bool CGPUActivityAccumulator::Reset()
{
    m_nComputeActivityLevel = 0;
    m_nCPBusy = 0;
    m_nCPCBusy = 0;
    m_nCaptureIntervalCounter = 0;
    return true;
}

bool CGPUActivityAccumulator::Sample()
{
    // A read that fails counts as idle.
    std::uint32_t first = 0, second = 0;
    if (m_pRegisterAccess != nullptr) {
        if (m_pRegisterAccess->ReadRegister32(m_nFirstRegister, &first, false) != 0)
            first = 0;
        if (m_pRegisterAccess->ReadRegister32(m_nSecondRegister, &second, false) != 0)
            second = 0;
    }
    if (first & 0x80000000u)
        ++m_nCPBusy;
    if (second & 0x20000000u)
        ++m_nCPCBusy;
    if (++m_nCaptureIntervalCounter <= 999)
        return true;
    m_nComputeActivityLevel = m_nCPBusy != 0 ? m_nCPCBusy / 10 : 0;
    m_History.push_back({m_nCPBusy, m_nCPCBusy, m_nComputeActivityLevel, m_nCaptureIntervalCounter});
    if (m_History.size() > HISTORY_LIMIT)
        m_History.pop_front();
    m_nCaptureIntervalCounter = 0;
    m_nCPBusy = 0;
    m_nCPCBusy = 0;
    return true;
}

bool CGPUActivityAccumulator::GetValue(double* value)
{
    if (value)
        *value = static_cast<double>(m_nComputeActivityLevel);
    return true;
}

void CGPUActivityAccumulator::Dump()
{
    auto& log = CToolLog::Instance();
    std::size_t i = 0;
    for (const Record& r : m_History)
        log.Debug << "CGPUActivityAccumulator - i = " << i++ << ", m_nCPBusy = " << r.cpBusy
                  << ", m_nCPCBusy = " << r.cpcBusy << ", m_nComputeActivityLevel = " << r.level
                  << ", m_nCaptureIntervalCounter = " << r.samples << std::endl;
}
