// MMIO, SMN and PCI configuration accessors of a bring-up device.
#include "kmd/loaders/RegAccess.h"

#include "kmd/HwAccess.h"
#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/RegAccessor.h"
#include "pci/PCIDevice.h"

MMRegAccess::MMRegAccess(CKMDDev* device)
    : m_pDevice(device), m_nDieId(device ? device->GetDieId() : 0),
      m_nApertureBase(device ? device->GetRegBaseAddress() : 0),
      m_nApertureSize(device ? device->GetRegApertureSize() : 0)
{
    if (m_nApertureSize != 0 && m_nApertureBase != 0 &&
        !kmd::MapPhysical(m_nApertureBase, m_nApertureSize, m_mapping, m_nMappedLength, m_nMapOffset))
        kmd::Error() << "MMRegAccess - cannot map the register aperture at 0x" << kmd::hex(m_nApertureBase)
                     << std::endl;
}

MMRegAccess::~MMRegAccess()
{
    kmd::UnmapPhysical(m_mapping, m_nMappedLength);
}

bool MMRegAccess::inside(std::uint64_t index, unsigned width, std::uint64_t& byteOffset) const
{
    if (!m_mapping || index > (~0ull >> 2))
        return false;
    byteOffset = index * 4;
    return m_nApertureSize >= width && byteOffset <= static_cast<std::uint64_t>(m_nApertureSize) - width;
}

std::uint32_t MMRegAccess::ReadRegister32(std::uint64_t index, std::uint32_t& value, bool accessSetUp)
{
    if (m_nDieId == 0)
        return ReadMappedRegister32(index, value);
    CSMNRegAccess* smn = m_pDevice->GetRegAccessor() ? m_pDevice->GetRegAccessor()->GetSMNRegAccess() : nullptr;
    if (!smn || index > 0x3FFFFFFFull)
        return KMD_ACCESS_FAILED;
    return smn->ReadRegister32(index * 4, value, accessSetUp);
}

std::uint32_t MMRegAccess::WriteRegister32(std::uint64_t index, std::uint32_t value, bool accessSetUp)
{
    if (m_nDieId == 0)
        return WriteMappedRegister32(index, value);
    CSMNRegAccess* smn = m_pDevice->GetRegAccessor() ? m_pDevice->GetRegAccessor()->GetSMNRegAccess() : nullptr;
    if (!smn || index > 0x3FFFFFFFull)
        return KMD_ACCESS_FAILED;
    return smn->WriteRegister32(index * 4, value, accessSetUp);
}

std::uint32_t MMRegAccess::ReadRegister64(std::uint64_t index, std::uint64_t& value)
{
    std::uint64_t at = 0;
    if (!inside(index, 8, at))
        return KMD_ACCESS_FAILED;
    value = m_mapping->read64(m_nMapOffset + at);
    return KMD_ACCESS_OK;
}

std::uint32_t MMRegAccess::WriteRegister64(std::uint64_t index, std::uint64_t value)
{
    std::uint64_t at = 0;
    if (!inside(index, 8, at))
        return KMD_ACCESS_FAILED;
    m_mapping->write64(m_nMapOffset + at, value);
    return KMD_ACCESS_OK;
}

std::uint32_t MMRegAccess::ReadMappedRegister32(std::uint64_t index, std::uint32_t& value)
{
    std::uint64_t at = 0;
    if (!inside(index, 4, at))
        return KMD_ACCESS_FAILED;
    value = m_mapping->read32(m_nMapOffset + at);
    return KMD_ACCESS_OK;
}

std::uint32_t MMRegAccess::WriteMappedRegister32(std::uint64_t index, std::uint32_t value)
{
    std::uint64_t at = 0;
    if (!inside(index, 4, at))
        return KMD_ACCESS_FAILED;
    m_mapping->write32(m_nMapOffset + at, value);
    return KMD_ACCESS_OK;
}

std::uint32_t MMRegAccess::ReadInstanceRegister32(std::uint64_t index, std::uint32_t& value, std::uint32_t instance)
{
    return ReadMappedRegister32(index + static_cast<std::uint64_t>(instance) * 0x80000, value);
}

std::uint32_t MMRegAccess::WriteInstanceRegister32(std::uint64_t index, std::uint32_t value, std::uint32_t instance)
{
    return WriteMappedRegister32(index + static_cast<std::uint64_t>(instance) * 0x80000, value);
}

CSMNRegAccess::CSMNRegAccess(CKMDDev* device, IMMRegAccess* window, std::uint32_t indexReg, std::uint32_t indexHiReg,
                             std::uint32_t dataReg, std::uint32_t lockInstance)
    : m_pDevice(device), m_pWindow(window), m_nIndexReg(indexReg), m_nIndexHiReg(indexHiReg), m_nDataReg(dataReg),
      m_nLockInstance(lockInstance), m_nDieId(device ? device->GetDieId() : 0)
{
}

std::uint32_t CSMNRegAccess::SetupAccess()
{
    if (kmd::LockResource(kLockSmn + static_cast<std::int32_t>(m_nLockInstance)))
        return 1;
    kmd::Debug() << "CSMNRegAccess()::SetupAccess() - Failed to get lock" << std::endl;
    return 0;
}

std::uint32_t CSMNRegAccess::CleanupAccess()
{
    if (kmd::UnlockResource(kLockSmn + static_cast<std::int32_t>(m_nLockInstance)))
        return 1;
    kmd::Debug() << "CSMNRegAccess()::CleanupAccess() - Failed to release lock" << std::endl;
    return 0;
}

// Set-up, the access, clean-up; the access's own status is the result.
template <class Op> std::uint32_t CSMNRegAccess::locked(bool accessSetUp, const char* name, bool write, Op op)
{
    if (!accessSetUp && !SetupAccess()) {
        if (write)
            kmd::Error() << "CSMNRegAccess()::" << name << "() - Failed to setup access" << std::endl;
        else
            kmd::Debug() << "CSMNRegAccess()::" << name << "() - Failed to setup access" << std::endl;
        return KMD_ACCESS_FAILED;
    }
    const std::uint32_t status = op();
    if (!accessSetUp && !CleanupAccess())
        kmd::Debug() << "CSMNRegAccess()::" << name << "() - Failed to clean up access" << std::endl;
    return status;
}

std::uint32_t CSMNRegAccess::ReadRegister32(std::uint64_t address, std::uint32_t& value, bool accessSetUp)
{
    return locked(accessSetUp, "ReadRegister32", false, [&]() -> std::uint32_t {
        if (m_pWindow->WriteMappedRegister32(m_nIndexReg, static_cast<std::uint32_t>(address)) != KMD_ACCESS_OK)
            return KMD_ACCESS_FAILED;
        if (HasIndexHigh())
            m_pWindow->WriteMappedRegister32(m_nIndexHiReg, m_nDieId ? static_cast<std::uint32_t>(m_nDieId | 4) : 0);
        return m_pWindow->ReadMappedRegister32(m_nDataReg, value);
    });
}

std::uint32_t CSMNRegAccess::WriteRegister32(std::uint64_t address, std::uint32_t value, bool accessSetUp)
{
    return locked(accessSetUp, "WriteRegister32", true, [&]() -> std::uint32_t {
        if (m_pWindow->WriteMappedRegister32(m_nIndexReg, static_cast<std::uint32_t>(address)) != KMD_ACCESS_OK)
            return KMD_ACCESS_FAILED;
        if (HasIndexHigh())
            m_pWindow->WriteMappedRegister32(m_nIndexHiReg, m_nDieId ? static_cast<std::uint32_t>(m_nDieId | 4) : 0);
        return m_pWindow->WriteMappedRegister32(m_nDataReg, value);
    });
}

std::uint32_t CSMNRegAccess::ReadRegister8(std::uint64_t address, std::uint8_t& value, bool accessSetUp)
{
    return locked(accessSetUp, "ReadRegister8", false, [&]() -> std::uint32_t {
        if (m_pWindow->WriteRegister32(m_nIndexReg, static_cast<std::uint32_t>(address), true) != KMD_ACCESS_OK)
            return KMD_ACCESS_FAILED;
        return m_pWindow->ReadRegister8(static_cast<std::uint64_t>(m_nDataReg) + (address & 3), value, true);
    });
}

std::uint32_t CSMNRegAccess::WriteRegister8(std::uint64_t address, std::uint8_t value, bool accessSetUp)
{
    return locked(accessSetUp, "WriteRegister8", true, [&]() -> std::uint32_t {
        if (m_pWindow->WriteRegister32(m_nIndexReg, static_cast<std::uint32_t>(address), true) != KMD_ACCESS_OK)
            return KMD_ACCESS_FAILED;
        return m_pWindow->WriteRegister8(static_cast<std::uint64_t>(m_nDataReg) + (address & 3), value, true);
    });
}

std::uint32_t CSMNRegAccess::ReadRegister16(std::uint64_t address, std::uint16_t& value, bool accessSetUp)
{
    return locked(accessSetUp, "ReadRegister16", false, [&]() -> std::uint32_t {
        if (m_pWindow->WriteRegister32(m_nIndexReg, static_cast<std::uint32_t>(address), true) != KMD_ACCESS_OK)
            return KMD_ACCESS_FAILED;
        return m_pWindow->ReadRegister16(static_cast<std::uint64_t>(m_nDataReg) + (address & 2), value, true);
    });
}

std::uint32_t CSMNRegAccess::WriteRegister16(std::uint64_t address, std::uint16_t value, bool accessSetUp)
{
    return locked(accessSetUp, "WriteRegister16", true, [&]() -> std::uint32_t {
        if (m_pWindow->WriteRegister32(m_nIndexReg, static_cast<std::uint32_t>(address), true) != KMD_ACCESS_OK)
            return KMD_ACCESS_FAILED;
        return m_pWindow->WriteRegister16(static_cast<std::uint64_t>(m_nDataReg) + (address & 2), value, true);
    });
}

std::uint32_t CSMNRegAccess::dieSequence(std::uint64_t address, std::uint64_t die,
                                         const std::function<std::uint32_t()>& data)
{
    kmd::ResourceLockGuard lock(kLockSmn + static_cast<std::int32_t>(m_nLockInstance));
    if (!lock.locked()) {
        kmd::Error() << "CSMNRegAccess()::RegisterDie - Failed to get lock" << std::endl;
        return KMD_ACCESS_FAILED;
    }
    if (m_pWindow->WriteMappedRegister32(m_nIndexReg, static_cast<std::uint32_t>(address)) != KMD_ACCESS_OK)
        return KMD_ACCESS_FAILED;
    if (HasIndexHigh())
        m_pWindow->WriteMappedRegister32(m_nIndexHiReg, die ? static_cast<std::uint32_t>(die | 4) : 0);
    const std::uint32_t status = data();
    if (HasIndexHigh())
        m_pWindow->WriteMappedRegister32(m_nIndexHiReg, 0);
    return status;
}

std::uint32_t CSMNRegAccess::ReadRegister32Die(std::uint64_t address, std::uint32_t& value, std::uint64_t die)
{
    return dieSequence(address, die, [&] { return m_pWindow->ReadMappedRegister32(m_nDataReg, value); });
}

std::uint32_t CSMNRegAccess::WriteRegister32Die(std::uint64_t address, std::uint32_t value, std::uint64_t die)
{
    return dieSequence(address, die, [&] { return m_pWindow->WriteMappedRegister32(m_nDataReg, value); });
}

std::uint32_t CPCIRegAccess::ReadRegister32(std::uint16_t offset, std::uint32_t& value)
{
    if (!m_pFunction)
        return KMD_ACCESS_FAILED;
    value = m_pFunction->ReadPCIReg32(offset);
    return KMD_ACCESS_OK;
}

std::uint32_t CPCIRegAccess::WriteRegister32(std::uint16_t offset, std::uint32_t value)
{
    return m_pFunction && m_pFunction->WritePCIReg32(offset, value) ? KMD_ACCESS_OK : KMD_ACCESS_FAILED;
}

std::uint32_t CPCIRegAccess::ReadRegister16(std::uint16_t offset, std::uint16_t& value)
{
    if (!m_pFunction)
        return KMD_ACCESS_FAILED;
    value = m_pFunction->ReadPCIReg16(offset);
    return KMD_ACCESS_OK;
}

std::uint32_t CPCIRegAccess::WriteRegister16(std::uint16_t offset, std::uint16_t value)
{
    return m_pFunction && m_pFunction->WritePCIReg16(offset, value) ? KMD_ACCESS_OK : KMD_ACCESS_FAILED;
}

std::uint32_t CPCIRegAccess::ReadRegister8(std::uint16_t offset, std::uint8_t& value)
{
    if (!m_pFunction)
        return KMD_ACCESS_FAILED;
    value = m_pFunction->ReadPCIReg8(offset);
    return KMD_ACCESS_OK;
}

std::uint32_t CPCIRegAccess::WriteRegister8(std::uint16_t offset, std::uint8_t value)
{
    return m_pFunction && m_pFunction->WritePCIReg8(offset, value) ? KMD_ACCESS_OK : KMD_ACCESS_FAILED;
}
