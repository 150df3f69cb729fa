// The platform service: configuration accesses of the PCI device tree through the hardware service.
#include "pci/PlatformService.h"

#include "access/HWService.h"
#include "access/PciAccess.h"
#include "access/ToolLog.h"
#include "pci/ConfigSnapshot.h"
#include "platform/Platform.h"

#include <exception>
#include <stdexcept>

namespace {

const char* const kOperationNames[] = {"PCIConfigRead8",   "PCIConfigWrite8", "PCIConfigRead16",
                                       "PCIConfigWrite16", "PCIConfigRead32", "PCIConfigWrite32"};

PCI& AccessObject()
{
    PCI* pci = CHWService::GetInstance().m_pPCI;
    if (!pci)
        throw std::runtime_error("no PCI access object");
    return *pci;
}

// Runs one access; an exception of the access path (or of the service's construction) counts as a
// failure. A read that fails leaves all ones in its out-parameter, as an absent function reads.
template <class Access, class OnFailure>
bool Guarded(CPlatformServiceHWService& service, CPlatformServiceHWService::Operation operation, Access access,
             OnFailure onFailure)
{
    try {
        if (access(AccessObject()))
            return true;
        onFailure();
        return false;
    } catch (const std::exception& error) {
        onFailure();
        service.ReportFailure(operation, error.what());
    } catch (...) {
        onFailure();
        service.ReportFailure(operation, "unknown exception");
    }
    return false;
}

// A read served by the calling thread's enumeration pass, when one runs and has the function's
// snapshot: true with `answer` set to the read's result.
template <class Value>
bool FromSnapshot(PCI& pci, std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                  std::uint16_t offset, Value* value, bool& answer)
{
    vestrel::CConfigSnapshotPass* pass = vestrel::CConfigSnapshotPass::Current();
    if (pass == nullptr)
        return false;
    std::uint32_t read = 0;
    if (!pass->Read(pci, segment, bus, device, function, offset, sizeof(Value), read, answer))
        return false;
    if (answer)
        *value = static_cast<Value>(read);
    return true;
}

// A write reaches the hardware; the pass then forgets the function's snapshot.
void WriteDone(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function)
{
    if (vestrel::CConfigSnapshotPass* pass = vestrel::CConfigSnapshotPass::Current())
        pass->Forget(segment, bus, device, function);
}

} // namespace

CPlatformServiceHWService& CPlatformServiceHWService::Instance()
{
    static CPlatformServiceHWService service;
    return service;
}

void CPlatformServiceHWService::ResetForTests()
{
    for (auto& count : m_failures)
        count = 0;
}

void CPlatformServiceHWService::ReportFailure(Operation operation, const char* text)
{
    if (m_failures[operation].fetch_add(1) == 0)
        CToolLog::Instance().Error << "CPlatformServiceHWService::" << kOperationNames[operation]
                                   << "() - failure : " << text << std::endl;
}

bool CPlatformServiceHWService::PCIConfigRead32(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                                std::uint8_t function, std::uint16_t offset, std::uint32_t& value)
{
    return Guarded(
        *this, Read32,
        [&](PCI& pci) {
            bool answer = false;
            if (FromSnapshot(pci, segment, bus, device, function, offset, &value, answer))
                return answer;
            return pci.readDWordEx(segment, bus, device, function, offset, &value);
        },
        [&] { value = 0xFFFFFFFFu; });
}

bool CPlatformServiceHWService::PCIConfigRead16(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                                std::uint8_t function, std::uint16_t offset, std::uint16_t& value)
{
    return Guarded(
        *this, Read16,
        [&](PCI& pci) {
            bool answer = false;
            if (FromSnapshot(pci, segment, bus, device, function, offset, &value, answer))
                return answer;
            return pci.readWordEx(segment, bus, device, function, offset, &value);
        },
        [&] { value = 0xFFFF; });
}

bool CPlatformServiceHWService::PCIConfigRead8(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                               std::uint8_t function, std::uint16_t offset, std::uint8_t& value)
{
    return Guarded(
        *this, Read8,
        [&](PCI& pci) {
            bool answer = false;
            if (FromSnapshot(pci, segment, bus, device, function, offset, &value, answer))
                return answer;
            return pci.readByteEx(segment, bus, device, function, offset, &value);
        },
        [&] { value = 0xFF; });
}

bool CPlatformServiceHWService::PCIConfigWrite32(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                                 std::uint8_t function, std::uint16_t offset, std::uint32_t value)
{
    return Guarded(
        *this, Write32,
        [&](PCI& pci) {
            const bool done = pci.writeDWordEx(segment, bus, device, function, offset, value);
            WriteDone(segment, bus, device, function);
            return done;
        },
        [] {});
}

bool CPlatformServiceHWService::PCIConfigWrite16(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                                 std::uint8_t function, std::uint16_t offset, std::uint16_t value)
{
    return Guarded(
        *this, Write16,
        [&](PCI& pci) {
            const bool done = pci.writeWordEx(segment, bus, device, function, offset, value);
            WriteDone(segment, bus, device, function);
            return done;
        },
        [] {});
}

bool CPlatformServiceHWService::PCIConfigWrite8(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                                std::uint8_t function, std::uint16_t offset, std::uint8_t value)
{
    return Guarded(
        *this, Write8,
        [&](PCI& pci) {
            const bool done = pci.writeByteEx(segment, bus, device, function, offset, value);
            WriteDone(segment, bus, device, function);
            return done;
        },
        [] {});
}

void CPlatformServiceHWService::Delay(std::int32_t milliseconds)
{
    if (milliseconds > 0)
        hvx::platform::Platform::current().clock().sleepMicroseconds(static_cast<std::uint64_t>(milliseconds) * 1000);
}
