// SR-IOV of the Tarsa2x GPU's physical function and its GPU virtualisation block: the number of VFs, the
// VF save areas at the top of the frame buffer, the block's commands and the world switch.
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21PCIEControl.h"

#include "access/ToolLog.h"
#include "controls/DeviceServices.h"
#include "device/Environment.h"
#include "device/Tool.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PCIEECaps.h"

#include <iostream>
#include <memory>

namespace {

std::ostream& dbg()
{
    return CToolLog::Instance().Debug;
}

std::ostream& err()
{
    return CToolLog::Instance().Error;
}

constexpr std::uint32_t kIdle = 1, kSave = 2, kRun = 4, kContextSwitch = 5, kInit = 7;
constexpr std::uint32_t kTries = 1000;

} // namespace

void CTarsa21PCIEControl::DelayUs(std::uint32_t us)
{
    if (CEnvironment* environment = CTool::Instance().GetEnvironment())
        environment->MicroSecondDelay(us);
}

vestrel::CPCIDevice* CTarsa21PCIEControl::FindPF()
{
    if (m_pDevice == nullptr)
        return nullptr;
    const std::uint32_t devfn = hvx::controls::DevFn(m_pDevice);
    return vestrel::CPCIDeviceManager::Instance().GetDevice(
        static_cast<std::uint8_t>(hvx::controls::Segment(m_pDevice)),
        static_cast<std::uint8_t>(hvx::controls::BusNumber(m_pDevice)), static_cast<std::uint8_t>((devfn >> 3) & 0x1F),
        static_cast<std::uint8_t>(devfn & 7));
}

// The active function id from the device's own PCI function: 0x80 + the VF number while a VF is active.
std::uint32_t CTarsa21PCIEControl::ActiveFunction()
{
    vestrel::CPCIDevice* function = m_pDevice ? m_pDevice->GetPCIDevice() : nullptr;
    const std::uint32_t v = function ? function->ReadPCIReg32(REG_IOV_ACTIVE) : 0;
    return (v & 0x80000000u) ? 0x80 + (v & 0x1F) : 0;
}

bool CTarsa21PCIEControl::GetNumVF(std::uint32_t& out)
{
    vestrel::CPCIDevice* pf = FindPF();
    std::unique_ptr<vestrel::CPCIEESRIOVCaps> caps = pf ? std::make_unique<vestrel::CPCIEESRIOVCaps>(pf) : nullptr;
    if (!caps || !caps->m_bFound) {
        err() << "CTarsa21PCIEControl::GetNumVF - SR-IOV cap not found." << std::endl;
        return false;
    }
    out = caps->IsVFEnabled() ? caps->GetNumVFs() : 0;
    return true;
}

bool CTarsa21PCIEControl::SetNumVF(std::uint32_t count)
{
    vestrel::CPCIDevice* pf = FindPF();
    std::unique_ptr<vestrel::CPCIEESRIOVCaps> caps = pf ? std::make_unique<vestrel::CPCIEESRIOVCaps>(pf) : nullptr;
    if (!caps || !caps->m_bFound) {
        err() << "CTarsa21PCIEControl::SetNumVF - SR-IOV cap not found." << std::endl;
        return false;
    }
    if (caps->GetTotalVFs() < count) {
        err() << "CTarsa21PCIEControl::SetNumVF - NumVF specified is greater than TotalVFs." << std::endl;
        return false;
    }
    caps->SetVFEnable(false);
    caps->SetNumVFs(static_cast<std::uint16_t>(count));
    if (count == 0) {
        caps->SetVFMemorySpaceEnable(false);
        caps->SetVFEnable(false);
        return true;
    }
    caps->SetVFMemorySpaceEnable(true);
    caps->SetVFEnable(true);
    if (!setupSaveAreas()) {
        err() << "CTarsa21PCIEControl::SetNumVF - SetupSaveAreas failed" << std::endl;
        return false;
    }
    for (std::uint32_t vf = 1; vf <= count; ++vf) {
        if (!GpuIovInit_GPU(vf, vf)) {
            err() << "CTarsa21PCIEControl::SetNumVF - GpuIovInit " << vf << " failed." << std::endl;
            return false;
        }
    }
    return true;
}

std::uint32_t CTarsa21PCIEControl::setupSaveAreas()
{
    if (m_pDevice == nullptr)
        return 0;
    const std::uint64_t base = m_pDevice->MMRegRead32(MM_FB_BASE) & 0xFFFFFF;
    const std::uint64_t top = m_pDevice->MMRegRead32(MM_FB_TOP) & 0xFFFFFF;
    vestrel::CPCIDevice* pf = FindPF();
    std::unique_ptr<vestrel::CPCIEESRIOVCaps> caps = pf ? std::make_unique<vestrel::CPCIEESRIOVCaps>(pf) : nullptr;
    if (!caps || !caps->m_bFound) {
        err() << "CTarsa21PCIEControl::setupSaveAreas - SR-IOV cap not found." << std::endl;
        return 0;
    }
    const std::uint32_t saved = caps->GetVFBAR0();
    caps->SetVFBAR0(0xFFFFFFFFu);
    const std::uint32_t mask = caps->GetVFBAR0();
    caps->SetVFBAR0(saved);
    const std::uint64_t size = static_cast<std::uint32_t>(0u - (mask & ~0xFu));
    if (size == 0)
        return 0;
    const std::uint64_t fbSize = ((top << 24) | 0xFFFFFF) - (base << 24) + 1;
    const std::uint64_t reserve = ((size + 0x2440000) / size) * size;
    const std::uint64_t start = fbSize - reserve;
    m_pDevice->MMRegWrite32(MM_SAVE_AREA, static_cast<std::uint32_t>(((start >> 18) & 0x7F) << 10 | 1));
    return 1;
}

bool CTarsa21PCIEControl::GpuIovCommand(std::uint32_t function, std::uint32_t target, std::uint32_t command,
                                        std::uint32_t tries)
{
    vestrel::CPCIDevice* pf = FindPF();
    if (pf == nullptr) {
        err() << "CTarsa21PCIEControl::GpuIovCommand - can't determine PCI device pointer for target device."
              << std::endl;
        return false;
    }
    if (!vestrel::CPCIEEGPUIOVCaps(pf).m_bFound) {
        dbg() << "CTarsa21PCIEControl::GpuIovCommand - target device not GPU-IOV capable" << std::endl;
        return false;
    }
    std::uint32_t reg1 = pf->ReadPCIReg32(REG_IOV_COMMAND);
    reg1 |= 1u << 4;
    reg1 &= ~(1u << 5);
    reg1 = (reg1 & ~0xFF00u) | (function & 0xFF) << 8;
    reg1 = (reg1 & ~0xFF0000u) | (command == kRun ? (target & 0xFF) << 16 : 0);
    reg1 = (reg1 & ~0xFu) | (command & 0xF);
    pf->WritePCIReg32(REG_IOV_COMMAND, reg1);
    std::uint32_t reg2 = 0;
    for (std::uint32_t i = 0; i < tries; ++i) {
        DelayUs(10000);
        reg1 = pf->ReadPCIReg32(REG_IOV_COMMAND);
        DelayUs(10000);
        reg2 = pf->ReadPCIReg32(REG_IOV_STATUS);
        if (!(reg1 & (1u << 4)) && (reg2 & 0xF) == 0)
            return true;
    }
    err() << "CTarsa21PCIEControl::GpuIovCommand - REG1: " << std::hex << reg1 << " REG2: " << reg2 << std::dec
          << std::endl;
    return false;
}

bool CTarsa21PCIEControl::GpuIovInit_PF()
{
    if (ActiveFunction() != 0) {
        err() << "CTarsa21PCIEControl::GpuIovInit_PF - PF not active!" << std::endl;
        return false;
    }
    if (!GpuIovCommand(0, 0, kInit, kTries)) {
        err() << "CTarsa21PCIEControl::GpuIovInit_GPU - INIT_GPU timeout." << std::endl;
        return false;
    }
    if (!GpuIovCommand(0, 0, kRun, kTries)) {
        err() << "CTarsa21PCIEControl::GpuIovInit_GPU - RUN_GPU timeout." << std::endl;
        return false;
    }
    if (ActiveFunction() != 0) {
        err() << "CTarsa21PCIEControl::GpuIovInit_GPU - failed to switch to the target VF." << std::endl;
        return false;
    }
    return true;
}

bool CTarsa21PCIEControl::GpuIovInit_GPU(std::uint32_t, std::uint32_t vf)
{
    const std::uint32_t target = 0x80 + vf;
    vestrel::CPCIDevice* function = m_pDevice ? m_pDevice->GetPCIDevice() : nullptr;
    const std::uint32_t before = function ? function->ReadPCIReg32(REG_IOV_ACTIVE) : 0;
    const std::uint32_t cur = (before & 0x80000000u) ? 0x80 + (before & 0x1F) : 0;
    if (cur == target)
        return true;
    dbg() << "CTarsa21PCIEControl::GpuIovInit_GPU - Active Func Reg before: " << std::hex << before << std::dec
          << std::endl;
    struct Step {
        std::uint32_t command, function, named;
        const char* name;
    };
    const Step steps[] = {{kIdle, cur, cur, "IDLE_GPU"}, {kSave, cur, cur, "SAVE_GPU_STATE"},
                          {kInit, target, target, "INIT_GPU"}, {kRun, target, target, "RUN_GPU"},
                          {kIdle, target, cur, "IDLE_GPU"}, {kSave, target, cur, "SAVE_GPU_STATE"}};
    for (const Step& s : steps) {
        if (!GpuIovCommand(s.function, s.function, s.command, kTries)) {
            err() << "CTarsa21PCIEControl::GpuIovInit_GPU - " << s.name << " timeout.Fn: " << s.named << std::endl;
            return false;
        }
    }
    for (int i = 1; i <= 5; ++i) {
        DelayUs(1000);
        const std::uint32_t after = function ? function->ReadPCIReg32(REG_IOV_ACTIVE) : 0;
        dbg() << "CTarsa21PCIEControl::GpuIovInit_GPU - Active Func Reg after: " << std::hex << after << std::dec
              << std::endl;
        const std::uint32_t now = (after & 0x80000000u) ? 0x80 + (after & 0x1F) : 0;
        if (now == target)
            return true;
        if (i == 5 && now == cur) {
            err() << "CTarsa21PCIEControl::GpuIovInit_GPU - failed to switch to the target VF." << std::endl;
            return false;
        }
    }
    return false;
}

bool CTarsa21PCIEControl::GpuIovWorldSwitch(std::uint32_t vf)
{
    std::uint32_t enabled = 0;
    if (!GetNumVF(enabled))
        enabled = 0;
    if (enabled < vf) {
        err() << "CTarsa21PCIEControl::GpuIovWorldSwitch - Invalid funcID, should be smaller than VF enabled."
              << std::endl;
        return false;
    }
    const std::uint32_t req = vf == 0 ? 0 : vf + 127;
    const std::uint32_t cur = ActiveFunction();
    if (req == cur) {
        err() << "CTarsa21PCIEControl::GpuIovWorldSwitch - World switch ignored, req id equal to cur id." << std::endl;
        return false;
    }
    if (!GpuIovCommand(cur, req, kContextSwitch, kTries)) {
        err() << "CTarsa21PCIEControl::GpuIovWorldSwitch - CONTEXT_SWITCH timeout." << std::endl;
        return false;
    }
    if (ActiveFunction() != req) {
        err() << "CTarsa21PCIEControl::GpuIovWorldSwitch - World switch failed, cur id not equal to req id."
              << std::endl;
        return false;
    }
    return true;
}
