// PCI function objects: configuration access, identity, command and bridge control, BARs, bridge windows.
#include "pci/PCIDevice.h"

#include "pci/PciNames.h"
#include "pci/PlatformService.h"

#include <iomanip>
#include <ostream>

namespace vestrel {

namespace {
CPlatformService& Service()
{
    return CPlatformServiceHWService::Instance();
}

constexpr std::uint16_t kCommand = 0x04;
constexpr std::uint16_t kBridgeControl = 0x3E;
} // namespace

CPCIDevice::CPCIDevice() = default;

CPCIDevice::CPCIDevice(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function)
    : m_nSegment(segment), m_nBus(bus), m_nDevice(device), m_nFunction(function), m_sName("GENERIC_PCI_DEVICE")
{
    // Virtual calls from a constructor reach this class's own accessors, which is what is wanted here.
    const std::uint32_t ids = ReadPCIReg32(0x00);
    const std::uint32_t classCode = ReadPCIReg32(0x08);
    m_sDescription.clear();
    GetPCIDeviceDescription(static_cast<std::uint16_t>(ids), static_cast<std::uint8_t>(classCode >> 24),
                            static_cast<std::uint8_t>(classCode >> 16), static_cast<std::uint8_t>(classCode >> 8),
                            m_sDescription);
}

std::uint64_t CPCIDevice::ReadPCIReg64(std::uint16_t offset)
{
    const std::uint64_t low = ReadPCIReg32(offset);
    const std::uint64_t high = ReadPCIReg32(static_cast<std::uint16_t>(offset + 4));
    return high << 32 | low;
}

bool CPCIDevice::WritePCIReg64(std::uint16_t offset, std::uint64_t value)
{
    WritePCIReg32(offset, static_cast<std::uint32_t>(value));
    return WritePCIReg32(static_cast<std::uint16_t>(offset + 4), static_cast<std::uint32_t>(value >> 32));
}

std::uint32_t CPCIDevice::ReadPCIReg32(std::uint16_t offset)
{
    std::uint32_t value = 0xFFFFFFFFu;
    Service().PCIConfigRead32(m_nSegment, m_nBus, m_nDevice, m_nFunction, offset, value);
    return value;
}

bool CPCIDevice::WritePCIReg32(std::uint16_t offset, std::uint32_t value)
{
    return Service().PCIConfigWrite32(m_nSegment, m_nBus, m_nDevice, m_nFunction, offset, value);
}

std::uint16_t CPCIDevice::ReadPCIReg16(std::uint16_t offset)
{
    std::uint16_t value = 0xFFFF;
    Service().PCIConfigRead16(m_nSegment, m_nBus, m_nDevice, m_nFunction, offset, value);
    return value;
}

bool CPCIDevice::WritePCIReg16(std::uint16_t offset, std::uint16_t value)
{
    return Service().PCIConfigWrite16(m_nSegment, m_nBus, m_nDevice, m_nFunction, offset, value);
}

std::uint8_t CPCIDevice::ReadPCIReg8(std::uint16_t offset)
{
    std::uint8_t value = 0xFF;
    Service().PCIConfigRead8(m_nSegment, m_nBus, m_nDevice, m_nFunction, offset, value);
    return value;
}

bool CPCIDevice::WritePCIReg8(std::uint16_t offset, std::uint8_t value)
{
    return Service().PCIConfigWrite8(m_nSegment, m_nBus, m_nDevice, m_nFunction, offset, value);
}

bool CPCIDevice::IsMultiFunction()
{
    return (ReadPCIReg32(0x0C) >> 23) & 1;
}

std::uint16_t CPCIDevice::GetVendorID()
{
    return static_cast<std::uint16_t>(ReadPCIReg32(0x00));
}
std::uint16_t CPCIDevice::GetDeviceID()
{
    return static_cast<std::uint16_t>(ReadPCIReg32(0x00) >> 16);
}
bool CPCIDevice::IsDevicePresent()
{
    return GetDeviceID() != 0xFFFF;
}
std::uint32_t CPCIDevice::GetClassCodeRevision()
{
    return ReadPCIReg32(0x08);
}
std::uint8_t CPCIDevice::GetBaseClass()
{
    return static_cast<std::uint8_t>(ReadPCIReg32(0x08) >> 24);
}
std::uint8_t CPCIDevice::GetClassCode()
{
    return static_cast<std::uint8_t>(ReadPCIReg32(0x08) >> 16);
}
std::uint8_t CPCIDevice::GetProgrammingInterface()
{
    return static_cast<std::uint8_t>(ReadPCIReg32(0x08) >> 8);
}
std::uint8_t CPCIDevice::GetHeaderType()
{
    return static_cast<std::uint8_t>((ReadPCIReg32(0x0C) >> 16) & 0x7F);
}

std::uint32_t CPCIDevice::GetCommandStatus()
{
    return ReadPCIReg32(kCommand);
}

bool CPCIDevice::SetCommandBit(unsigned bit, bool set)
{
    std::uint16_t command = ReadPCIReg16(kCommand);
    command =
        set ? static_cast<std::uint16_t>(command | 1u << bit) : static_cast<std::uint16_t>(command & ~(1u << bit));
    return WritePCIReg16(kCommand, command);
}

bool CPCIDevice::SetBridgeControlBit(unsigned bit, bool set)
{
    std::uint16_t control = ReadPCIReg16(kBridgeControl);
    control =
        set ? static_cast<std::uint16_t>(control | 1u << bit) : static_cast<std::uint16_t>(control & ~(1u << bit));
    return WritePCIReg16(kBridgeControl, control);
}

bool CPCIDevice::IsIOSpaceEnabled()
{
    return ReadPCIReg16(kCommand) & 0x1;
}
bool CPCIDevice::SetIOSpaceEnable(bool enable)
{
    return SetCommandBit(0, enable);
}
bool CPCIDevice::IsMemorySpaceEnabled()
{
    return ReadPCIReg16(kCommand) & 0x2;
}
bool CPCIDevice::SetMemorySpaceEnable(bool enable)
{
    return SetCommandBit(1, enable);
}
bool CPCIDevice::IsBusMasterEnabled()
{
    return ReadPCIReg16(kCommand) & 0x4;
}
bool CPCIDevice::SetBusMasterEnable(bool enable)
{
    return SetCommandBit(2, enable);
}
bool CPCIDevice::IsParityErrorResponseEnabled()
{
    return ReadPCIReg16(kCommand) & 0x40;
}
bool CPCIDevice::SetParityErrorResponseEnable(bool enable)
{
    return SetCommandBit(6, enable);
}
bool CPCIDevice::IsSERREnabled()
{
    return ReadPCIReg16(kCommand) & 0x100;
}
bool CPCIDevice::SetSERREnable(bool enable)
{
    return SetCommandBit(8, enable);
}
bool CPCIDevice::IsInterruptDisabled()
{
    return ReadPCIReg16(kCommand) & 0x400;
}
bool CPCIDevice::SetInterruptDisable(bool disable)
{
    return SetCommandBit(10, disable);
}
bool CPCIDevice::IsBridgeParityErrorResponseEnabled()
{
    return ReadPCIReg16(kBridgeControl) & 0x1;
}
bool CPCIDevice::SetBridgeParityErrorResponseEnable(bool enable)
{
    return SetBridgeControlBit(0, enable);
}
bool CPCIDevice::IsBridgeSERREnabled()
{
    return ReadPCIReg16(kBridgeControl) & 0x2;
}
bool CPCIDevice::SetBridgeSERREnable(bool enable)
{
    return SetBridgeControlBit(1, enable);
}

void CPCIDevice::SaveConfigSpace()
{
    for (std::uint16_t i = 0; i < 64; ++i)
        m_ConfigSave[i] = ReadPCIReg32(static_cast<std::uint16_t>(i * 4));
}

void CPCIDevice::RestoreConfigSpace()
{
    // The command and status dword is skipped in the ascending pass: writing the saved status back would
    // clear its write-1-to-clear bits, and decoding must stay as it is until the BARs are back.
    for (std::uint16_t i = 0; i < 64; ++i) {
        if (i == kCommand / 4)
            continue;
        WritePCIReg32(static_cast<std::uint16_t>(i * 4), m_ConfigSave[i]);
    }
    WritePCIReg16(kCommand, static_cast<std::uint16_t>(m_ConfigSave[kCommand / 4]));
}

std::ostream& operator<<(std::ostream& stream, CPCIDevice& device)
{
    const auto flags = stream.flags();
    const char fill = stream.fill('0');
    stream << std::hex << std::nouppercase << "(0x" << std::setw(4) << device.m_nSegment << "(0x" << std::setw(2)
           << unsigned(device.m_nBus) << ",0x" << std::setw(2) << unsigned(device.m_nDevice) << ",0x" << std::setw(2)
           << unsigned(device.m_nFunction) << ") 0x" << std::setw(4) << device.GetDeviceID();
    stream.fill(fill);
    stream.flags(flags);
    return stream;
}

CPCIDeviceType0::CPCIDeviceType0()
{
    m_sName = "SPECIAL_PCI_DEVICE_TYPE_0";
}

CPCIDeviceType0::CPCIDeviceType0(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function)
    : CPCIDevice(segment, bus, device, function)
{
    m_sName = "PCI_DEVICE_TYPE_0";
    ScanBars();
}

void CPCIDeviceType0::ScanBars()
{
    m_nBarCount = 0;
    for (unsigned i = 0; i < 6; ++i) {
        const std::uint16_t offset = static_cast<std::uint16_t>(0x10 + 4 * i);
        const std::uint32_t value = ReadPCIReg32(offset);
        if (value & 1) {
            m_BarValue[m_nBarCount] = value;
            m_BarOffset[m_nBarCount++] = offset;
        } else if (((value >> 1) & 3) == 2) {
            const std::uint64_t high = ReadPCIReg32(static_cast<std::uint16_t>(offset + 4));
            m_BarValue[m_nBarCount] = high << 32 | value;
            m_BarOffset[m_nBarCount++] = offset;
            ++i;
        } else if (value != 0) {
            m_BarValue[m_nBarCount] = value;
            m_BarOffset[m_nBarCount++] = offset;
        }
    }
}

std::uint64_t CPCIDeviceType0::GetBarSize(std::uint32_t n)
{
    // Writing the probe masks would move live decode windows over other devices' addresses; switch
    // memory and I/O decoding off for the probe and put the command register back afterwards.
    const std::uint16_t command = ReadPCIReg16(kCommand);
    if (command & 0x3)
        WritePCIReg16(kCommand, static_cast<std::uint16_t>(command & ~0x3u));

    std::uint64_t minimum = 128;
    std::uint64_t result = 0;
    bool matched = false;
    std::uint32_t counted = 0;
    for (unsigned i = 0; i < 6 && !matched; ++i) {
        const std::uint16_t offset = static_cast<std::uint16_t>(0x10 + 4 * i);
        const std::uint32_t value = ReadPCIReg32(offset);
        std::uint64_t probed = 0;
        if (value & 1) {
            minimum = 4;
            WritePCIReg32(offset, 0xFFFFFFFCu);
            probed = ReadPCIReg32(offset) & 0xFFFFFFFCu;
            WritePCIReg32(offset, value);
        } else if (((value >> 1) & 3) == 2) {
            // As in the scan: a 64-bit register in the last slot has its upper half at 28h.
            const std::uint16_t upperOffset = static_cast<std::uint16_t>(offset + 4);
            const std::uint32_t upper = ReadPCIReg32(upperOffset);
            WritePCIReg32(offset, 0xFFFFFF80u);
            WritePCIReg32(upperOffset, 0xFFFFFFFFu);
            const std::uint64_t lowBack = ReadPCIReg32(offset);
            const std::uint64_t highBack = ReadPCIReg32(upperOffset);
            WritePCIReg32(offset, value);
            WritePCIReg32(upperOffset, upper);
            probed = highBack << 32 | (lowBack & 0xFFFFFF80u);
            ++i;
        } else if (value != 0) {
            WritePCIReg32(offset, 0xFFFFFF80u);
            probed = ReadPCIReg32(offset) & 0xFFFFFF80u;
            WritePCIReg32(offset, value);
        } else {
            continue;
        }
        std::uint64_t size = 1;
        for (unsigned bit = 1; bit < 64; ++bit) {
            if (probed >> bit & 1) {
                size = std::uint64_t(1) << bit;
                break;
            }
        }
        if (size < minimum)
            continue;
        if (counted == n) {
            result = size;
            matched = true;
        } else {
            ++counted;
        }
    }

    if (command & 0x3)
        WritePCIReg16(kCommand, command);
    return matched ? result : minimum;
}

CPCIVFDevice::CPCIVFDevice(std::uint8_t bus, std::uint8_t device, std::uint8_t function)
    : CPCIVFDevice(0, bus, device, function)
{
}

CPCIVFDevice::CPCIVFDevice(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function)
    : CPCIDeviceType0(segment, bus, device, function)
{
}

CPCIDeviceType1::CPCIDeviceType1()
{
    m_sName = "SPECIAL_PCI_DEVICE_TYPE_1";
}

CPCIDeviceType1::CPCIDeviceType1(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function)
    : CPCIDevice(segment, bus, device, function)
{
    m_sName = "PCI_DEVICE_TYPE_1";
}

std::uint32_t CPCIDeviceType1::GetBusNumbers()
{
    return ReadPCIReg32(0x18);
}
std::uint8_t CPCIDeviceType1::GetPrimaryBusNumber()
{
    return static_cast<std::uint8_t>(GetBusNumbers());
}
std::uint8_t CPCIDeviceType1::GetSecondaryBusNumber()
{
    return static_cast<std::uint8_t>(GetBusNumbers() >> 8);
}
std::uint8_t CPCIDeviceType1::GetSubordinateBusNumber()
{
    return static_cast<std::uint8_t>(GetBusNumbers() >> 16);
}
std::uint16_t CPCIDeviceType1::GetBridgeControl()
{
    return ReadPCIReg16(kBridgeControl);
}
bool CPCIDeviceType1::SetBridgeControl(std::uint16_t value)
{
    return WritePCIReg16(kBridgeControl, value);
}

bool CPCIDeviceType1::SecondaryBusReset()
{
    const std::uint16_t control = GetBridgeControl();
    SetBridgeControl(static_cast<std::uint16_t>(control | 0x40));
    Service().Delay(30);
    const bool asserted = GetBridgeControl() & 0x40;
    SetBridgeControl(static_cast<std::uint16_t>(control & 0xFFBF));
    Service().Delay(30);
    return asserted;
}

std::uint64_t CPCIDeviceType1::GetPrefetchableWindow(std::uint16_t wordOffset, std::uint16_t upperOffset)
{
    const std::uint16_t word = ReadPCIReg16(wordOffset);
    std::uint64_t address = static_cast<std::uint64_t>(word & 0xFFF0u) << 16;
    if (word & 1)
        address |= static_cast<std::uint64_t>(ReadPCIReg32(upperOffset)) << 32;
    return address;
}

bool CPCIDeviceType1::SetPrefetchableWindow(std::uint16_t wordOffset, std::uint16_t upperOffset, std::uint64_t address)
{
    std::uint16_t word = static_cast<std::uint16_t>((address >> 16) & 0xFFF0u);
    if (address > 0xFFFFFFFFull) {
        WritePCIReg32(upperOffset, static_cast<std::uint32_t>(address >> 32));
        word |= 1;
    }
    WritePCIReg16(wordOffset, word);
    return true;
}

std::uint64_t CPCIDeviceType1::GetPrefetchableBase()
{
    return GetPrefetchableWindow(0x24, 0x28);
}
std::uint64_t CPCIDeviceType1::GetPrefetchableLimit()
{
    return GetPrefetchableWindow(0x26, 0x2C);
}
bool CPCIDeviceType1::SetPrefetchableBase(std::uint64_t address)
{
    return SetPrefetchableWindow(0x24, 0x28, address);
}
bool CPCIDeviceType1::SetPrefetchableLimit(std::uint64_t address)
{
    return SetPrefetchableWindow(0x26, 0x2C, address);
}

CPCIDeviceHostBridge::CPCIDeviceHostBridge(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                           std::uint8_t function)
    : CPCIDeviceType1(segment, bus, device, function)
{
    m_sName = "PCI_DEVICE_HOST_BRIDGE";
}

} // namespace vestrel
