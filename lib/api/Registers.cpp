// Register access of both flat interfaces: MMIO, PCIe indirect, SMN, SMU-indirect and PCI configuration.
#include <exception>
#include <ostream>

#include <cstring>
#include <memory>
#include <string>

#include "access/RegAccessSeq.h"
#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/MQ2.h"
#include "api/Vestrel.h"
#include "controls/RegControl.h"
#include "device/Device.h"
#include "device/Tool.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PCIEECaps.h"
#include "pci/PlatformService.h"

namespace {
CGraphicsDevice* graphicsOf(CDevice* device)
{
    return device && device->GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS ? dynamic_cast<CGraphicsDevice*>(device)
                                                                               : nullptr;
}

CCPUDevice* cpuNodeOf(CDevice* device)
{
    return device && CDevice::IsCPUNodeType(device->GetDeviceType()) ? dynamic_cast<CCPUDevice*>(device) : nullptr;
}

// The register control of a CPU-tree node whose SMN space is reachable: 3 (no message) without a
// control; 3 with the name's "SMN register space not availabe." line when the space is not there.
CRegControl* cpuSmnControl(CCPUDevice* cpu, const char* name, std::int32_t& status)
{
    CRegControl* control = cpu->GetRegControl();
    status = 3;
    if (!control)
        return nullptr;
    if (!control->IsSMNAvailable()) {
        CToolLog::Instance().Error << name << " - SMN register space not availabe." << std::endl;
        return nullptr;
    }
    status = 0;
    return control;
}
} // namespace

namespace hvx::api {

std::int32_t mmRegRead32(std::uint32_t handle, std::uint32_t index, std::uint32_t* value)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics)
        return 3;
    const std::uint32_t read = graphics->MMRegRead32(index);
    if (value)
        *value = read;
    return 0;
}

std::int32_t mmRegWrite32(std::uint32_t handle, std::uint32_t index, std::uint32_t value)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics)
        return 3;
    graphics->MMRegWrite32(index, value);
    return 0;
}

std::int32_t pcieRead(std::uint32_t handle, std::uint32_t index, std::uint32_t* value, bool port)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics)
        return 3;
    const std::uint32_t read = port ? graphics->ReadPCIEPortReg32(index) : graphics->ReadPCIEReg32(index);
    if (value)
        *value = read;
    return 0;
}

std::int32_t pcieWrite(std::uint32_t handle, std::uint32_t index, std::uint32_t value, bool port)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics)
        return 3;
    if (port)
        graphics->WritePCIEPortReg32(index, value);
    else
        graphics->WritePCIEReg32(index, value);
    return 0;
}

std::int32_t smnRead32(std::uint32_t handle, std::uint32_t address, std::uint32_t* value)
{
    auto& log = CToolLog::Instance();
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) {
        log.Error << "MQ2_REG_SMNRead32() - valid pDevice not found, device handle = " << handle << std::endl;
        return 1;
    }
    try {
        if (CGraphicsDevice* graphics = graphicsOf(device)) {
            const std::uint32_t read = graphics->ReadSMNReg32(address);
            if (value)
                *value = read;
            return 0;
        }
        if (CCPUDevice* cpu = cpuNodeOf(device)) {
            std::int32_t status = 0;
            CRegControl* control = cpuSmnControl(cpu, "MQ2_REG_SMNRead32()", status);
            if (!control)
                return status;
            const std::uint32_t read = control->SMNRegRead32(address, true);
            if (value)
                *value = read;
            return 0;
        }
        log.Error << "MQ2_REG_SMNRead32() - invalid device type." << std::endl;
        return 3;
    } catch (const std::exception& e) {
        log.Debug << "MQ2_REG_SMNRead32() - Operation not supported on this device: " << e.what() << std::endl;
        return 3;
    }
}

std::int32_t smnWrite32(std::uint32_t handle, std::uint32_t address, std::uint32_t value)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    try {
        if (CCPUDevice* cpu = cpuNodeOf(device)) {
            CRegControl* control = cpu->GetRegControl();
            if (!control || !control->IsSMNAvailable())
                return 3;
            control->SMNRegWrite32(address, value, true);
            return 0;
        }
        CGraphicsDevice* graphics = graphicsOf(device);
        if (!graphics)
            return 3;
        graphics->WriteSMNReg32(address, value);
        return 0;
    } catch (const std::exception& e) {
        CToolLog::Instance().Debug << "MQ2_REG_SMNWrite32() - Operation not supported on this device : " << e.what()
                                   << std::endl;
        return 3;
    }
}

std::int32_t smuIndRead32(std::uint32_t handle, std::uint32_t index, std::uint32_t* value)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics)
        return 3;
    try {
        const std::uint32_t read = graphics->ReadSMUIndReg32(index);
        if (value)
            *value = read;
        return 0;
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << "VESTREL_SMUINDRead32 : " << e.what() << std::endl;
        return 1;
    }
}

std::int32_t smuIndWrite32(std::uint32_t handle, std::uint32_t index, std::uint32_t value)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics)
        return 3;
    try {
        graphics->WriteSMUIndReg32(index, value);
        return 0;
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << "VESTREL_SMUINDWrite32 : " << e.what() << std::endl;
        return 1;
    }
}

} // namespace hvx::api

using namespace hvx::api;

namespace {
// Sized SMN access of a CPU-tree node: through its SMN sequence when the control gives one, else the
// control's own 32-bit path.
std::int32_t smnSizedCpu(CCPUDevice* cpu, const char* name, std::uint32_t address, std::uint32_t size,
                         std::uint32_t* readValue, std::uint32_t writeValue, bool write)
{
    auto& log = CToolLog::Instance();
    CRegControl* control = cpu->GetRegControl();
    if (!control)
        return 3;
    CRegAccessSeq* sequence = nullptr;
    if (control->GetRegAccessSeq(1, sequence) && sequence) {
        std::int32_t result = REG_ACCESS_FAILED;
        std::uint32_t read = 0;
        if (size == 1) {
            std::uint8_t v = 0;
            result = write ? sequence->WriteRegister8(address, static_cast<std::uint8_t>(writeValue), false)
                           : sequence->ReadRegister8(address, &v, false);
            read = v;
        } else if (size == 2) {
            std::uint16_t v = 0;
            result = write ? sequence->WriteRegister16(address, static_cast<std::uint16_t>(writeValue), false)
                           : sequence->ReadRegister16(address, &v, false);
            read = v;
        } else if (size == 3) {
            result = write ? sequence->WriteRegister32(address, writeValue, false)
                           : sequence->ReadRegister32(address, &read, false);
        }
        if (result == REG_ACCESS_FAILED) {
            log.Error << name << (write ? " - Error in writing register." : " - Error in reading register.")
                      << std::endl;
            if (!write && readValue)
                *readValue = 0;
            return 1;
        }
        if (result == REG_ACCESS_UNSUPPORTED) {
            log.Debug << name << " - Not implemented." << std::endl;
            if (!write && readValue)
                *readValue = 0;
            return 3;
        }
        if (!write && readValue)
            *readValue = read;
        return 0;
    }
    if (!control->IsSMNAvailable()) {
        log.Error << name << " - SMN register space not availabe." << std::endl;
        return 3;
    }
    if (size != 3) {
        log.Debug << name << " - Not implemented." << std::endl;
        if (!write && readValue)
            *readValue = 0;
        return 3;
    }
    if (write)
        control->SMNRegWrite32(address, writeValue, true);
    else {
        const std::uint32_t read = control->SMNRegRead32(address, true);
        if (readValue)
            *readValue = read;
    }
    return 0;
}

// The second-generation SMN access with an access size: sizes 1 and 2 are refused on a graphics device.
std::int32_t smnSized(std::uint32_t handle, std::uint32_t address, std::uint32_t size, std::uint32_t* readValue,
                      std::uint32_t writeValue, bool write)
{
    auto& log = CToolLog::Instance();
    const char* name = write ? "MQ2_REG_SMNWrite()" : "MQ2_REG_SMNRead()";
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) {
        log.Error << name << " - valid pDevice not found, device handle = " << handle << std::endl;
        return 1;
    }
    try {
        if (CGraphicsDevice* graphics = graphicsOf(device)) {
            if (size == 1 || size == 2) {
                log.Debug << name << " - Operation not supported on this device for access size: " << size << std::endl;
                return 3;
            }
            if (write)
                graphics->WriteSMNReg32(address, writeValue);
            else if (readValue)
                *readValue = graphics->ReadSMNReg32(address);
            else
                graphics->ReadSMNReg32(address);
            return 0;
        }
        if (CCPUDevice* cpu = cpuNodeOf(device))
            return smnSizedCpu(cpu, name, address, size, readValue, writeValue, write);
        log.Error << name << " - invalid device type." << std::endl;
        return 3;
    } catch (const std::exception& e) {
        log.Debug << name << " - Operation not supported on this device: " << e.what() << std::endl;
        return 3;
    }
}
} // namespace

extern "C" {

int32_t MQ2_REG_MMRegRead32(uint32_t handle, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return mmRegRead32(handle, index, value);
}

int32_t MQ2_REG_MMRegWrite32(uint32_t handle, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return mmRegWrite32(handle, index, value);
}

int32_t MQ2_REG_PCIConfigRegRead32(uint32_t handle, uint8_t offset, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics)
        return 3;
    const std::uint32_t read = graphics->ReadPCIReg32(offset);
    if (value)
        *value = read;
    return 0;
}

int32_t MQ2_REG_PCIConfigRegWrite32(uint32_t handle, uint8_t offset, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics)
        return 3;
    graphics->WritePCIReg32(offset, value);
    return 0;
}

int32_t MQ2_REG_PCIERegRead32(uint32_t handle, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return pcieRead(handle, index, value, false);
}

int32_t MQ2_REG_PCIERegWrite32(uint32_t handle, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return pcieWrite(handle, index, value, false);
}

int32_t MQ2_REG_PCIEPortRegRead32(uint32_t handle, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return pcieRead(handle, index, value, true);
}

int32_t MQ2_REG_PCIEPortRegWrite32(uint32_t handle, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return pcieWrite(handle, index, value, true);
}

int32_t MQ2_REG_SMNRead(uint32_t handle, uint32_t address, uint32_t size, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return smnSized(handle, address, size, value, 0, false);
}

int32_t MQ2_REG_SMNWrite(uint32_t handle, uint32_t address, uint32_t size, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return smnSized(handle, address, size, nullptr, value, true);
}

int32_t MQ2_REG_SMNRead32(uint32_t handle, uint32_t address, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return smnRead32(handle, address, value);
}

int32_t MQ2_REG_SMNWrite32(uint32_t handle, uint32_t address, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return smnWrite32(handle, address, value);
}

int32_t MQ2_SMUINDRead32(uint32_t handle, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return smuIndRead32(handle, index, value);
}

int32_t MQ2_SMUINDWrite32(uint32_t handle, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return smuIndWrite32(handle, index, value);
}

int32_t MQ2_REG_PCIConfigRead32(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint32_t* value)
{
    std::uint32_t read = 0;
    const bool ok = CPlatformServiceHWService::Instance().PCIConfigRead32(0, bus, device, function, offset, read);
    if (value)
        *value = read;
    return ok ? 0 : 1;
}

int32_t MQ2_REG_PCIConfigWrite32(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint32_t value)
{
    return CPlatformServiceHWService::Instance().PCIConfigWrite32(0, bus, device, function, offset, value) ? 0 : 1;
}

int32_t MQ2_REG_PCIConfigRead16(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint16_t* value)
{
    std::uint16_t read = 0;
    const bool ok = CPlatformServiceHWService::Instance().PCIConfigRead16(0, bus, device, function, offset, read);
    if (value)
        *value = read;
    return ok ? 0 : 1;
}

int32_t MQ2_REG_PCIConfigWrite16(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint16_t value)
{
    return CPlatformServiceHWService::Instance().PCIConfigWrite16(0, bus, device, function, offset, value) ? 0 : 1;
}

int32_t MQ2_REG_PCIConfigRead8(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint8_t* value)
{
    std::uint8_t read = 0;
    const bool ok = CPlatformServiceHWService::Instance().PCIConfigRead8(0, bus, device, function, offset, read);
    if (value)
        *value = read;
    return ok ? 0 : 1;
}

int32_t MQ2_REG_PCIConfigWrite8(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint8_t value)
{
    return CPlatformServiceHWService::Instance().PCIConfigWrite8(0, bus, device, function, offset, value) ? 0 : 1;
}

// First generation: a bad handle gives 3 for the MMIO, PCIe and SMU-indirect paths, 1 for SMN.
int32_t VESTREL_MMRegRead32(DeviceData* device, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_MMRegRead32");
    return resolved ? mmRegRead32(resolved->GetHandle(), index, value) : 3;
}

int32_t VESTREL_MMRegWrite32(DeviceData* device, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_MMRegWrite32");
    return resolved ? mmRegWrite32(resolved->GetHandle(), index, value) : 3;
}

int32_t VESTREL_PCIERegRead32(DeviceData* device, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_PCIERegRead32");
    return resolved ? pcieRead(resolved->GetHandle(), index, value, false) : 3;
}

int32_t VESTREL_PCIERegWrite32(DeviceData* device, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_PCIERegWrite32");
    return resolved ? pcieWrite(resolved->GetHandle(), index, value, false) : 3;
}

int32_t VESTREL_PCIEPortRegRead32(DeviceData* device, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_PCIEPortRegRead32");
    return resolved ? pcieRead(resolved->GetHandle(), index, value, true) : 3;
}

int32_t VESTREL_PCIEPortRegWrite32(DeviceData* device, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_PCIEPortRegWrite32");
    return resolved ? pcieWrite(resolved->GetHandle(), index, value, true) : 3;
}

int32_t VESTREL_SMNRegRead32(DeviceData* device, uint32_t address, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_SMNRegRead32");
    return resolved ? smnRead32(resolved->GetHandle(), address, value) : 1;
}

int32_t VESTREL_SMNRegWrite32(DeviceData* device, uint32_t address, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_SMNRegWrite32");
    return resolved ? smnWrite32(resolved->GetHandle(), address, value) : 1;
}

int32_t VESTREL_SMUINDRead32(DeviceData* device, uint32_t address, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_SMUINDRead32");
    return resolved ? smuIndRead32(resolved->GetHandle(), address, value) : 3;
}

} // extern "C"

namespace {
// Configuration-space blocks by name: kind 0 header, 1 capability, 2 extended capability.
struct BlockName {
    const char* name;
    int kind;
    std::uint16_t id;
};
constexpr BlockName kBlockNames[] = {
    {"PMI_CAP", 1, 1},
    {"PCIE_CAP", 1, 16},
    {"MSI_CAP", 1, 5},
    {"PCI_VENDOR_SPECIFIC_CAP", 1, 9},
    {"PCIE_ADV_ERR_RPT_ENH_CAP", 2, 1},
    {"PCIE_VC_ENH_CAP", 2, 2},
    {"PCIE_DEV_SERIAL_NUM_ENH_CAP", 2, 3},
    {"PCIE_PWR_BUDGET_ENH_CAP", 2, 4},
    {"PCIE_VENDOR_SPECIFIC_ENH_CAP", 2, 11},
    {"PCIE_BAR_ENH_CAP", 2, 21},
    {"PCIE_SECONDARY_ENH_CAP", 2, 25},
    {"PCIE_ACS_ENH_CAP", 2, 13},
    {"PCIE_ATS_ENH_CAP", 2, 15},
    {"PCIE_PAGE_REQ_ENH_CAP", 2, 19},
    {"PCIE_PASID_ENH_CAP", 2, 27},
    {"PCIE_DPA_ENH_CAP", 2, 22},
    {"PCIE_ARI_ENH_CAP", 2, 14},
    {"PCIE_SRIOV_ENH_CAP", 2, 16},
    {"PCIE_MC_ENH_CAP", 2, 18},
    {"PCIE_LTR_ENH_CAP", 2, 24},
    {"PCIE_TPH_REQR_ENH_CAP", 2, 23},
    {"PCIE_DLF_ENH_CAP", 2, 37},
    {"PCIE_PHY_16GT_ENH_CAP", 2, 38},
    {"PCIE_MARGINING_ENH_CAP", 2, 39},
    {"PCIE_VF_RESIZE_BAR_ENH_CAP", 2, 36},
};

// The block a name stands for; false for a name outside the table (or null).
bool lookUpBlock(const char* name, int& kind, std::uint16_t& id)
{
    if (name == nullptr)
        return false;
    if (std::strncmp(name, "PCIE_HEADER", 11) == 0) {
        kind = 0;
        id = 0;
        return true;
    }
    for (const BlockName& block : kBlockNames) {
        if (std::strcmp(name, block.name) == 0) {
            kind = block.kind;
            id = block.id;
            return true;
        }
    }
    return false;
}

// Reads (write false) or writes the dword at offset inside the named block of a function.
std::int32_t capAccess(std::uint8_t bus, std::uint8_t device, std::uint8_t function, const char* blockName,
                       std::uint16_t offset, std::uint32_t* readValue, std::uint32_t writeValue, std::uint32_t mask,
                       bool write)
{
    vestrel::CPCIDevice* pci = vestrel::CPCIDeviceManager::Instance().GetDevice(0, bus, device, function);
    if (!pci)
        return 1;
    int kind = 0;
    std::uint16_t id = 0;
    if (!lookUpBlock(blockName, kind, id))
        return 1;
    if (kind == 0) {
        if (write) {
            std::uint32_t data = writeValue;
            if (mask != 0)
                data = writeValue | (pci->ReadPCIReg32(offset) & ~mask);
            pci->WritePCIReg32(offset, data);
        } else {
            const std::uint32_t read = pci->ReadPCIReg32(offset);
            if (readValue)
                *readValue = read;
        }
        return 0;
    }
    std::unique_ptr<vestrel::CPCICaps> caps;
    if (kind == 1)
        caps = std::make_unique<vestrel::CPCICaps>(pci, id);
    else
        caps = std::make_unique<vestrel::CPCIEECaps>(pci, id, 0);
    if (!caps->m_bFound)
        return 1;
    if (write) {
        std::uint32_t data = writeValue;
        if (mask != 0)
            data = writeValue | (caps->ReadCapReg32(offset) & ~mask);
        caps->WriteCapReg32(offset, data);
    } else {
        const std::uint32_t read = caps->ReadCapReg32(offset);
        if (readValue)
            *readValue = read;
    }
    return 0;
}

// The register control's sequence of a graphics device for a space type; null (status 3) when the
// device is no graphics device, has no register control or no such sequence.
CRegAccessSeq* graphicsSequence(CDevice* device, std::uint32_t type, std::uint8_t instance)
{
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics)
        return nullptr;
    CRegControl* control = graphics->GetRegControl();
    if (!control)
        return nullptr;
    CRegAccessSeq* sequence = nullptr;
    if (!control->GetRegAccessSeq(type, sequence, instance))
        return nullptr;
    return sequence;
}

CDevice* deviceOrLog(std::uint32_t handle, const char* name)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        CToolLog::Instance().Error << name << " - valid pDevice not found, device handle = " << handle << std::endl;
    return device;
}

// The MSR sequence of a core or thread; null (status 3, logged) otherwise.
CRegAccessSeq* msrSequence(std::uint32_t handle, const char* name, std::int32_t& status)
{
    auto& log = CToolLog::Instance();
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) {
        log.Error << name << " - Valid pDevice not found, device handle = " << handle << std::endl;
        status = 1;
        return nullptr;
    }
    const std::int32_t kind = device->GetDeviceType();
    CCPUDevice* cpu = (kind == CDevice::CDEVICE_TYPE_CORE || kind == CDevice::CDEVICE_TYPE_THREAD)
                          ? dynamic_cast<CCPUDevice*>(device)
                          : nullptr;
    CRegControl* control = cpu ? cpu->GetRegControl() : nullptr;
    CRegAccessSeq* sequence = nullptr;
    if (!control || !control->GetRegAccessSeq(3, sequence) || !sequence) {
        log.Error << name << " -Operation not supported on this device " << handle << std::endl;
        status = 3;
        return nullptr;
    }
    status = 0;
    return sequence;
}

std::uint32_t dfAddress(std::uint8_t function, std::uint16_t offset)
{
    return CDFIndMmioRegAccess::MakeFicaaAddress(function, offset);
}

// Unit 1, 2, 3 -> 1, 2, 4 bytes; 0 for any other unit.
std::uint32_t unitBytes(std::uint32_t unit)
{
    switch (unit) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 4;
    default:
        return 0;
    }
}

// The frame of the graphics register entry points: the device by handle (status 1, logged), the
// register control's sequence of a space type (status 3), then one access whose failure logs the entry
// point's error line and gives status 1. A read hands back what it read (all ones if nothing) either way.
template <typename T>
std::int32_t graphicsRead(std::uint32_t handle, const char* name, std::uint32_t type, std::uint8_t instance,
                          std::uint32_t address, T* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = deviceOrLog(handle, name);
    if (!device)
        return 1;
    CRegAccessSeq* sequence = graphicsSequence(device, type, instance);
    if (!sequence)
        return 3;
    T read = static_cast<T>(~T{0});
    std::int32_t result = 0;
    if constexpr (sizeof(T) == 8)
        result = sequence->ReadRegister64(address, &read, false);
    else
        result = sequence->ReadRegister32(address, &read, false);
    if (value)
        *value = read;
    if (result == REG_ACCESS_FAILED) {
        CToolLog::Instance().Error << name << " - Error in reading register." << std::endl;
        return 1;
    }
    return 0;
}

template <typename T>
std::int32_t graphicsWrite(std::uint32_t handle, const char* name, std::uint32_t type, std::uint8_t instance,
                           std::uint32_t address, T value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = deviceOrLog(handle, name);
    if (!device)
        return 1;
    CRegAccessSeq* sequence = graphicsSequence(device, type, instance);
    if (!sequence)
        return 3;
    std::int32_t result = 0;
    if constexpr (sizeof(T) == 8)
        result = sequence->WriteRegister64(address, value, false);
    else
        result = sequence->WriteRegister32(address, value, false);
    if (result == REG_ACCESS_FAILED) {
        CToolLog::Instance().Error << name << " - Error in writing register." << std::endl;
        return 1;
    }
    return 0;
}
} // namespace

extern "C" {

int32_t MQ2_REG_PCICapRead32(uint8_t bus, uint8_t device, uint8_t function, const char* blockName, uint16_t offset,
                             uint32_t* value)
{
    return capAccess(bus, device, function, blockName, offset, value, 0, 0, false);
}

int32_t MQ2_REG_PCICapWrite32(uint8_t bus, uint8_t device, uint8_t function, const char* blockName, uint16_t offset,
                              uint32_t value, uint32_t mask)
{
    return capAccess(bus, device, function, blockName, offset, nullptr, value, mask, true);
}

int32_t MQ2_REG_MSRRead64(uint32_t handle, uint32_t msr, uint64_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    std::int32_t status = 0;
    CRegAccessSeq* sequence = msrSequence(handle, "MQ2_REG_MSRRead64()", status);
    if (!sequence)
        return status;
    std::uint64_t read = 0;
    const std::int32_t result = sequence->ReadRegister64(msr, &read, false);
    if (result == REG_ACCESS_FAILED) {
        CToolLog::Instance().Error << "MQ2_REG_MSRRead64() - Error in reading register." << std::endl;
        if (value)
            *value = 0;
        return 1;
    }
    if (result == REG_ACCESS_UNSUPPORTED) {
        CToolLog::Instance().Debug << "MQ2_REG_MSRRead64() - Not implemented." << std::endl;
        if (value)
            *value = 0;
        return 3;
    }
    if (value)
        *value = read;
    return 0;
}

int32_t MQ2_REG_MSRWrite64(uint32_t handle, uint32_t msr, uint64_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    std::int32_t status = 0;
    CRegAccessSeq* sequence = msrSequence(handle, "MQ2_REG_MSRWrite64()", status);
    if (!sequence)
        return status;
    const std::int32_t result = sequence->WriteRegister64(msr, value, false);
    if (result == REG_ACCESS_FAILED) {
        CToolLog::Instance().Error << "MQ2_REG_MSRWrite64() - Error in writing register." << std::endl;
        return 1;
    }
    if (result == REG_ACCESS_UNSUPPORTED) {
        CToolLog::Instance().Debug << "MQ2_REG_MSRWrite64() - Not implemented." << std::endl;
        return 3;
    }
    return 0;
}

int32_t MQ2_REG_MMIORead64(uint32_t handle, uint32_t offset, uint64_t* value)
{
    return graphicsRead(handle, "MQ2_REG_MMIORead64()", 0, 0, offset, value);
}

int32_t MQ2_REG_MMIOWrite64(uint32_t handle, uint32_t offset, uint64_t value)
{
    return graphicsWrite(handle, "MQ2_REG_MMIOWrite64()", 0, 0, offset, value);
}

int32_t MQ2_REG_DFRead32(uint32_t handle, uint8_t instance, uint8_t function, uint16_t offset, uint32_t* value)
{
    return graphicsRead(handle, "MQ2_REG_DFRead32()", 4, instance, dfAddress(function, offset), value);
}

int32_t MQ2_REG_DFWrite32(uint32_t handle, uint8_t instance, uint8_t function, uint16_t offset, uint32_t value)
{
    return graphicsWrite(handle, "MQ2_REG_DFWrite32()", 4, instance, dfAddress(function, offset), value);
}

int32_t MQ2_REG_DFRead64(uint32_t handle, uint8_t instance, uint8_t function, uint16_t offset, uint64_t* value)
{
    return graphicsRead(handle, "MQ2_REG_DFRead64()", 4, instance, dfAddress(function, offset), value);
}

int32_t MQ2_REG_DFWrite64(uint32_t handle, uint8_t instance, uint8_t function, uint16_t offset, uint64_t value)
{
    return graphicsWrite(handle, "MQ2_REG_DFWrite64()", 4, instance, dfAddress(function, offset), value);
}

int32_t MQ2_GPU_MemRead(uint32_t handle, uint64_t address, void* buffer, uint32_t length, uint32_t unit)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics)
        return 3;
    const std::uint32_t bytes = unitBytes(unit);
    if (bytes == 0 || (buffer == nullptr && length != 0))
        return 1;
    return graphics->MemRead(address, buffer, length, bytes) ? 0 : 1;
}

int32_t MQ2_GPU_MemWrite(uint32_t handle, uint64_t address, const void* buffer, uint32_t length, uint32_t unit)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics)
        return 3;
    const std::uint32_t bytes = unitBytes(unit);
    if (bytes == 0 || (buffer == nullptr && length != 0))
        return 1;
    return graphics->MemWrite(address, buffer, length, bytes) ? 0 : 1;
}

} // extern "C"
