// The Tarsa21 firmware's power-management table: chooses the layout of the running firmware's table
// version, finds the table in frame-buffer memory, has the firmware refresh it and reads its variables.
#pragma once

#include <cstdint>

#include "controls/SMUPMControl.h"

class CTarsa21GraphicsDevice;
class CGpuSmcControl;

class CTarsa21SMUPMControl : public CSMUPMControl {
public:
    explicit CTarsa21SMUPMControl(CTarsa21GraphicsDevice* device);
    ~CTarsa21SMUPMControl() override;

    bool PMDataIsSupported() override { return true; }
    bool IsPMDataInterfaceStarted() override { return m_bStarted; }
    bool GetVariableValue(std::int32_t index, void* destination) override;
    // Writes "Tarsa21" into the record's eight-byte name field; a null record is left alone.
    void GetFamilyName(char* destination) override;
    bool GetSMCFirmwareVersion(std::uint32_t* version) override;
    bool GetSMCFirmwareVersionString(char* destination, std::uint32_t length) override;
    bool GetSMCPMStructureVersion(std::int32_t* version) override;
    bool GetSMCPackageInfo(char* destination) override;
    bool GetDataStartAddress(std::uint64_t* address) override;
    bool StartPMDataInterface(std::uint32_t attempts) override;
    bool RequestDataTable(std::uint32_t attempts) override;
    bool SendSMCMessage(std::uint32_t message, std::uint32_t argumentCount, const std::uint32_t* arguments,
                        std::uint32_t resultCount, std::uint32_t* results, std::uint32_t* response) override;
    bool GetPower(double* power) override;
    bool AllowsExternalParameters() override { return true; }
    bool GetConfigStructure(char* errorBuffer) override;

    // Firmware table index of the power-management table (argument of the transfer message).
    static constexpr std::uint32_t kPMTableIndex = 4;

private:
    // Sends a message without argument and reads one answer.
    bool query(CGpuSmcControl* smc, std::uint32_t message, std::uint32_t& answer);
    bool transferTable(std::uint32_t& status);

    CTarsa21GraphicsDevice* m_pDevice;
    bool m_bStarted = false;
};
