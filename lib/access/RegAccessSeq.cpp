// Register-access sequences over index/data pairs, mapped apertures, device SMN and MSR files.
#include "access/RegAccessSeq.h"

#include <ostream>

#include "access/HWService.h"
#include "access/MemoryAccess.h"
#include "access/PciAccess.h"
#include "access/PortIO.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "platform/Platform.h"

namespace {
CHWService& service()
{
    return CHWService::GetInstance();
}

void logSetupFailed(const char* cls, const char* operation, bool isWrite)
{
    auto& log = CToolLog::Instance();
    (isWrite ? log.Error : log.Debug) << cls << "()::" << operation << "() - Failed to setup access" << std::endl;
}

void logCleanupFailed(const char* cls, const char* operation)
{
    CToolLog::Instance().Debug << cls << "()::" << operation << "() - Failed to clean up access" << std::endl;
}

bool takeLock(const char* cls, ResourceLockId id)
{
    if (service().m_pResourceManager->Lock(id))
        return true;
    CToolLog::Instance().Debug << cls << "()::SetupAccess() - Failed to get lock" << std::endl;
    return false;
}

bool releaseLock(const char* cls, ResourceLockId id)
{
    if (service().m_pResourceManager->Unlock(id))
        return true;
    CToolLog::Instance().Debug << cls << "()::CleanupAccess() - Failed to release lock" << std::endl;
    return false;
}

// The common frame: set up unless the caller did, transfer, clean up unless the caller will.
template <class Seq, class Transfer>
std::int32_t commonFrame(Seq& seq, const char* cls, const char* operation, bool isWrite, bool accessSetUp,
                         Transfer transfer)
{
    if (!accessSetUp && !seq.SetupAccess()) {
        logSetupFailed(cls, operation, isWrite);
        return REG_ACCESS_FAILED;
    }
    const std::int32_t status = transfer();
    if (!accessSetUp && !seq.CleanupAccess())
        logCleanupFailed(cls, operation);
    return status;
}
} // namespace

// ---- PCI function by address.
namespace hvx::access {
ServicePciFunction::ServicePciFunction(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                       std::uint8_t function)
    : m_nSegment(segment), m_nBus(bus), m_nDevice(device), m_nFunction(function)
{
}

std::uint32_t ServicePciFunction::ReadPCIReg32(std::uint16_t offset)
{
    std::uint32_t v = 0xFFFFFFFFu;
    if (!service().m_pPCI->readDWordEx(m_nSegment, m_nBus, m_nDevice, m_nFunction, offset, &v))
        v = 0xFFFFFFFFu;
    return v;
}
void ServicePciFunction::WritePCIReg32(std::uint16_t offset, std::uint32_t value)
{
    service().m_pPCI->writeDWordEx(m_nSegment, m_nBus, m_nDevice, m_nFunction, offset, value);
}
std::uint16_t ServicePciFunction::ReadPCIReg16(std::uint16_t offset)
{
    std::uint16_t v = 0xFFFF;
    if (!service().m_pPCI->readWordEx(m_nSegment, m_nBus, m_nDevice, m_nFunction, offset, &v))
        v = 0xFFFF;
    return v;
}
void ServicePciFunction::WritePCIReg16(std::uint16_t offset, std::uint16_t value)
{
    service().m_pPCI->writeWordEx(m_nSegment, m_nBus, m_nDevice, m_nFunction, offset, value);
}
std::uint8_t ServicePciFunction::ReadPCIReg8(std::uint16_t offset)
{
    std::uint8_t v = 0xFF;
    if (!service().m_pPCI->readByteEx(m_nSegment, m_nBus, m_nDevice, m_nFunction, offset, &v))
        v = 0xFF;
    return v;
}
void ServicePciFunction::WritePCIReg8(std::uint16_t offset, std::uint8_t value)
{
    service().m_pPCI->writeByteEx(m_nSegment, m_nBus, m_nDevice, m_nFunction, offset, value);
}
} // namespace hvx::access

// ---- Base: widths a sequence does not support.
std::int32_t CRegAccessSeq::ReadRegister32Alt(std::uint32_t, std::uint32_t*, bool)
{
    return REG_ACCESS_UNSUPPORTED;
}
std::int32_t CRegAccessSeq::ReadRegister16(std::uint32_t, std::uint16_t*, bool)
{
    return REG_ACCESS_UNSUPPORTED;
}
std::int32_t CRegAccessSeq::WriteRegister16(std::uint32_t, std::uint16_t, bool)
{
    return REG_ACCESS_UNSUPPORTED;
}
std::int32_t CRegAccessSeq::ReadRegister8(std::uint32_t, std::uint8_t*, bool)
{
    return REG_ACCESS_UNSUPPORTED;
}
std::int32_t CRegAccessSeq::WriteRegister8(std::uint32_t, std::uint8_t, bool)
{
    return REG_ACCESS_UNSUPPORTED;
}
std::int32_t CRegAccessSeq::ReadRegister64(std::uint32_t, std::uint64_t*, bool)
{
    return REG_ACCESS_UNSUPPORTED;
}
std::int32_t CRegAccessSeq::WriteRegister64(std::uint32_t, std::uint64_t, bool)
{
    return REG_ACCESS_UNSUPPORTED;
}

// ---- Data fabric of a GPU.
CDFIndMmioRegAccess::CDFIndMmioRegAccess(CRegAccessSeq* inner, std::uint32_t indexReg, std::uint32_t dataHighReg,
                                         std::uint32_t dataLowReg, std::uint32_t lockInstance,
                                         std::uint32_t targetInstance)
    : m_nIndexReg(indexReg), m_nDataHighReg(dataHighReg), m_nDataLowReg(dataLowReg), m_nLockInstance(lockInstance),
      m_nTargetInstance(targetInstance), m_pInner(inner)
{
}

std::uint32_t CDFIndMmioRegAccess::MakeFicaaAddress(std::uint32_t function, std::uint32_t reg)
{
    return ((function & 7) << 11) | ((reg * 2) & 0x7FE);
}

std::uint32_t CDFIndMmioRegAccess::indexValue(std::uint32_t address, bool wide) const
{
    std::uint32_t v = address | (wide ? 0x4000u : 0u);
    if (m_nTargetInstance != 0xFF)
        v |= ((m_nTargetInstance & 0xFF) << 16) | 1;
    return v;
}

bool CDFIndMmioRegAccess::SetupAccess()
{
    return takeLock("CDFIndMmioRegAccess", RESOURCE_LOCK_DF_INDREG + m_nLockInstance);
}
bool CDFIndMmioRegAccess::CleanupAccess()
{
    return releaseLock("CDFIndMmioRegAccess", RESOURCE_LOCK_DF_INDREG + m_nLockInstance);
}

template <class Transfer>
std::int32_t CDFIndMmioRegAccess::framed(const char* operation, bool isWrite, bool accessSetUp, Transfer transfer)
{
    return commonFrame(*this, "CDFIndMmioRegAccess", operation, isWrite, accessSetUp, transfer);
}

// The inner sequence's failures are passed on: the index write first, then the data transfer.
std::int32_t CDFIndMmioRegAccess::ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp)
{
    return framed("ReadRegister32", false, accessSetUp, [&] {
        std::int32_t s = m_pInner->WriteRegister32(m_nIndexReg, indexValue(address, false), false);
        return s != REG_ACCESS_OK ? s : m_pInner->ReadRegister32(m_nDataLowReg, value, false);
    });
}

std::int32_t CDFIndMmioRegAccess::WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp)
{
    return framed("WriteRegister32", true, accessSetUp, [&] {
        std::int32_t s = m_pInner->WriteRegister32(m_nIndexReg, indexValue(address, false), false);
        return s != REG_ACCESS_OK ? s : m_pInner->WriteRegister32(m_nDataLowReg, value, false);
    });
}

std::int32_t CDFIndMmioRegAccess::ReadRegister64(std::uint32_t address, std::uint64_t* value, bool accessSetUp)
{
    return framed("ReadRegister64", false, accessSetUp, [&] {
        std::int32_t s = m_pInner->WriteRegister32(m_nIndexReg, indexValue(address, true), false);
        return s != REG_ACCESS_OK ? s : m_pInner->ReadRegister64(m_nDataLowReg, value, false);
    });
}

std::int32_t CDFIndMmioRegAccess::WriteRegister64(std::uint32_t address, std::uint64_t value, bool accessSetUp)
{
    return framed("WriteRegister64", true, accessSetUp, [&] {
        std::int32_t s = m_pInner->WriteRegister32(m_nIndexReg, indexValue(address, true), false);
        return s != REG_ACCESS_OK ? s : m_pInner->WriteRegister64(m_nDataLowReg, value, false);
    });
}

// ---- Data fabric of a CPU die.
CDFIndRegAccess::CDFIndRegAccess(hvx::access::PciConfigPort* function, std::uint32_t indexOffset,
                                 std::uint32_t dataHighOffset, std::uint32_t dataLowOffset, std::uint32_t lockInstance,
                                 std::uint32_t targetInstance)
    : m_pFunction(function), m_nIndexOffset(indexOffset), m_nDataHighOffset(dataHighOffset),
      m_nDataLowOffset(dataLowOffset), m_nLockInstance(lockInstance), m_nTargetInstance(targetInstance)
{
}

std::uint32_t CDFIndRegAccess::MakeIndirectAddress(std::uint32_t function, std::uint32_t offset)
{
    return ((function & 7) << 11) | (offset & 0x3FC);
}

std::uint32_t CDFIndRegAccess::MakeIndirectAddressV4(std::uint32_t function, std::uint32_t offset)
{
    return ((function & 7) << 11) | ((offset & 0xFFC) >> 1);
}

bool CDFIndRegAccess::SetupAccess()
{
    return takeLock("CDFIndRegAccess", RESOURCE_LOCK_DF_INDREG + m_nLockInstance);
}
bool CDFIndRegAccess::CleanupAccess()
{
    return releaseLock("CDFIndRegAccess", RESOURCE_LOCK_DF_INDREG + m_nLockInstance);
}

std::int32_t CDFIndRegAccess::read(const char* operation, std::uint32_t index, std::uint32_t* value, bool accessSetUp)
{
    return commonFrame(*this, "CDFIndRegAccess", operation, false, accessSetUp, [&] {
        m_pFunction->WritePCIReg32(static_cast<std::uint16_t>(m_nIndexOffset), index);
        *value = m_pFunction->ReadPCIReg32(static_cast<std::uint16_t>(m_nDataLowOffset));
        return REG_ACCESS_OK;
    });
}

std::int32_t CDFIndRegAccess::ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp)
{
    std::uint32_t index = address;
    if (m_nTargetInstance != 0xFF)
        index |= ((m_nTargetInstance & 0xFF) << 16) | 1;
    return read("ReadRegister32", index, value, accessSetUp);
}

std::int32_t CDFIndRegAccess::ReadRegister32Alt(std::uint32_t address, std::uint32_t* value, bool accessSetUp)
{
    std::uint32_t index = address;
    if (m_nTargetInstance != 0xFF)
        index |= ((m_nTargetInstance & 0xFF) << 16) | 1;
    return read("ReadRegister32Alt", index, value, accessSetUp);
}

std::int32_t CDFIndRegAccess::WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp)
{
    std::uint32_t index = address;
    if (m_nTargetInstance != 0xFF)
        index |= ((m_nTargetInstance & 0xFF) << 16) | 1;
    return commonFrame(*this, "CDFIndRegAccess", "WriteRegister32", true, accessSetUp, [&] {
        m_pFunction->WritePCIReg32(static_cast<std::uint16_t>(m_nIndexOffset), index);
        m_pFunction->WritePCIReg32(static_cast<std::uint16_t>(m_nDataLowOffset), value);
        return REG_ACCESS_OK;
    });
}

// ---- SMN of a CPU die.
CPCIESMNRegAccess::CPCIESMNRegAccess(hvx::access::PciConfigPort* function, std::uint32_t indexOffset,
                                     std::uint32_t extensionOffset, std::uint32_t dataOffset,
                                     std::uint32_t extensionValue, std::uint32_t lockInstance)
    : m_pFunction(function), m_nIndexOffset(indexOffset), m_nExtensionOffset(extensionOffset),
      m_nDataOffset(dataOffset), m_nExtensionValue(extensionValue), m_nLockInstance(lockInstance)
{
}

bool CPCIESMNRegAccess::SetupAccess()
{
    if (!takeLock("CPCIESMNRegAccess", RESOURCE_LOCK_SMN + m_nLockInstance))
        return false;
    if (m_nExtensionOffset != 0xFF)
        m_pFunction->WritePCIReg32(static_cast<std::uint16_t>(m_nExtensionOffset),
                                   m_nExtensionValue != 0 ? (m_nExtensionValue | 4) : 0);
    return true;
}

bool CPCIESMNRegAccess::CleanupAccess()
{
    return releaseLock("CPCIESMNRegAccess", RESOURCE_LOCK_SMN + m_nLockInstance);
}

template <class Transfer>
std::int32_t CPCIESMNRegAccess::framed(const char* operation, bool isWrite, bool accessSetUp, Transfer transfer)
{
    return commonFrame(*this, "CPCIESMNRegAccess", operation, isWrite, accessSetUp, transfer);
}

std::int32_t CPCIESMNRegAccess::ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp)
{
    return framed("ReadRegister32", false, accessSetUp, [&] {
        m_pFunction->WritePCIReg32(static_cast<std::uint16_t>(m_nIndexOffset), address);
        *value = m_pFunction->ReadPCIReg32(static_cast<std::uint16_t>(m_nDataOffset));
        return REG_ACCESS_OK;
    });
}

std::int32_t CPCIESMNRegAccess::WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp)
{
    return framed("WriteRegister32", true, accessSetUp, [&] {
        m_pFunction->WritePCIReg32(static_cast<std::uint16_t>(m_nIndexOffset), address);
        m_pFunction->WritePCIReg32(static_cast<std::uint16_t>(m_nDataOffset), value);
        return REG_ACCESS_OK;
    });
}

std::int32_t CPCIESMNRegAccess::ReadRegister16(std::uint32_t address, std::uint16_t* value, bool accessSetUp)
{
    return framed("ReadRegister16", false, accessSetUp, [&] {
        m_pFunction->WritePCIReg32(static_cast<std::uint16_t>(m_nIndexOffset), address);
        *value = m_pFunction->ReadPCIReg16(static_cast<std::uint16_t>(m_nDataOffset + (address & 2)));
        return REG_ACCESS_OK;
    });
}

std::int32_t CPCIESMNRegAccess::WriteRegister16(std::uint32_t address, std::uint16_t value, bool accessSetUp)
{
    return framed("WriteRegister16", true, accessSetUp, [&] {
        m_pFunction->WritePCIReg32(static_cast<std::uint16_t>(m_nIndexOffset), address);
        m_pFunction->WritePCIReg16(static_cast<std::uint16_t>(m_nDataOffset + (address & 2)), value);
        return REG_ACCESS_OK;
    });
}

std::int32_t CPCIESMNRegAccess::ReadRegister8(std::uint32_t address, std::uint8_t* value, bool accessSetUp)
{
    return framed("ReadRegister8", false, accessSetUp, [&] {
        m_pFunction->WritePCIReg32(static_cast<std::uint16_t>(m_nIndexOffset), address);
        *value = m_pFunction->ReadPCIReg8(static_cast<std::uint16_t>(m_nDataOffset + (address & 3)));
        return REG_ACCESS_OK;
    });
}

std::int32_t CPCIESMNRegAccess::WriteRegister8(std::uint32_t address, std::uint8_t value, bool accessSetUp)
{
    return framed("WriteRegister8", true, accessSetUp, [&] {
        m_pFunction->WritePCIReg32(static_cast<std::uint16_t>(m_nIndexOffset), address);
        m_pFunction->WritePCIReg8(static_cast<std::uint16_t>(m_nDataOffset + (address & 3)), value);
        return REG_ACCESS_OK;
    });
}

// ---- GPU aperture.
CGPUMmioRegAccess::CGPUMmioRegAccess(hvx::access::GpuDevicePort* device, std::uint64_t apertureBase,
                                     std::uint32_t apertureSize, std::uint32_t instance)
    : m_pDevice(device), m_nApertureBase(apertureBase), m_nApertureSize(apertureSize), m_nInstance(instance)
{
    service().m_pMMIO->Map(apertureBase, apertureSize, m_pMapping, m_nMappedLength, 0);
    if (m_pMapping)
        m_nMappingOffset = MMIO::OffsetOf(*m_pMapping, apertureBase);
}

CGPUMmioRegAccess::~CGPUMmioRegAccess()
{
    if (m_pMapping)
        service().m_pMMIO->Unmap(m_pMapping, m_nMappedLength);
}

std::int32_t CGPUMmioRegAccess::ReadRegister32(std::uint32_t address, std::uint32_t* value, bool)
{
    if (!m_pMapping || m_nApertureSize < 4 || address > m_nApertureSize - 4)
        return REG_ACCESS_FAILED;
    *value = m_pMapping->read32(m_nMappingOffset + (address / 4) * 4);
    return REG_ACCESS_OK;
}

std::int32_t CGPUMmioRegAccess::WriteRegister32(std::uint32_t address, std::uint32_t value, bool)
{
    if (!m_pMapping || m_nApertureSize < 4 || address > m_nApertureSize - 4)
        return REG_ACCESS_FAILED;
    m_pMapping->write32(m_nMappingOffset + (address / 4) * 4, value);
    return REG_ACCESS_OK;
}

std::int32_t CGPUMmioRegAccess::ReadRegister64(std::uint32_t address, std::uint64_t* value, bool)
{
    if (!m_pMapping || m_nApertureSize < 8 || address > m_nApertureSize - 8)
        return REG_ACCESS_FAILED;
    *value = m_pMapping->read64(m_nMappingOffset + (address / 4) * 4);
    return REG_ACCESS_OK;
}

std::int32_t CGPUMmioRegAccess::WriteRegister64(std::uint32_t address, std::uint64_t value, bool)
{
    if (!m_pMapping || m_nApertureSize < 8 || address > m_nApertureSize - 8)
        return REG_ACCESS_FAILED;
    m_pMapping->write64(m_nMappingOffset + (address / 4) * 4, value);
    return REG_ACCESS_OK;
}

// ---- GPU SMN.
std::int32_t CGPUSMNRegAccess::ReadRegister32(std::uint32_t address, std::uint32_t* value, bool)
{
    *value = m_pDevice->ReadSMNReg32(address);
    return REG_ACCESS_OK;
}

std::int32_t CGPUSMNRegAccess::WriteRegister32(std::uint32_t address, std::uint32_t value, bool)
{
    m_pDevice->WriteSMNReg32(address, value);
    return REG_ACCESS_OK;
}

// ---- MSR.
CMSRRegAccess::CMSRRegAccess(hvx::access::CpuDevicePort* device) : m_pDevice(device)
{
    const auto kind = device->GetDeviceKind();
    if (kind == hvx::access::kDeviceKindCore || kind == hvx::access::kDeviceKindThread) {
        m_pMSR = service().GetMSRAccess(static_cast<std::int32_t>(device->GetDeviceIndex()));
    } else {
        CToolLog::Instance().Error << "CMSRRegAccess()::CMSRRegAccess() - Couldn't create MSR access for non-core type "
                                   << std::hex << kind << std::dec << std::endl;
    }
}

std::int32_t CMSRRegAccess::ReadRegister64(std::uint32_t address, std::uint64_t* value, bool accessSetUp)
{
    if (!m_pMSR) {
        logSetupFailed("CMSRRegAccess", "ReadRegister64", false);
        return REG_ACCESS_FAILED;
    }
    return commonFrame(*this, "CMSRRegAccess", "ReadRegister64", false, accessSetUp, [&] {
        std::uint32_t high = 0, low = 0;
        if (!m_pMSR->Read(address, &high, &low, 0, 0, 0))
            return REG_ACCESS_FAILED;
        *value = (std::uint64_t(high) << 32) | low;
        return REG_ACCESS_OK;
    });
}

std::int32_t CMSRRegAccess::WriteRegister64(std::uint32_t address, std::uint64_t value, bool accessSetUp)
{
    if (!m_pMSR) {
        logSetupFailed("CMSRRegAccess", "WriteRegister64", true);
        return REG_ACCESS_FAILED;
    }
    return commonFrame(*this, "CMSRRegAccess", "WriteRegister64", true, accessSetUp, [&] {
        m_pMSR->Write(address, static_cast<std::uint32_t>(value >> 32), static_cast<std::uint32_t>(value), 0, 0, 0);
        return REG_ACCESS_OK;
    });
}
