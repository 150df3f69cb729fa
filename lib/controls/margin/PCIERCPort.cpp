#include "controls/margin/PCIERCPort.h"

#include "access/ToolLog.h"
#include "controls/RegControl.h"
#include "platform/Platform.h"

CPCIERCPort::CPCIERCPort(CRegControl* regControl, const vestrel::CPCIDeviceType1& source, std::uint8_t nbio)
    : m_pRegControl(regControl), m_Nbio(nbio)
{
    m_nSegment = source.m_nSegment;
    m_nBus = source.m_nBus;
    m_nDevice = source.m_nDevice;
    m_nFunction = source.m_nFunction;
}

bool PortDebugTraced()
{
    const std::int32_t level = CToolLog::Instance().GetLevel();
    return level > 2 && level != 5;
}

namespace {

void traceAccess(const char* name, const char* baseName, std::uint32_t data, std::uint32_t offset,
                 std::uint32_t base)
{
    if (!PortDebugTraced())
        return;
    CToolLog::Instance().Debug << name << " , data:" << std::hex << data << " , offset:" << offset << " , "
                               << baseName << ":" << base << " , " << baseName << " + offset:" << base + offset
                               << std::dec << std::endl;
}

} // namespace

std::int32_t CPCIERCPort::ReadPortRegister(std::uint32_t offset, std::uint32_t* data)
{
    *data = m_pRegControl->SMNRegRead32(m_PortBase + offset, true);
    traceAccess("CPCIERCPort::ReadPortRegister", "m_PortBase", *data, offset, m_PortBase);
    return 1;
}

std::int32_t CPCIERCPort::WritePortRegister(std::uint32_t offset, std::uint32_t data)
{
    traceAccess("CPCIERCPort::WritePortRegister", "m_PortBase", data, offset, m_PortBase);
    m_pRegControl->SMNRegWrite32(m_PortBase + offset, data, true);
    return 1;
}

std::int32_t CPCIERCPort::ReadCoreRegister(std::uint32_t offset, std::uint32_t* data)
{
    *data = m_pRegControl->SMNRegRead32(m_CoreBase + offset, true);
    traceAccess("CPCIERCPort::ReadCoreRegister", "m_CoreBase", *data, offset, m_CoreBase);
    return 1;
}

std::int32_t CPCIERCPort::WriteCoreRegister(std::uint32_t offset, std::uint32_t data)
{
    traceAccess("CPCIERCPort::WriteCoreRegister", "m_CoreBase", data, offset, m_CoreBase);
    m_pRegControl->SMNRegWrite32(m_CoreBase + offset, data, true);
    return 1;
}

std::int32_t CPCIERCPort::ReadNbioRegister(std::uint32_t offset, std::uint32_t* data)
{
    *data = m_pRegControl->SMNRegRead32(m_NbioBase + offset, true);
    return 1;
}

std::int32_t CPCIERCPort::WriteNbioRegister(std::uint32_t offset, std::uint32_t data)
{
    m_pRegControl->SMNRegWrite32(m_NbioBase + offset, data, true);
    return 1;
}

std::int32_t CPCIERCPort::ReadPCSRegister(std::uint32_t offset, std::uint32_t* data)
{
    *data = m_pRegControl->SMNRegRead32(GetPCSBase() + offset, true);
    return 1;
}

std::int32_t CPCIERCPort::WritePCSRegister(std::uint32_t offset, std::uint32_t data)
{
    m_pRegControl->SMNRegWrite32(GetPCSBase() + offset, data, true);
    return 1;
}

std::uint16_t CPCIERCPort::SetTargetLinkSpeedAndRetrain(std::uint8_t speed)
{
    constexpr std::uint16_t kLinkControl = 0x68, kLinkControl2 = 0x88, kRetrainLink = 0x20;
    const std::uint16_t control = ReadPCIReg16(kLinkControl);
    const std::uint16_t control2 = ReadPCIReg16(kLinkControl2);
    WritePCIReg16(kLinkControl2, std::uint16_t((control2 & ~0xFu) | (speed & 0xFu)));
    WritePCIReg16(kLinkControl, std::uint16_t(control | kRetrainLink));
    // Retrain Link reads 1 until the port has started training; a port that never clears it must not
    // hold the caller forever.
    auto& clock = hvx::platform::Platform::current().clock();
    std::uint16_t value = control | kRetrainLink;
    for (unsigned poll = 0; poll < kRetrainPolls && (value & kRetrainLink); ++poll) {
        clock.sleepMilliseconds(1);
        value = ReadPCIReg16(kLinkControl);
    }
    if (value & kRetrainLink)
        CToolLog::Instance().Error << "CPCIERCPort::SetTargetLinkSpeedAndRetrain Retrain Link still set after "
                                   << kRetrainPolls << " ms" << std::endl;
    return value;
}

bool CPCIERCPort::GetMarginPortDetail(std::uint32_t item, std::uint32_t& value)
{
    LinkDetails details;
    switch (item) {
    case 0:
        value = std::uint32_t(m_nBus) << 16 | std::uint32_t(m_nDevice) << 8 | m_nFunction;
        return true;
    case 2:
        GetLinkDetails(details, DETAIL_LINK_SPEED);
        value = details.linkSpeed;
        return true;
    case 3:
        GetLinkDetails(details, DETAIL_LINK_WIDTH);
        value = details.linkWidth;
        return true;
    case 4:
        GetLinkDetails(details, DETAIL_POWER_STATE);
        value = details.powerState;
        return true;
    case 5:
        GetLinkDetails(details, DETAIL_LINK_STATE);
        value = details.linkState;
        return true;
    default:
        return false;
    }
}
