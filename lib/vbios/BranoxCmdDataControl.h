// The per-device access to the command and data tables of a video BIOS image.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "vbios/BranoxTypes.h"

namespace hvx::access {
class VbiosDevicePort;
}
class CBranoxCommand;
class CBranoxVoltageDataControl;
class CBranoxMemoryDataControl;

class CBranoxCmdDataControl {
public:
    explicit CBranoxCmdDataControl(hvx::access::VbiosDevicePort* device);
    CBranoxCmdDataControl(const CBranoxCmdDataControl&) = delete;
    CBranoxCmdDataControl& operator=(const CBranoxCmdDataControl&) = delete;

    // BRANOXBIOS_ExecCMD with this control's device and its own Debug lines.
    virtual bool ExecuteBranoxCommand(BranoxExecParams* exec, std::uint32_t index);
    // Takes ownership; false (command deleted) for a table index already registered.
    virtual bool AddCommand(CBranoxCommand* command);
    virtual bool ExecuteCommand(std::uint32_t index, const std::vector<std::uint32_t>& inputs,
                                std::vector<std::uint32_t>& outputs);
    virtual void Initialize();
    virtual ~CBranoxCmdDataControl();
    // With current clear, the boot-up clock of the firmware information.
    virtual bool GetEngineClock(std::uint32_t* value, bool current);
    virtual bool SetEngineClock(const std::uint32_t* value);
    virtual bool GetMemoryClock(std::uint32_t* value, bool current);
    virtual bool SetMemoryClock(const std::uint32_t* value);
    virtual bool SetDceClock(const std::uint32_t* value);
    virtual bool AsicInit(std::uint32_t engine, std::uint32_t memory, std::uint32_t engineFlags,
                          std::uint32_t memoryFlags);
    virtual bool ExecuteCommand5(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2, std::uint32_t v3,
                                 std::uint32_t v4, std::uint32_t v5, std::uint32_t v6);
    // Kind 0 the core reference clock (data table 8), 1 data table 24 byte 28, 2 data table 27 byte 14.
    virtual bool GetReferenceClock(std::uint32_t* value, std::uint32_t kind);
    virtual bool DynamicMemorySettings(std::uint32_t value, std::uint32_t mode);
    virtual bool MemoryTraining();
    virtual const std::uint8_t* GetFirmwareInfo();
    virtual const std::uint8_t* GetGavrelTable();

    // The posting entry of the GPU families: AsicInit.
    bool ASICInitialize(std::uint32_t engine, std::uint32_t memory, std::uint32_t engineFlags,
                        std::uint32_t memoryFlags)
    {
        return AsicInit(engine, memory, engineFlags, memoryFlags);
    }
    bool GetBootUpClocks(std::uint32_t* engine, std::uint32_t* memory);
    bool GetCoreRefClock(std::uint32_t* value);
    // Data table by kind; null for unknown kinds, absent tables, or without an image.
    const std::uint8_t* GetDataTable(std::uint32_t kind);
    // Bytes copied (at most to the image's end).
    std::uint32_t CopyDataTable(std::uint32_t kind, std::uint32_t count, void* destination);
    static std::uint32_t GetCommandTableIndex(std::uint32_t number);

    hvx::access::VbiosDevicePort* GetDevice() const { return m_pDevice; }
    CBranoxVoltageDataControl* GetVoltageDataControl() const { return m_pVoltageDataControl.get(); }
    CBranoxMemoryDataControl* GetMemoryDataControl() const { return m_pMemoryDataControl.get(); }

private:
    CBranoxCommand* commandForId(std::uint32_t id);

    std::map<std::int32_t, CBranoxCommand*> m_Commands;
    std::map<std::int32_t, std::int32_t> m_Ids;
    hvx::access::VbiosDevicePort* m_pDevice;
    std::unique_ptr<CBranoxVoltageDataControl> m_pVoltageDataControl;
    std::unique_ptr<CBranoxMemoryDataControl> m_pMemoryDataControl;
    const std::uint8_t* m_pFirmwareInfo = nullptr;
    std::uint32_t m_nMasterDataEntries = 0; // image offset of the first master data entry, 0 when unknown
};
