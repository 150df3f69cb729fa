// The boot-time calibration data interface base.
#include "controls/BTCControl.h"

#include <algorithm>
#include <cstring>

#include "access/ToolLog.h"
#include "controls/SmcControl.h"
#include "data/DataLayout.h"

CBTCControl::CBTCControl(CGraphicsDevice* device, CGpuSmcControl* smc) : m_pDevice(device), m_pSmcControl(smc) {}

CBTCControl::~CBTCControl() = default;

bool CBTCControl::BTCDataIsSupported()
{
    return false;
}
bool CBTCControl::ManualPSMsControlIsSupported()
{
    return false;
}
bool CBTCControl::ReadAllBTCData()
{
    return true;
}
bool CBTCControl::ReadAllPSMs()
{
    return false;
}
bool CBTCControl::ResetAllPSMs()
{
    return false;
}

bool CBTCControl::SwapBytes(std::int32_t type, std::uint8_t* bytes, std::int32_t size)
{
    using namespace hvx::data;
    std::int32_t width = 0;
    switch (type) {
    case kFloat: case kInt32: case kUInt32: width = 4; break;
    case kDouble: case kInt64: case kUInt64: width = 8; break;
    case kInt16: case kUInt16: width = 2; break;
    case kInt8: case kUInt8: case kChar: case kBool: case kBuffer: return true;
    default: return false;
    }
    if (!bytes || size < width)
        return false;
    std::reverse(bytes, bytes + width);
    return true;
}

bool CBTCControl::GetVariableValue(std::int32_t index, void* destination)
{
    auto& log = CToolLog::Instance().Debug;
    if (!destination) {
        log << "CBTCControl::GetVariableValue() : Destination buffer for variable value is not specified."
            << std::endl;
        return false;
    }
    if (!IsValidIndex(index)) {
        log << "CBTCControl::GetVariableValue() : Variable index " << index << " is out of range (0 - "
            << GetVariableCount() << ") or list is empty." << std::endl;
        return false;
    }
    if (!m_pDevice && !m_pSmcControl) {
        log << "CBTCControl::GetVariableValue() : No active device specified!" << std::endl;
        return false;
    }
    if (!m_pSmcControl) {
        log << "CBTCControl::GetVariableValue() : CGPUSmcControl for the device failed!" << std::endl;
        return false;
    }
    const auto& d = m_Descriptors[static_cast<std::size_t>(index)];
    if (d.Size > 8) {
        log << "CBTCControl::GetVariableValue() : Variable size id bigger than buffer size!" << std::endl;
        return false;
    }
    // A table that does not fit 32-bit SMU addresses is not read from a wrapped address.
    const std::uint64_t address = GetTableAddress() + static_cast<std::uint64_t>(d.Offset);
    if (address > 0xFFFFFFFFull - 16) {
        log << "CBTCControl::GetVariableValue() : Variable address 0x" << std::hex << address << std::dec
            << " is beyond 32 bits!" << std::endl;
        return false;
    }
    const auto base = static_cast<std::uint32_t>(address) & ~3u;
    const std::uint32_t length = static_cast<std::uint32_t>(d.Size / 4) * 4 + 8;
    std::uint8_t window[16] = {};
    if (!m_pSmcControl->ReadSMUMemory(base, length, window, sizeof window))
        return false;
    auto* out = static_cast<std::uint8_t*>(destination);
    std::memcpy(out, window + (address & 3u), static_cast<std::size_t>(d.Size));
    return SwapBytes(d.Type, out, d.Size);
}

bool CBTCControl::GetVariableValueString(std::int32_t index, char* destination, std::size_t capacity)
{
    if (!destination || capacity == 0 || !IsValidIndex(index))
        return false;
    const auto& d = m_Descriptors[static_cast<std::size_t>(index)];
    if (d.Size > 8)
        return false;
    std::uint8_t value[8] = {};
    if (!CBTCControl::GetVariableValue(index, value))
        return false;
    return hvx::data::FormatValue(d.Type, d.Precision, value, d.Size, destination, capacity);
}

void CBTCControl::GetASICName(char* destination)
{
    if (destination)
        std::memcpy(destination, "Unknown", 8);
}
std::int32_t CBTCControl::GetCUCount()
{
    return 0;
}
void CBTCControl::RequestDataSnapshot()
{
    m_bSnapshotTaken = false;
}
void CBTCControl::GetConfigStructure()
{
    m_pConfigText = nullptr;
}
std::uint64_t CBTCControl::GetTableAddress()
{
    return ~std::uint64_t{0};
}
void CBTCControl::SetTableAddress(std::uint64_t) {}

bool CBTCControl::ResetData()
{
    m_Descriptors.clear();
    m_ValueBuffer.clear();
    m_pConfigText = nullptr;
    m_bSnapshotTaken = false;
    m_bStarted = false;
    m_nDataStartAddress = ~std::uint64_t{0};
    m_nTotalSize = 0;
    return true;
}
