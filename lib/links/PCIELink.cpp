// The link interface and the generic link over the standard PCI Express capability.
#include "links/PCIELink.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "access/ToolLog.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PlatformService.h"

namespace hvx::links {

void CopyName(char* buffer, std::size_t capacity, const char* text)
{
    if (!buffer || capacity == 0)
        return;
    const std::size_t length = std::min(std::strlen(text), capacity - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

unsigned LanesOfWidthCode(int width)
{
    static const unsigned lanes[] = {0, 1, 2, 4, 8, 12, 16, 32};
    return width >= 1 && width <= 7 ? lanes[width] : 0;
}

int WidthCodeOfLanes(unsigned lanes)
{
    for (int code = 1; code <= 7; ++code)
        if (LanesOfWidthCode(code) == lanes)
            return code;
    return 9;
}

bool IsKnownVendor(std::uint16_t vendor)
{
    return vendor == 0x1002 || vendor == 0x1022;
}

void SleepMs(unsigned milliseconds)
{
    CPlatformServiceHWService::Instance().Delay(static_cast<std::int32_t>(milliseconds));
}

void ReportWaitTimeout(const char* where, const char* what)
{
    CToolLog::Instance().Error << where << " : " << what << " wait timed out" << std::endl;
}

} // namespace hvx::links

using namespace hvx::links;

CPCIELink::CPCIELink(vestrel::CPCIDevice* device) : m_pDevice(device)
{
    if (!device)
        return;
    m_nSegment = device->m_nSegment;
    m_Bn = device->m_nBus;
    m_nDevFn = static_cast<std::uint8_t>(device->m_nDevice * 8 + (device->m_nFunction & 7));
    const std::uint8_t header = device->GetHeaderType();
    if (header == 0) {
        try {
            auto* parent = dynamic_cast<vestrel::CPCIDevice*>(device->m_pParent);
            if (parent) {
                m_nUpBus = parent->m_nBus;
                m_nUpDevFn = static_cast<std::uint8_t>(parent->m_nDevice * 8 + (parent->m_nFunction & 7));
                m_bUpstreamKnownVendor = IsKnownVendor(parent->GetVendorID());
                m_pUpstreamDevice = parent;
            }
        } catch (...) {
        }
    } else if (header == 1) {
        m_nSecBus = device->ReadPCIReg8(0x19);
        m_nSubBus = device->ReadPCIReg8(0x1A);
    }
}

bool CPCIELink::SetPCIELinkSpeed(int, LinkOptions*)
{
    return false;
}

bool CPCIELink::GetPCIELinkSpeed(int*)
{
    return false;
}

bool CPCIELink::GetESMSpeed(int*)
{
    return false;
}

void CPCIELink::GetLinkTypeName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "");
}

void CPCIELink::SetLinkWidth(int, LinkOptions*) {}

int CPCIELink::GetMaxLinkSpeed()
{
    if (!m_pDevice)
        return 6;
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound)
        return 6;
    const unsigned encoding = caps.GetLinkCapabilities() & 0xF;
    return encoding >= 1 && encoding <= 5 ? static_cast<int>(encoding) - 1 : 6;
}

int CPCIELink::GetUpstreamTargetLinkSpeed()
{
    if (!m_pUpstreamDevice)
        return 0;
    vestrel::CPCIECaps caps(m_pUpstreamDevice);
    if (!caps.m_bFound)
        return 6;
    const unsigned encoding = caps.GetLinkControl2() & 0xF;
    return encoding >= 2 && encoding <= 5 ? static_cast<int>(encoding) - 1 : 0;
}

void CPCIELink::SetTargetLinkSpeed(int speed)
{
    if (!m_pDevice)
        return;
    if (speed < 0 || speed > 4) {
        // Writing the reserved encoding 0 would make the next retrain train to an undefined speed.
        CToolLog::Instance().Warning << std::dec << "CPCIELink::SetTargetLinkSpeed() : speed code " << speed
                                     << " outside 0..4, Link Control 2 left unchanged" << std::endl;
        return;
    }
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound)
        return;
    const std::uint16_t value = caps.GetLinkControl2();
    caps.SetLinkControl2(static_cast<std::uint16_t>((value & ~0xFu) | static_cast<unsigned>(speed + 1)));
}

void CPCIELink::RefreshRateModes()
{
    ReadRateModes();
    ReadRateModes2();
}

bool CPCIELinkGeneric::IsGen2Supported()
{
    if (!m_pDevice)
        return false;
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound)
        return false;
    return (caps.GetLinkCapabilities() & 0xF) >= 2 && caps.GetCapabilityVersion() > 1;
}

bool CPCIELinkGeneric::GetPCIELinkSpeed(int* speed)
{
    if (!m_pDevice)
        return false;
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound)
        return false;
    const unsigned encoding = caps.GetLinkStatus() & 0xF;
    if (encoding < 1 || encoding > 5)
        return false;
    if (speed)
        *speed = static_cast<int>(encoding) - 1;
    return true;
}

void CPCIELinkGeneric::GetLinkTypeName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "PORT GENERIC");
}

int CPCIELinkGeneric::GetPCIELinkWidth()
{
    if (!m_pDevice)
        return 9;
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound)
        return 9;
    return WidthCodeOfLanes((caps.GetLinkStatus() >> 4) & 0x3F);
}

bool CPCIELinkGeneric::IsPCIELinkWidthSupported(int width)
{
    const unsigned lanes = LanesOfWidthCode(width);
    if (!m_pDevice || lanes == 0)
        return false;
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound)
        return false;
    return ((caps.GetLinkCapabilities() >> 4) & 0x3F) >= lanes;
}
