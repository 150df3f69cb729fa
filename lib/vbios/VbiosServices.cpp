// The interpreter's hardware services: service objects per device or provider, their factory, and the
// HWServDiag operations with the reporting stubs.
#include "vbios/VbiosServices.h"

#include <atomic>
#include <cstdlib>
#include <iomanip>

#include "access/DevicePorts.h"
#include "access/ToolLog.h"
#include "vbios/Interpreter.h"
#include "vbios/VbiosImage.h"

namespace {
std::atomic<BranoxDeviceCheck> g_deviceCheck{nullptr};
}

void SetBranoxDeviceCheck(BranoxDeviceCheck check)
{
    g_deviceCheck.store(check);
}

BranoxDeviceCheck GetBranoxDeviceCheck()
{
    return g_deviceCheck.load();
}

// ---- Service object ----

void CBranoxVbiosService::Delay(std::uint32_t microseconds)
{
    if (m_pDevice)
        m_pDevice->MicroSecondDelay(microseconds);
    else if (m_pProvider && m_pProvider->Delay)
        m_pProvider->Delay(m_pProvider, microseconds);
}

std::uint32_t CBranoxVbiosService::ReadRegister(std::uint32_t index)
{
    if (m_pDevice)
        return m_pDevice->MMRegRead32(index);
    if (m_pProvider && m_pProvider->ReadRegister)
        return m_pProvider->ReadRegister(m_pProvider, index);
    return 0xFFFFFFFFu;
}

void CBranoxVbiosService::WriteRegister(std::uint32_t index, std::uint32_t value)
{
    if (m_pDevice)
        m_pDevice->MMRegWrite32(index, value);
    else if (m_pProvider && m_pProvider->WriteRegister)
        m_pProvider->WriteRegister(m_pProvider, index, value);
}

std::uint32_t CBranoxVbiosService::ReadIORegister(std::uint16_t offset)
{
    if (m_pDevice)
        return m_pDevice->ReadIOReg32(offset);
    if (m_pProvider && m_pProvider->ReadIORegister)
        return m_pProvider->ReadIORegister(m_pProvider, offset);
    return 0xFFFFFFFFu;
}

void CBranoxVbiosService::WriteIORegister(std::uint16_t offset, std::uint32_t value)
{
    if (m_pDevice)
        m_pDevice->WriteIOReg32(offset, value);
    else if (m_pProvider && m_pProvider->WriteIORegister)
        m_pProvider->WriteIORegister(m_pProvider, offset, value);
}

const std::uint8_t* CBranoxVbiosService::GetImage()
{
    if (m_pDevice)
        return m_pDevice->GetVBIOSImage();
    if (m_pProvider && m_pProvider->GetImage)
        return m_pProvider->GetImage(m_pProvider);
    return nullptr;
}

bool CBranoxVbiosService::MemRead(std::uint64_t address, void* buffer, std::uint32_t bytes, std::uint16_t unit)
{
    if (m_pDevice)
        return m_pDevice->MemRead(address, buffer, bytes, unit);
    if (m_pProvider && m_pProvider->MemRead)
        return m_pProvider->MemRead(m_pProvider, address, buffer, bytes, unit);
    return false;
}

bool CBranoxVbiosService::MemWrite(std::uint64_t address, const void* buffer, std::uint32_t bytes, std::uint16_t unit)
{
    if (m_pDevice)
        return m_pDevice->MemWrite(address, buffer, bytes, unit);
    if (m_pProvider && m_pProvider->MemWrite)
        return m_pProvider->MemWrite(m_pProvider, address, buffer, bytes, unit);
    return false;
}

bool CBranoxVbiosService::Init()
{
    if (m_Exec.marker == BRANOX_PROVIDER_MARKER) {
        m_pProvider = static_cast<BranoxServiceProvider*>(m_Exec.device);
        return m_pProvider != nullptr;
    }
    m_pDevice = static_cast<hvx::access::VbiosDevicePort*>(m_Exec.device);
    const BranoxDeviceCheck check = g_deviceCheck.load();
    if (m_pDevice == nullptr || check == nullptr || !check(m_pDevice)) {
        CToolLog::Instance().Error << "CBranoxVbiosService Init() - ptr given is not a valid CDevice pointer and not "
                                      "recognized by CTool::Instance(). BRANOXBIOS parser will fail."
                                   << std::endl;
        m_pDevice = nullptr;
        return false;
    }
    return true;
}

// ---- Factory ----

CBranoxVbiosServFactory& CBranoxVbiosServFactory::Instance()
{
    static CBranoxVbiosServFactory factory;
    return factory;
}

CBranoxVbiosServFactory::~CBranoxVbiosServFactory()
{
    for (auto& entry : m_services)
        delete entry.second;
}

CBranoxVbiosService* CBranoxVbiosServFactory::GetService(const BranoxExecParams* exec)
{
    if (exec == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_services.find(exec->device);
    if (found != m_services.end())
        return found->second;
    auto* service = new CBranoxVbiosService(*exec);
    if (!service->Init()) {
        delete service;
        return nullptr;
    }
    m_services[exec->device] = service;
    return service;
}

void CBranoxVbiosServFactory::Forget(const void* key)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_services.find(key);
    if (found == m_services.end())
        return;
    delete found->second;
    m_services.erase(found);
}

bool CBranoxVbiosServFactory::Has(const void* key)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_services.count(key) != 0;
}

// ---- HWServDiag ----

namespace {
CBranoxVbiosService* serviceOf(BranoxInterpreterState& state)
{
    return CBranoxVbiosServFactory::Instance().GetService(state.exec);
}

void invalid(const char* name)
{
    CToolLog::Instance().Error << "HWServDiag::" << name << "() - invalid CDevice *." << std::endl;
}
} // namespace

void HWServDiag::DelayMilliseconds(BranoxInterpreterState& state, std::uint32_t count)
{
    if (auto* service = serviceOf(state))
        service->Delay(count * 1000u);
    else
        invalid("DelayMilliseconds");
}

void HWServDiag::DelayMicroseconds(BranoxInterpreterState& state, std::uint32_t count)
{
    if (auto* service = serviceOf(state))
        service->Delay(count);
    else
        invalid("DelayMicroseconds");
}

std::uint32_t HWServDiag::ReadReg32(BranoxInterpreterState& state)
{
    auto* service = serviceOf(state);
    if (!service) {
        invalid("ReadReg32");
        return 0;
    }
    const std::uint32_t value = service->ReadRegister(state.operandIndex);
    service->ReadRegister(0); // a dummy read of register 0 follows every direct read
    return value;
}

void HWServDiag::WriteReg32(BranoxInterpreterState& state)
{
    if (auto* service = serviceOf(state))
        service->WriteRegister(state.operandIndex, state.destinationValue);
    else
        invalid("WriteReg32");
}

std::uint32_t HWServDiag::ReadRegIO(BranoxInterpreterState& state)
{
    auto* service = serviceOf(state);
    if (!service) {
        invalid("ReadRegIO");
        return 0;
    }
    return service->ReadIORegister(static_cast<std::uint16_t>(state.operandIndex));
}

void HWServDiag::WriteRegIO(BranoxInterpreterState& state)
{
    if (auto* service = serviceOf(state))
        service->WriteIORegister(static_cast<std::uint16_t>(state.operandIndex), state.destinationValue);
    else
        invalid("WriteRegIO");
}

void HWServDiag::ReadIndReg32(BranoxInterpreterState& state, std::uint16_t index)
{
    auto* service = serviceOf(state);
    if (!service) {
        invalid("ReadIndReg32");
        state.indirectAccumulator = 0;
        return;
    }
    state.indirectAccumulator = service->ReadRegister(index);
    CToolLog::Instance().Debug << "HWServDiag::ReadIndReg32 offset = 0x" << std::hex << index << ", data = 0x"
                               << std::setw(8) << std::setfill('0') << state.indirectAccumulator << std::dec
                               << std::setfill(' ') << std::endl;
}

void HWServDiag::WriteIndReg32(BranoxInterpreterState& state, std::uint16_t index)
{
    auto* service = serviceOf(state);
    if (!service) {
        invalid("WriteIndReg32");
        return;
    }
    service->WriteRegister(index, state.indirectAccumulator);
    CToolLog::Instance().Debug << "HWServDiag::WriteIndReg32 offset = 0x" << std::hex << index << ", data = 0x"
                               << std::setw(8) << std::setfill('0') << state.indirectAccumulator << std::dec
                               << std::setfill(' ') << std::endl;
}

bool HWServDiag::VramUsgInfo_GetBiosReservationStartInFB(CBranoxVbiosService* service, const BranoxExecParams* exec,
                                                          std::uint32_t* low, std::uint32_t* high)
{
    auto& log = CToolLog::Instance();
    const std::uint8_t* data = service ? service->GetImage() : nullptr;
    if (!data) {
        log.Error << "HWServDiag::VramUsgInfo_GetBiosReservationStartInFB() - cannot retrieve VBIOS image."
                  << std::endl;
        return false;
    }
    const BranoxImage image{data, exec ? exec->imageSize : 0};
    *low = 0;
    *high = 0;
    std::uint16_t table = 0;
    std::uint32_t startKb = 0;
    if (!image.masterDataEntry(11, table) || !image.read32(table + 4u, startKb)) {
        log.Error << "HWServDiag::VramUsgInfo_GetBiosReservationStartInFB() - VRAM usage table lies outside the "
                     "image."
                  << std::endl;
        return false;
    }
    *low = startKb * 1024u;
    *high = startKb >> 22;
    log.Debug << "HWServDiag::VramUsgInfo_GetBiosReservationStartInFB() - start_address_in_kb = 0x" << std::hex
              << startKb << std::dec << std::endl;
    log.Debug << "HWServDiag::VramUsgInfo_GetBiosReservationStartInFB() - pMemStartAddrLow32 = 0x" << std::hex
              << *low << std::dec << std::endl;
    log.Debug << "HWServDiag::VramUsgInfo_GetBiosReservationStartInFB() - pMemStartAddrHi32 = 0x" << std::hex
              << *high << std::dec << std::endl;
    return true;
}

std::uint32_t HWServDiag::ReadFrameBuffer32(BranoxInterpreterState& state)
{
    auto& log = CToolLog::Instance();
    auto* service = serviceOf(state);
    if (!service) {
        invalid("ReadFrameBuffer32");
        return 0;
    }
    const std::uint32_t w = state.operandIndex;
    std::uint32_t low = 0, high = 0;
    if (!VramUsgInfo_GetBiosReservationStartInFB(service, state.exec, &low, &high)) {
        log.Error << "HWServDiag::ReadFrameBuffer32() - pDevice->MemRead failed. Index = 0x" << std::hex << w
                  << std::dec << std::endl;
        return 0;
    }
    const std::uint64_t address = static_cast<std::uint64_t>(high) << 32 | static_cast<std::uint32_t>(w * 4u + low);
    std::uint32_t value = 0;
    if (!service->MemRead(address, &value, 4, 4)) {
        // A failed read gives 0, never what the buffer happened to hold.
        log.Error << "HWServDiag::ReadFrameBuffer32() - pDevice->MemRead failed. Index = 0x" << std::hex << w
                  << std::dec << std::endl;
        value = 0;
    }
    log.Register << "HWServDiag::ReadFrameBuffer32() - ulRealFBAddr = 0x" << std::hex << address << ", data = 0x"
                 << value << std::dec << std::endl;
    return value;
}

void HWServDiag::WriteFrameBuffer32(BranoxInterpreterState& state)
{
    auto& log = CToolLog::Instance();
    auto* service = serviceOf(state);
    if (!service) {
        invalid("WriteFrameBuffer32");
        return;
    }
    const std::uint32_t w = state.operandIndex;
    const std::uint32_t data = state.destinationValue;
    std::uint32_t low = 0, high = 0;
    if (!VramUsgInfo_GetBiosReservationStartInFB(service, state.exec, &low, &high)) {
        log.Error << "HWServDiag::WriteFrameBuffer32() - no VBIOS reservation in the frame buffer, write dropped. "
                     "Index = 0x"
                  << std::hex << w << ", data = 0x" << data << std::dec << std::endl;
        return;
    }
    const std::uint64_t address = static_cast<std::uint64_t>(high) << 32 | static_cast<std::uint32_t>(w * 4u + low);
    log.Register << "HWServDiag::WriteFrameBuffer32() - ulRealFBAddr = 0x" << std::hex << address << ", data = 0x"
                 << data << std::dec << std::endl;
    if (!service->MemWrite(address, &data, 4, 4))
        log.Error << "HWServDiag::WriteFrameBuffer32() - pDevice->MemWrite failed. Index = 0x" << std::hex << w
                  << ", data = 0x" << data << std::dec << std::endl;
}

// ---- Stubs ----

namespace {
void unimplemented(const char* name)
{
    CToolLog::Instance().Error << "Call to unimplemented function " << name << "() in hwserv_diag" << std::endl;
}
} // namespace

#define BRANOX_READ_STUB(name)                                                                                         \
    std::uint32_t name(BranoxInterpreterState&)                                                                        \
    {                                                                                                                  \
        unimplemented(#name);                                                                                          \
        return 0;                                                                                                      \
    }
#define BRANOX_WRITE_STUB(name)                                                                                        \
    void name(BranoxInterpreterState&) { unimplemented(#name); }

BRANOX_READ_STUB(ReadPCIReg8)
BRANOX_READ_STUB(ReadPCIReg16)
BRANOX_READ_STUB(ReadPCIReg32)
BRANOX_WRITE_STUB(WritePCIReg8)
BRANOX_WRITE_STUB(WritePCIReg16)
BRANOX_WRITE_STUB(WritePCIReg32)
BRANOX_READ_STUB(ReadSysIOReg8)
BRANOX_READ_STUB(ReadSysIOReg16)
BRANOX_READ_STUB(ReadSysIOReg32)
BRANOX_WRITE_STUB(WriteSysIOReg8)
BRANOX_WRITE_STUB(WriteSysIOReg16)
BRANOX_WRITE_STUB(WriteSysIOReg32)
BRANOX_READ_STUB(ReadMC32)
BRANOX_WRITE_STUB(WriteMC32)
BRANOX_READ_STUB(ReadPLL32)
BRANOX_WRITE_STUB(WritePLL32)

void* AllocateMemory(BranoxExecParams*, std::uint16_t size)
{
    return size == 0 ? nullptr : std::calloc(size, 1);
}

void ReleaseMemory(BranoxExecParams*, void* block)
{
    std::free(block);
}
