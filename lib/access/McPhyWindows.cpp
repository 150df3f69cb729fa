// Memory-controller, channel, SRAM and APB PHY windows over a GPU's aperture and SMN.
#include "access/McPhyWindows.h"

#include <ostream>

#include "access/ToolLog.h"
#include "platform/Platform.h"

// ---- Controller window.
CUMCRegAccess::CUMCRegAccess(hvx::access::GpuDevicePort* device, std::uint32_t stride, std::uint32_t broadcastSelectReg,
                             IndexData indexData, std::uint32_t controlReg, std::uint32_t channelMask,
                             std::uint32_t instance, std::uint32_t mode, std::uint32_t oddOffset, std::uint32_t limit)
    : m_pDevice(device), m_nStride(stride), m_nSelectReg(broadcastSelectReg), m_nIndexReg(indexData.indexReg),
      m_nDataReg(indexData.dataReg), m_nControlReg(controlReg), m_nInstance(instance), m_nChannelMask(channelMask),
      m_nMode(mode), m_nOddOffset(oddOffset), m_nLimit(limit)
{
}

// SMN register index of the instance without a select register; 0 when the mode is not 1 or 2.
std::uint32_t CUMCRegAccess::smnIndex(std::uint32_t index) const
{
    if (m_nMode == 1)
        return index + m_nInstance * m_nStride;
    return index + (m_nInstance & 1) * m_nOddOffset + (m_nInstance >> 1) * m_nStride;
}

std::int32_t CUMCRegAccess::ReadRegister32(std::uint32_t index, std::uint32_t* value, bool)
{
    if (m_nSelectReg != 0) {
        const bool belowLimit = m_nLimit == 0 || index < m_nLimit;
        if ((m_nInstance == 0 || m_nInstance == 0xFF) && belowLimit) {
            *value = m_pDevice->MMRegRead32(index);
        } else {
            // A broadcast read above the limit reads controller 0.
            const std::uint32_t instance = m_nInstance == 0xFF ? 0 : m_nInstance;
            *value = m_pDevice->ReadSMNReg32((index + instance * m_nStride) * 4);
        }
        return REG_ACCESS_OK;
    }
    if (m_nInstance == 0xFF)
        m_nInstance = 0;
    if (m_nMode == 1 || m_nMode == 2)
        *value = m_pDevice->ReadSMNReg32(smnIndex(index) * 4);
    return REG_ACCESS_OK;
}

void CUMCRegAccess::writeThroughSelect(std::uint32_t index, std::uint32_t value, std::uint32_t selectValue)
{
    const std::uint32_t old = m_pDevice->ReadSMNReg32(m_nSelectReg * 4);
    m_pDevice->WriteSMNReg32(m_nSelectReg * 4, selectValue == 0xFFFFFFFFu
                                                   ? (((old | 0x80000000u) & 0xFFFF0000u) | (m_nChannelMask & 0xFFFF))
                                                   : (((old & 0xFFF0FFFFu) & 0xFFFF0000u) | 1));
    m_pDevice->MMRegWrite32(index, value);
    m_pDevice->WriteSMNReg32(m_nSelectReg * 4, old);
}

std::int32_t CUMCRegAccess::WriteRegister32(std::uint32_t index, std::uint32_t value, bool)
{
    if (m_nSelectReg != 0) {
        if (m_nInstance == 0xFF)
            writeThroughSelect(index, value, 0xFFFFFFFFu);
        else if (m_nInstance == 0)
            writeThroughSelect(index, value, 0);
        else if (m_nMode != 0) // a mode of 0 has no controller layout: nothing is written
            m_pDevice->WriteSMNReg32((index + (m_nInstance / m_nMode) * m_nStride + m_nOddOffset) * 4, value);
        return REG_ACCESS_OK;
    }
    if (m_nInstance == 0xFF)
        m_nInstance = 0;
    if (m_nMode == 1 || m_nMode == 2)
        m_pDevice->WriteSMNReg32(smnIndex(index) * 4, value);
    return REG_ACCESS_OK;
}

// ---- Channel window.
CUMCCHRegAccess::CUMCCHRegAccess(hvx::access::GpuDevicePort* device, std::uint32_t channel, Pair counts, Pair strides,
                                 Pair alternative)
    : m_pDevice(device), m_nControllers(counts.first), m_nChannelsPerController(counts.second),
      m_nControllerStride(strides.first), m_nChannelStride(strides.second), m_nAltStride(alternative.first),
      m_nAltDivisor(alternative.second), m_nChannel(channel)
{
}

std::uint32_t CUMCCHRegAccess::ChannelAddress(std::uint32_t c, std::uint32_t r) const
{
    const std::uint32_t p = m_nChannelsPerController;
    const std::uint32_t within = p ? c % p : 0;
    const std::uint32_t controller = p ? c / p : 0;
    if (m_nAltStride == 0)
        return controller * m_nControllerStride + within * m_nChannelStride + r;
    const std::uint32_t d = m_nAltDivisor;
    std::uint32_t address = within * m_nChannelStride + (d ? c / d : 0) * m_nAltStride + r;
    if (d && c % d > 1)
        address += m_nControllerStride;
    return address;
}

bool CUMCCHRegAccess::viaAperture(std::uint32_t c) const
{
    return c < m_nChannelsPerController && m_nAltStride == 0;
}

std::int32_t CUMCCHRegAccess::ReadRegister32(std::uint32_t index, std::uint32_t* value, bool)
{
    if (m_nChannel == 0xFF)
        m_nChannel = 0;
    const std::uint32_t address = ChannelAddress(m_nChannel, index);
    *value = viaAperture(m_nChannel) ? m_pDevice->MMRegRead32(address) : m_pDevice->ReadSMNReg32(address * 4);
    return REG_ACCESS_OK;
}

void CUMCCHRegAccess::writeChannel(std::uint32_t c, std::uint32_t index, std::uint32_t value)
{
    const std::uint32_t address = ChannelAddress(c, index);
    if (viaAperture(c))
        m_pDevice->MMRegWrite32(address, value);
    else
        m_pDevice->WriteSMNReg32(address * 4, value);
}

std::int32_t CUMCCHRegAccess::WriteRegister32(std::uint32_t index, std::uint32_t value, bool)
{
    if (m_nChannel != 0xFF) {
        writeChannel(m_nChannel, index, value);
        return REG_ACCESS_OK;
    }
    const std::uint32_t total = m_nControllers * m_nChannelsPerController;
    for (std::uint32_t c = 0; c < total; ++c)
        writeChannel(c, index, value);
    return REG_ACCESS_OK;
}

// ---- SRAM window.
CUMCSRAMAccess::CUMCSRAMAccess(hvx::access::GpuDevicePort* device, CRegAccessSeq* inner, std::uint32_t baseOffset,
                               Pair indexData, Pair controlR0, Pair r1r2, std::uint32_t r3)
    : m_pDevice(device), m_pInner(inner), m_nIndexReg(indexData.first), m_nDataReg(indexData.second),
      m_nControlReg(controlR0.first), m_nR0(controlR0.second), m_nR1(r1r2.first), m_nR2(r1r2.second), m_nR3(r3),
      m_nBaseOffset(baseOffset)
{
    std::uint32_t state = 1;
    if (device->GetSecureASICState(state) && state == 2) {
        std::uint32_t control = 0;
        m_pInner->ReadRegister32(m_nControlReg, &control, false);
        m_bUnusable = control == 0xFFFFFFFFu;
    }
}

void CUMCSRAMAccess::writeRanges(std::uint32_t r13Value)
{
    m_pInner->WriteRegister32(m_nR0, 0, false);
    m_pInner->WriteRegister32(m_nR1, r13Value, false);
    m_pInner->WriteRegister32(m_nR2, 0, false);
    m_pInner->WriteRegister32(m_nR3, r13Value, false);
}

bool CUMCSRAMAccess::SetupAccess()
{
    writeRanges(0xFFFF);
    return true;
}

std::int32_t CUMCSRAMAccess::transfer(std::uint32_t address, std::uint32_t* readOut, std::uint32_t writeValue,
                                      bool isWrite, bool accessSetUp, std::uint32_t extraControl, const char* className)
{
    if (m_bUnusable)
        return REG_ACCESS_OK;
    if (!accessSetUp)
        SetupAccess();
    auto& log = CToolLog::Instance();
    const char* op = isWrite ? "WriteRegister32" : "ReadRegister32";
    std::uint32_t saved = 0;
    m_pInner->ReadRegister32(m_nControlReg, &saved, false);
    std::uint32_t control = (saved & ~0x8u) | (isWrite ? 0x4u : 0x2u);
    if (extraControl)
        control = (control & ~0x30000000u) | extraControl;
    if (className)
        log.Debug << className << "::" << op << ", UMC MP Register: " << std::hex << saved << std::dec << std::endl;
    m_pInner->WriteRegister32(m_nControlReg, control, false);
    if (className)
        log.Debug << className << "::" << op
                  << (isWrite ? ", after Writing UMC MP Register: " : ", after writing , UMC MP Register: ") << std::hex
                  << control << std::dec << std::endl;
    m_pInner->WriteRegister32(m_nIndexReg, m_nBaseOffset ? m_nBaseOffset + address * 4 : address, false);
    std::uint32_t data = writeValue;
    if (isWrite)
        m_pInner->WriteRegister32(m_nDataReg, writeValue, false);
    else
        m_pInner->ReadRegister32(m_nDataReg, &data, false);
    m_pInner->WriteRegister32(m_nControlReg, saved, false);
    if (!isWrite)
        *readOut = data;
    if (className) {
        log.Debug << className << "::" << op << ", UMC MP Register Index: " << std::hex << address << std::dec
                  << std::endl;
        log.Debug << className << "::" << op << ", UMC MP Register Data: " << std::hex << data << std::dec << std::endl;
        log.Debug << className << "::" << op << ", UMC MP Register Cntl: " << std::hex << saved << std::dec
                  << std::endl;
    }
    return REG_ACCESS_OK;
}

std::int32_t CUMCSRAMAccess::ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp)
{
    return transfer(address, value, 0, false, accessSetUp, 0, nullptr);
}

std::int32_t CUMCSRAMAccess::WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp)
{
    return transfer(address, nullptr, value, true, accessSetUp, 0, nullptr);
}

bool CUMC810SRAMAccess::SetupAccess()
{
    writeRanges(0x17FFF);
    return true;
}
std::int32_t CUMC810SRAMAccess::ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp)
{
    return transfer(address, value, 0, false, accessSetUp, 0x10000000u, "CUMC810SRAMAccess");
}
std::int32_t CUMC810SRAMAccess::WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp)
{
    return transfer(address, nullptr, value, true, accessSetUp, 0x10000000u, "CUMC810SRAMAccess");
}

bool CUMC814SRAMAccess::SetupAccess()
{
    writeRanges(0x1FFFF);
    return true;
}
std::int32_t CUMC814SRAMAccess::ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp)
{
    return transfer(address, value, 0, false, accessSetUp, 0x10000000u, "CUMC814SRAMAccess");
}
std::int32_t CUMC814SRAMAccess::WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp)
{
    return transfer(address, nullptr, value, true, accessSetUp, 0x10000000u, "CUMC814SRAMAccess");
}

// ---- APB PHY window.
namespace {
constexpr unsigned kReadyPollLimit = 5001;
constexpr unsigned kCompletionLimit = 4999;
constexpr std::uint32_t kPhySelectCodes[11] = {15, 15, 16, 30, 29, 27, 23, 28, 19, 26, 21};
} // namespace

CAPBPHYAccess::CAPBPHYAccess(hvx::access::GpuDevicePort* device, CRegAccessSeq* inner, Pair statusSelect,
                             std::uint32_t commandReg, bool alternativeSelectCodes)
    : m_pDevice(device), m_pInner(inner), m_nStatusReg(statusSelect.statusReg), m_nSelectReg(statusSelect.selectReg),
      m_nCommandReg(commandReg), m_nReadSelect(alternativeSelectCodes ? 30 : 15),
      m_nWriteSelect(alternativeSelectCodes ? 16 : 15)
{
}

bool CAPBPHYAccess::SetupAccess()
{
    m_pInner->ReadRegister32(m_nSelectReg, &m_nSavedSelect, false);
    return true;
}

bool CAPBPHYAccess::CleanupAccess()
{
    m_pInner->WriteRegister32(m_nSelectReg, m_nSavedSelect, false);
    return true;
}

void CAPBPHYAccess::SelectPhy(std::uint32_t phy)
{
    if (phy <= 10)
        m_nReadSelect = kPhySelectCodes[phy];
    m_nWriteSelect = m_nReadSelect;
}

void CAPBPHYAccess::SetPhySelect(std::uint32_t code)
{
    m_nReadSelect = m_nWriteSelect = code;
}

std::uint32_t CAPBPHYAccess::poll()
{
    std::uint32_t status = 0;
    m_pInner->ReadRegister32(m_nStatusReg, &status, false);
    return status;
}

void CAPBPHYAccess::wait()
{
    hvx::platform::Platform::current().clock().sleepMicroseconds(50);
}

namespace {
// Polls until bit 0 (ready); false after the limit, with the counter advanced by the waits.
template <class Poll, class Wait> bool waitForReady(Poll poll, Wait wait, unsigned& counter)
{
    for (;;) {
        if (poll() & 1)
            return true;
        wait();
        if (++counter >= kReadyPollLimit)
            return false;
    }
}

// Waits and polls until bit 0; the last status read is returned in status.
template <class Poll, class Wait> void waitForCompletion(Poll poll, Wait wait, unsigned& counter, std::uint32_t& status)
{
    for (;;) {
        wait();
        status = poll();
        if (status & 1)
            return;
        if (++counter > kCompletionLimit)
            return;
    }
}
} // namespace

std::int32_t CAPBPHYAccess::ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp)
{
    if (!accessSetUp)
        SetupAccess();
    unsigned counter = 0;
    if (!waitForReady([&] { return poll(); }, [&] { wait(); }, counter))
        return REG_ACCESS_OK;
    std::uint32_t select = 0;
    m_pInner->ReadRegister32(m_nSelectReg, &select, false);
    m_pInner->WriteRegister32(m_nSelectReg, (select & ~(0x1Fu << 16)) | ((m_nReadSelect & 0x1F) << 16), false);
    std::uint32_t command = 0;
    m_pInner->ReadRegister32(m_nCommandReg, &command, false);
    command = (command & ~0x80FFFFFFu) | (address & 0xFFFF);
    m_pInner->WriteRegister32(m_nCommandReg, command, false);
    std::uint32_t status = 0;
    waitForCompletion([&] { return poll(); }, [&] { wait(); }, counter, status);
    if (status & 1)
        *value = (status >> 16) & 0xFF;
    if (!accessSetUp)
        CleanupAccess();
    return REG_ACCESS_OK;
}

std::int32_t CAPBPHYAccess::WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp)
{
    if (!accessSetUp)
        SetupAccess();
    unsigned counter = 0;
    if (!waitForReady([&] { return poll(); }, [&] { wait(); }, counter))
        return REG_ACCESS_OK;
    std::uint32_t select = 0;
    m_pInner->ReadRegister32(m_nSelectReg, &select, false);
    m_pInner->WriteRegister32(m_nSelectReg, (select & ~(0x1Fu << 16)) | ((m_nWriteSelect & 0x1F) << 16), false);
    std::uint32_t command = 0;
    m_pInner->ReadRegister32(m_nCommandReg, &command, false);
    command = (command & ~0x80FFFFFFu) | 0x80000000u | ((value & 0xFF) << 16) | (address & 0xFFFF);
    m_pInner->WriteRegister32(m_nCommandReg, command, false);
    std::uint32_t status = 0;
    waitForCompletion([&] { return poll(); }, [&] { wait(); }, counter, status);
    if (!accessSetUp)
        CleanupAccess();
    return REG_ACCESS_OK;
}

std::int32_t CAPBPHYAccessPhy20::ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp)
{
    if (!accessSetUp)
        SetupAccess();
    unsigned counter = 0;
    if (!waitForReady([&] { return poll(); }, [&] { wait(); }, counter))
        return REG_ACCESS_OK;
    auto& log = CToolLog::Instance();
    std::uint32_t command = 0;
    m_pInner->ReadRegister32(m_nCommandReg, &command, false);
    log.Debug << "CAPBPHYAccessPhy20::ReadRegister32, APB Command Data: " << std::hex << command << std::dec
              << std::endl;
    command = (command & 0x60000000u) | ((m_nReadSelect & 0x1F) << 24) | (address & 0xFFFF);
    m_pInner->WriteRegister32(m_nCommandReg, command, false);
    log.Debug << "CAPBPHYAccessPhy20::ReadRegister32, after writing APB Command Data: " << std::hex << command
              << std::dec << std::endl;
    std::uint32_t status = 0;
    waitForCompletion([&] { return poll(); }, [&] { wait(); }, counter, status);
    if (status & 1)
        *value = (status >> 16) & 0xFF;
    std::int32_t result = REG_ACCESS_OK;
    if (status & 0x30) {
        log.Debug << "PslvErr is set, returning error" << std::endl;
        result = REG_ACCESS_FAILED;
    }
    if (!accessSetUp)
        CleanupAccess();
    return result;
}

std::int32_t CAPBPHYAccessPhy20::WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp)
{
    if (!accessSetUp)
        SetupAccess();
    auto& log = CToolLog::Instance();
    std::uint32_t command = 0;
    m_pInner->ReadRegister32(m_nCommandReg, &command, false);
    log.Debug << "CAPBPHYAccessPhy20::WriteRegister32, APB Command Data: " << std::hex << command << std::dec
              << std::endl;
    command = 0x80000000u | (command & 0x60000000u) | ((m_nWriteSelect & 0x1F) << 24) | ((value & 0xFF) << 16) |
              (address & 0xFFFF);
    m_pInner->WriteRegister32(m_nCommandReg, command, false);
    log.Debug << "CAPBPHYAccessPhy20::WriteRegister32, after writing APB Command Data: " << std::hex << command
              << std::dec << std::endl;
    std::uint32_t status = 0;
    for (unsigned i = 0; i < 5000; ++i) {
        wait();
        status = poll();
        if (status & 1)
            break;
    }
    if (!accessSetUp)
        CleanupAccess();
    return (status & 0x30) ? REG_ACCESS_FAILED : REG_ACCESS_OK;
}
