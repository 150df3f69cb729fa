// The memory-controller control of the Tarsa2x GPUs: its address conversion; the rest answers "not supported".
#pragma once

#include <cstdint>

#include "controls/mc/McControl.h"

class CGraphicsDevice;

class CTarsa21McControl : public CMcControl {
public:
    // Host data path non-surface base, low and high part (register dword indexes).
    static constexpr std::uint32_t HDP_NONSURFACE_BASE = 0xF60;
    static constexpr std::uint32_t HDP_NONSURFACE_BASE_HI = 0xF62;

    // The device is not owned and must outlive the control. Reads nothing.
    explicit CTarsa21McControl(CGraphicsDevice* device);

    // Made once by the device's getter before the control is handed out.
    virtual bool InitMcControl() { return true; }

    CMcControl* Clone() const override { return new CTarsa21McControl(*this); }
    bool GetChannel(char*) override { return false; }
    bool SetChannel(std::uint32_t) override { return false; }
    bool ReadReg(std::uint32_t, std::uint32_t*) override { return false; }
    bool WriteReg(std::uint32_t, std::uint32_t) override { return false; }
    bool RegOffToName(std::uint32_t, std::uint32_t, std::uint32_t, char*) override { return false; }
    bool RegNameToOff(const char*, std::uint32_t*) override { return false; }
    bool GetRegList(std::uint32_t*, std::uint32_t*, bool, std::uint32_t*) override { return false; }
    using CMcControl::ReadRegList;
    bool ReadRegList(const std::uint32_t*, const std::uint32_t*, std::uint32_t, std::uint32_t*,
                     std::uint32_t*) override
    {
        return false;
    }
    bool WriteRegList(const std::uint32_t*, const std::uint32_t*, const std::uint32_t*, std::uint32_t*) override
    {
        return false;
    }
    bool ReadRegGroup(std::uint32_t, std::uint32_t*, std::uint32_t*, bool, std::uint32_t*, std::uint32_t*) override
    {
        return false;
    }
    bool WriteRegGroup(std::uint32_t, std::uint32_t, std::uint32_t*, std::uint32_t*, bool, std::uint32_t*) override
    {
        return false;
    }
    bool RegOffToGroupName(std::uint32_t, bool, char*) override { return false; }
    bool RegGroupNameToOff(const char*, std::uint32_t*, bool) override { return false; }
    bool GetConfig(std::uint32_t, void*) override { return false; }
    bool SetConfig(std::uint32_t, std::uint32_t) override { return false; }
    std::uint32_t MEM_Read(std::uint64_t) override { return 0; }
    void MEM_Write(std::uint64_t, std::uint32_t) override {}
    std::uint32_t IODEBUGIND_Read(std::uint32_t) override { return 0; }
    void IODEBUGIND_Write(std::uint32_t, std::uint32_t) override {}
    std::uint32_t Detect_Memory_Size(int) override { return 0; }
    bool Help(bool) override { return false; }
    bool DisplaySettings(std::uint32_t) override { return false; }
    bool DisplayAcParams(const char*) override { return false; }
    bool MiscFunctions(std::uint32_t, void*, void*) override { return false; }

    // offset = address - base, base = ((0xF62 & 0xFFFF) << 40 | 0xF60) << 8. An address below the base
    // is refused (false, offset untouched) rather than wrapped.
    bool ConvertMcAddressToFrameBufferOffset(std::uint64_t address, std::uint64_t* offset) override;

protected:
    CGraphicsDevice* m_pGraphicsDevice;
};
