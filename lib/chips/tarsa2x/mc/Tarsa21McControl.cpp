// The memory-controller control of the Tarsa2x GPUs.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <ostream>

#include "access/ToolLog.h"
#include "device/Device.h"

CTarsa21McControl::CTarsa21McControl(CGraphicsDevice* device) : CMcControl(device), m_pGraphicsDevice(device) {}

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
