// The Tolmira die's SMN register control.
#include "chips/tolmira/TolmiraRegControl.h"

#include "access/ToolLog.h"

CTolmiraRegControl::CTolmiraRegControl(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                       std::uint8_t function, std::uint32_t lockInstance)
    : m_pFunction(std::make_unique<hvx::access::ServicePciFunction>(segment, bus, device, function)),
      m_pSequence(std::make_unique<CPCIESMNRegAccess>(m_pFunction.get(), 0xE0, 0xFF, 0xE4, 0, lockInstance))
{
}

CTolmiraRegControl::~CTolmiraRegControl() = default;

std::uint32_t CTolmiraRegControl::SMNRegRead32(std::uint32_t address, bool useLock)
{
    std::uint32_t value = 0;
    if (m_pSequence->ReadRegister32(address, &value, !useLock) != REG_ACCESS_OK) {
        CToolLog::Instance().Error << "CTolmiraRegControl::SMNRegRead32 - Error reading SMN Register at offset: "
                                   << std::hex << address << std::dec << std::endl;
        return 0;
    }
    return value;
}

void CTolmiraRegControl::SMNRegWrite32(std::uint32_t address, std::uint32_t value, bool useLock)
{
    if (m_pSequence->WriteRegister32(address, value, !useLock) != REG_ACCESS_OK)
        CToolLog::Instance().Error << "CTolmiraRegControl::SMNRegWrite32 - Error writing SMN Register at offset: "
                                   << std::hex << address << std::dec << std::endl;
}

bool CTolmiraRegControl::GetRegAccessSeq(std::uint32_t type, CRegAccessSeq*& sequence, std::uint8_t)
{
    sequence = type == ACCESS_SMN ? m_pSequence.get() : nullptr;
    return sequence != nullptr;
}

bool CTolmiraRegControl::LockAccess()
{
    return m_pSequence->SetupAccess();
}

void CTolmiraRegControl::UnlockAccess()
{
    m_pSequence->CleanupAccess();
}

CTolmiraSmnLock::CTolmiraSmnLock(CRegControl* control)
    : m_pControl(dynamic_cast<CTolmiraRegControl*>(control))
{
    m_held = m_pControl && m_pControl->LockAccess();
}

CTolmiraSmnLock::~CTolmiraSmnLock()
{
    if (m_held)
        m_pControl->UnlockAccess();
}
