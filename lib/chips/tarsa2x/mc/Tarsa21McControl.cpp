// The memory-controller control of the Tarsa2x GPUs: construction, set-up, copies and small helpers.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "access/ToolLog.h"
#include "controls/mc/Gddr6.h"
#include "controls/mc/McCounterGroup.h"
#include "controls/mc/McPerfMonitor.h"
#include "device/Device.h"
#include "device/DevicePredicates.h"

namespace {
// The UMC registers the GDDR6 model uses, in its table's order.
constexpr std::uint32_t kGddr6Regs[16] = {0x14323, 0x1505F, 0x15050, 0x1505E, 0x15060, 0x15051, 0x15052, 0x15061,
                                          0x15053, 0x15000, 0x1505B, 0x1507B, 0x143B6, 0x143B7, 0x143B8, 0x143B9};
constexpr std::uint32_t kChannelSwizzle[16] = {8, 2, 0, 4, 6, 10, 14, 12, 15, 13, 11, 7, 5, 1, 3, 9};
} // namespace

CTarsa21McControl::CTarsa21McControl(CGraphicsDevice* device) : CMcControl(device), m_pGraphicsDevice(device)
{
    std::fill(std::begin(ChannelList), std::end(ChannelList), 0xFFFFFFFFu);
    if (device != nullptr) {
        const DeviceIdentity id = device->GetDeviceIdentity();
        if (IsTarsa22Device(id))
            m_nUmcCount = 6;
        else if (IsTarsa23Device(id))
            m_nUmcCount = 4;
        else if (IsTarsa24Device(id))
            m_nUmcCount = 2;
        std::uint32_t state = 0;
        m_bSecureAsic = device->GetSecureASICState(state) && state == 2;
    }
}

CTarsa21McControl::CTarsa21McControl(const CTarsa21McControl& other) = default;

CMcControl* CTarsa21McControl::Clone() const
{
    auto* copy = new CTarsa21McControl(*this);
    if (copy->m_pPerfMonitor) {
        copy->m_pPerfMonitor = std::make_shared<CMcPerfMonitorUMC87>(*m_pPerfMonitor);
        copy->m_pPerfMonitor->SetUmcEnabled(copy->bActiveUMCList);
    }
    return copy;
}

CTarsa21McControl::~CTarsa21McControl() = default;

bool CTarsa21McControl::InitMcControl()
{
    // The register work waits for the first operation that needs it: taking the device's register
    // control sets up its graphics accessor, which reads a firmware table, and the getter that runs this
    // may itself be inside a firmware table transfer (the address conversion needs no registers).
    m_bSetUpPending = true;
    return true;
}

void CTarsa21McControl::EnsureSetUp()
{
    if (!m_bSetUpPending)
        return;
    m_bSetUpPending = false;
    m_pRegControl = m_pGraphicsDevice ? m_pGraphicsDevice->GetRegControl() : nullptr;
    ResetChannelState();
    InitMemoryConfig();
    m_pGddr6 = std::make_shared<GDDR6_UMC87>(m_pDevice, m_pRegControl, kGddr6Regs, m_nUmcCount);
    static constexpr std::uint32_t kMonitorRegs[5] = {0x14341, 0x1434A, 0x14340, 0x14348, 0x1404B};
    m_pPerfMonitor = std::make_shared<CMcPerfMonitorUMC87>(m_pDevice, m_pRegControl, kMonitorRegs, m_nUmcCount, 2,
                                                           bActiveUMCList, 5);
    static constexpr std::uint32_t kGroupRegs[6] = {0x143C2, 0x143C8, 0x143C0, 0x143E2, 0x14328, 0x14329};
    m_pCounterGroup = std::shared_ptr<CMcCounterGroup>(new CMcCounterGroup, [](CMcCounterGroup* group) {
        group->Reset();
        delete group;
    });
    m_pCounterGroup->Init(m_pDevice, m_pRegControl, kGroupRegs, m_nUmcCount, 2, bActiveUMCList);
}

void CTarsa21McControl::ResetChannelState()
{
    m_nChannelBits = nTotalActiveChannels = nActiveUMCs = m_nActiveCount2 = 0;
    std::fill(std::begin(ChannelList), std::end(ChannelList), 0xFFFFFFFFu);
    std::fill(std::begin(m_aChannelFlags), std::end(m_aChannelFlags), 0);
    std::fill(std::begin(bActiveUMCList), std::end(bActiveUMCList), 0);
}

void CTarsa21McControl::InitMemoryConfig()
{
    GetCurrentChannelSetting();
    m_aChannelSwizzle.insert(m_aChannelSwizzle.end(), std::begin(kChannelSwizzle), std::end(kChannelSwizzle));
    const std::uint32_t a = UMCCHReg_Read(0x1400C);
    m_nRowBitsLo = ((a >> 8) & 0xF) + 10;
    m_nRowBitsHi = (a >> 12) & 0xF;
    m_nColBits = ((a >> 16) & 0xF) + 5;
    m_nBankBits = ((a >> 20) & 3) + 3;
    m_nExtraAddrBits = 0;
    const std::uint32_t b = UMCCHReg_Read(0x14010);
    for (unsigned k = 0; k < 5; ++k)
        m_aBankBitPos[k] = static_cast<std::int8_t>(((b >> (4 * k)) & 0xF) + 5);
    std::memcpy(m_szMemoryType, "GDDR6", 6);
    const std::uint32_t lo = (b >> 24) & 0xF, hi = (b >> 28) & 0xF;
    for (unsigned k = 0; k < 16; ++k) {
        m_aRowBitPos0[k] = static_cast<std::int8_t>(lo + 12 + k);
        m_aRowBitPos1[k] = static_cast<std::int8_t>(hi + 24 + k);
    }
    const std::uint32_t c = UMCCHReg_Read(0x14014);
    for (unsigned k = 0; k < 8; ++k)
        m_aColBitPos[k] = static_cast<std::int8_t>(((c >> (4 * k)) & 0xF) + 2);
    std::uint32_t t = ReadVbiosDword(0x48) & 0xFFFF;
    t = ReadVbiosDword(t + 32) & 0xFFFF;
    t = ReadVbiosDword(t + 12) & 0xFFFF;
    m_nVbiosMemValueA = ReadVbiosDword(t + 82) & 0xFFFF;
    m_nVbiosMemValueB = ReadVbiosDword(t + 84) & 0xFFFF;
    if (m_nVbiosMemValueA == 0)
        m_nVbiosMemValueA = 10000;
    if (m_nVbiosMemValueB == 0)
        m_nVbiosMemValueB = 10000;
}

std::uint32_t CTarsa21McControl::ReadVbiosDword(std::uint32_t offset)
{
    if (m_pGraphicsDevice == nullptr)
        return 0;
    const std::uint8_t* image = m_pGraphicsDevice->GetVBIOSImage();
    const std::uint64_t size = m_pGraphicsDevice->GetVBIOSImageSize();
    // An offset read from the image itself may point anywhere: past the image reads 0.
    if (image == nullptr || std::uint64_t(offset) + 4 > size)
        return 0;
    return std::uint32_t(image[offset]) | std::uint32_t(image[offset + 1]) << 8 |
           std::uint32_t(image[offset + 2]) << 16 | std::uint32_t(image[offset + 3]) << 24;
}

std::uint64_t CTarsa21McControl::ChannelSizeMB() const
{
    const int exponent =
        int(m_nRowBitsLo + m_nRowBitsHi + m_nColBits + m_nBankBits + m_nExtraAddrBits) - 15;
    if (exponent < 0)
        return 0;
    return exponent >= 63 ? 0 : 1ull << exponent;
}

std::string CTarsa21McControl::PadRight(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string CTarsa21McControl::PadStreamText(const std::stringstream& stream, std::int32_t width)
{
    std::string text = stream.str();
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        text.append(static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::uint32_t CTarsa21McControl::GrayToBinary(std::uint32_t value)
{
    if (value <= 1)
        return value;
    std::uint32_t result = value;
    for (std::uint32_t shifted = value >> 1; shifted != 0; shifted >>= 1)
        result ^= shifted;
    return result;
}

std::uint32_t CTarsa21McControl::GrayToBinaryBytes(std::uint32_t value)
{
    std::uint32_t result = 0;
    for (unsigned k = 0; k < 4; ++k)
        result |= GrayToBinary((value >> (8 * k)) & 0xFF) << (8 * k);
    return result;
}

std::uint32_t CTarsa21McControl::ByteRange(std::uint32_t value, std::uint32_t min, std::uint32_t max)
{
    for (unsigned k = 0; k < 4; ++k) {
        const std::uint32_t b = (value >> (8 * k)) & 0xFF;
        min = std::min(min, b);
        max = std::max(max, b);
    }
    return (max & 0xFFFF) | (min & 0xFFFF) << 16;
}

bool CTarsa21McControl::GetAsicName(char* name)
{
    if (name == nullptr || m_pGraphicsDevice == nullptr)
        return true;
    const DeviceIdentity id = m_pGraphicsDevice->GetDeviceIdentity();
    const char* text = IsTarsa21Device(id)   ? "Tarsa21"
                       : IsTarsa22Device(id) ? "Tarsa22"
                       : IsTarsa23Device(id) ? "Tarsa23"
                       : IsTarsa24Device(id) ? "Tarsa24"
                                             : nullptr;
    if (text != nullptr)
        std::memcpy(name, text, std::strlen(text) + 1);
    return true;
}

bool CTarsa21McControl::ConvertMcAddressToFrameBufferOffset(std::uint64_t address, std::uint64_t* offset)
{
    const std::uint64_t high = m_pGraphicsDevice->MMRegRead32(HDP_NONSURFACE_BASE_HI) & 0xFFFFu;
    const std::uint64_t low = m_pGraphicsDevice->MMRegRead32(HDP_NONSURFACE_BASE);
    const std::uint64_t base = (high << 40 | low) << 8;
    auto& log = CToolLog::Instance();
    log.Debug << " ##  MC Base: " << std::hex << base << std::dec << std::endl;
    if (offset == nullptr)
        return false;
    if (address < base) {
        log.Error << "CTarsa21McControl::ConvertMcAddressToFrameBufferOffset() - address 0x" << std::hex << address
                  << " lies below the MC base 0x" << base << std::dec << std::endl;
        return false;
    }
    *offset = address - base;
    return true;
}
