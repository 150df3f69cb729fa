// The interpreter's hardware services: the per-device service object, its factory and the HWServDiag
// operations the interpreter calls.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "vbios/BranoxTypes.h"

namespace hvx::access {
class VbiosDevicePort;
}
struct BranoxInterpreterState;

// Forwards to a device, or to an alternative provider; the device takes precedence.
class CBranoxVbiosService {
public:
    explicit CBranoxVbiosService(const BranoxExecParams& exec) : m_Exec(exec) {}
    virtual ~CBranoxVbiosService() = default;
    virtual void Delay(std::uint32_t microseconds);
    // 0xFFFFFFFF without a device or provider.
    virtual std::uint32_t ReadRegister(std::uint32_t index);
    virtual void WriteRegister(std::uint32_t index, std::uint32_t value);
    virtual std::uint32_t ReadIORegister(std::uint16_t offset);
    virtual void WriteIORegister(std::uint16_t offset, std::uint32_t value);
    virtual const std::uint8_t* GetImage();
    virtual bool MemRead(std::uint64_t address, void* buffer, std::uint32_t bytes, std::uint16_t unit);
    virtual bool MemWrite(std::uint64_t address, const void* buffer, std::uint32_t bytes, std::uint16_t unit);

    // Takes the device or provider of the block; false when the device is not a registered one.
    bool Init();
    hvx::access::VbiosDevicePort* GetDevice() const { return m_pDevice; }

private:
    BranoxExecParams m_Exec;
    hvx::access::VbiosDevicePort* m_pDevice = nullptr;
    BranoxServiceProvider* m_pProvider = nullptr;
};

// Answers whether a device pointer is one the device registry lists; installed by the device layer.
using BranoxDeviceCheck = bool (*)(hvx::access::VbiosDevicePort* device);
void SetBranoxDeviceCheck(BranoxDeviceCheck check);
BranoxDeviceCheck GetBranoxDeviceCheck();

// The process-wide map from a block's device field to its service object.
class CBranoxVbiosServFactory {
public:
    static CBranoxVbiosServFactory& Instance();
    ~CBranoxVbiosServFactory();
    // The service of the block's device or provider, made on first use; null when it cannot be made.
    CBranoxVbiosService* GetService(const BranoxExecParams* exec);
    // Deletes the service of a device or provider that goes away.
    void Forget(const void* key);
    // Whether a service is kept for the device or provider.
    bool Has(const void* key);

private:
    CBranoxVbiosServFactory() = default;
    std::mutex m_mutex;
    std::map<const void*, CBranoxVbiosService*> m_services;
};

namespace HWServDiag {
void DelayMilliseconds(BranoxInterpreterState& state, std::uint32_t count);
void DelayMicroseconds(BranoxInterpreterState& state, std::uint32_t count);
std::uint32_t ReadReg32(BranoxInterpreterState& state);
void WriteReg32(BranoxInterpreterState& state);
std::uint32_t ReadRegIO(BranoxInterpreterState& state);
void WriteRegIO(BranoxInterpreterState& state);
void ReadIndReg32(BranoxInterpreterState& state, std::uint16_t index);
void WriteIndReg32(BranoxInterpreterState& state, std::uint16_t index);
std::uint32_t ReadFrameBuffer32(BranoxInterpreterState& state);
void WriteFrameBuffer32(BranoxInterpreterState& state);
// Frame-buffer byte address of the area the video BIOS reserves; false without an image.
bool VramUsgInfo_GetBiosReservationStartInFB(CBranoxVbiosService* service, const BranoxExecParams* exec,
                                              std::uint32_t* low, std::uint32_t* high);
} // namespace HWServDiag

// Services a table may name but the system does not provide: each reports the call; reads give 0.
std::uint32_t ReadPCIReg8(BranoxInterpreterState& state);
std::uint32_t ReadPCIReg16(BranoxInterpreterState& state);
std::uint32_t ReadPCIReg32(BranoxInterpreterState& state);
void WritePCIReg8(BranoxInterpreterState& state);
void WritePCIReg16(BranoxInterpreterState& state);
void WritePCIReg32(BranoxInterpreterState& state);
std::uint32_t ReadSysIOReg8(BranoxInterpreterState& state);
std::uint32_t ReadSysIOReg16(BranoxInterpreterState& state);
std::uint32_t ReadSysIOReg32(BranoxInterpreterState& state);
void WriteSysIOReg8(BranoxInterpreterState& state);
void WriteSysIOReg16(BranoxInterpreterState& state);
void WriteSysIOReg32(BranoxInterpreterState& state);
std::uint32_t ReadMC32(BranoxInterpreterState& state);
void WriteMC32(BranoxInterpreterState& state);
std::uint32_t ReadPLL32(BranoxInterpreterState& state);
void WritePLL32(BranoxInterpreterState& state);

// Zero-filled memory for the interpreter; null for size 0 or when memory is exhausted.
void* AllocateMemory(BranoxExecParams* exec, std::uint16_t size);
void ReleaseMemory(BranoxExecParams* exec, void* block);
