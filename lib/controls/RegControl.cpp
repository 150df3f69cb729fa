// Register controls: base answers and the per-core MSR sequence cache.
#include "controls/RegControl.h"

#include "access/DevicePorts.h"
#include "access/RegAccessSeq.h"

std::uint32_t CRegControl::SMNRegRead32(std::uint32_t, bool)
{
    return 0;
}
void CRegControl::SMNRegWrite32(std::uint32_t, std::uint32_t, bool) {}
std::uint32_t CRegControl::GetControlInfo()
{
    return 0;
}
bool CRegControl::GetRegAccessSeq(std::uint32_t, CRegAccessSeq*& sequence, std::uint8_t)
{
    sequence = nullptr;
    return false;
}

CCpuCoreRegControl::CCpuCoreRegControl(hvx::access::CpuDevicePort* device) : m_pDevice(device) {}

CCpuCoreRegControl::~CCpuCoreRegControl()
{
    for (auto& entry : m_sequences)
        delete entry.second;
}

std::uint32_t CCpuCoreRegControl::SMNRegRead32(std::uint32_t, bool)
{
    return 0xFFFFFFFFu;
}
void CCpuCoreRegControl::SMNRegWrite32(std::uint32_t, std::uint32_t, bool) {}

bool CCpuCoreRegControl::GetRegAccessSeq(std::uint32_t type, CRegAccessSeq*& sequence, std::uint8_t)
{
    const auto kind = m_pDevice->GetDeviceKind();
    if (kind != hvx::access::kDeviceKindCore && kind != hvx::access::kDeviceKindThread) {
        sequence = nullptr;
        return false;
    }
    sequence = nullptr;
    const std::uint32_t key = type << 16;
    auto found = m_sequences.find(key);
    if (found != m_sequences.end()) {
        sequence = found->second;
    } else if (type == 3) {
        auto made = std::make_unique<CMSRRegAccess>(m_pDevice); // may throw: nothing stored
        sequence = made.get();
        m_sequences[key] = made.release();
    }
    return sequence != nullptr;
}
