// Test doubles for the firmware data-interface families: power-management and MP2 table controls over a
// frame buffer in memory, a thermal control with a monitor table, and a Tarsa21 and CPU package whose
// getters answer them. The thermal double stands in for the chip's thermal control until that lands.
#pragma once

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/BTCControl.h"
#include "controls/ClockControl.h"
#include "controls/MP2Control.h"
#include "controls/SMUPMControl.h"
#include "controls/ThermalControl.h"
#include "device/Device.h"

namespace hvx::test::data {

// A graphics port with a frame buffer in memory.
class FrameBufferPort : public hvx::access::GpuDevicePort {
public:
    std::uint32_t MMRegRead32(std::uint32_t) override { return 0; }
    bool MMRegWrite32(std::uint32_t, std::uint32_t) override { return true; }
    std::uint32_t ReadSMNReg32(std::uint32_t) override { return 0; }
    void WriteSMNReg32(std::uint32_t, std::uint32_t) override {}
    bool GetSecureASICState(std::uint32_t& state) override
    {
        state = 1;
        return true;
    }
    std::uint32_t GetGraphicsIndex() const override { return 0; }
    hvx::access::SocClockSource* GetSocClockSource() override { return nullptr; }
    bool MemRead(std::uint64_t offset, void* destination, std::uint32_t length, std::uint32_t) override
    {
        if (offset + length > memory.size())
            return false;
        std::memcpy(destination, memory.data() + offset, length);
        return true;
    }
    bool IsVF() const override { return vf; }
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(1 << 16, 0);
    bool vf = false;
};

// A small layout: prefix "Thermal Entities" tree, groups Power and MISC, one external variable.
inline const char* const kSmallLayout[] = {
    "//$$ VERSION = 0x003A0006",
    "float SocketPower;  //$$ Thermal Entities | Power | Socket Power |  | 0 | 3 | no | yes | float  | Socket power",
    "uint32_t Counter;   //$$ Thermal Entities | Power | Counter      |  | 1 | 0 | no | no  | uint32 | A counter",
    "uint32_t Version;   //$$ Chip             | MISC  | Version      |  | 0 | 3 | no | no  | version | Firmware version",
    "uint8_t Name[6];    //$$ Chip             | MISC  | Name         |  | 1 | 0 | no | no  | buffer[6] | Board name",
    "",
};

// What a table double does; every firmware answer is a field.
struct TableScript {
    const char* const* layout = kSmallLayout;
    bool supported = true;
    bool allowsExternal = true;
    std::uint32_t firmware = 0x00470A00;
    std::int32_t table = 0x003A0006;
    std::uint64_t address = 0x100;
    bool startOk = true;
    bool refresh = true;
    std::uint32_t testAnswerOffset = 1;
    int chooserCalls = 0;
    std::vector<std::uint32_t> requests;
    int throwKind = 0; // 1 std::runtime_error, 2 a non-standard exception
    std::string package = "TK5";
};

template <class Base> class TableDouble : public Base {
public:
    TableDouble(FrameBufferPort* port, std::int32_t kind, TableScript& s) : Base(nullptr, port, kind, true), script(s)
    {
        this->m_nDataStartAddress = ~std::uint64_t{0};
        this->m_bResetDone = false;
        this->m_bConfigured = false;
    }
    void maybeThrow()
    {
        if (script.throwKind == 1)
            throw std::runtime_error("control broke");
        if (script.throwKind == 2)
            throw 7;
    }
    bool PMDataIsSupported() override
    {
        maybeThrow();
        return script.supported;
    }
    bool AllowsExternalParameters() override { return script.allowsExternal; }
    bool GetVariableValue(std::int32_t index, void* destination) override
    {
        if (!this->IsValidIndex(index))
            return false;
        return this->ReadTable(this->GetVariableOffsetBytes(index), destination,
                               static_cast<std::uint32_t>(this->GetVariableSize(index)), 1);
    }
    bool GetSMCFirmwareVersion(std::uint32_t* version) override
    {
        *version = script.firmware;
        return true;
    }
    bool GetSMCFirmwareVersionString(char* text, std::uint32_t length) override
    {
        Base::FormatVersion3(text, length, script.firmware);
        return true;
    }
    bool GetSMCPackageInfo(char* text) override
    {
        std::strcpy(text, script.package.c_str());
        return true;
    }
    bool GetDataStartAddress(std::uint64_t* address) override
    {
        *address = this->m_nDataStartAddress;
        return this->m_nDataStartAddress != 0 && this->m_nDataStartAddress != ~std::uint64_t{0};
    }
    bool RequestDataTable(std::uint32_t attempts) override
    {
        script.requests.push_back(attempts);
        return script.refresh;
    }
    bool SendSMCMessage(std::uint32_t message, std::uint32_t, const std::uint32_t* arguments, std::uint32_t,
                        std::uint32_t* results, std::uint32_t* response) override
    {
        *results = message == 1 ? arguments[0] + script.testAnswerOffset : 0;
        *response = 1;
        return true;
    }
    bool GetConfigStructure(char* errorBuffer) override
    {
        ++script.chooserCalls;
        const char* const* const list[] = {script.layout, nullptr};
        std::int32_t version = 0;
        structureVersion(&version);
        return this->ChooseByVersion(list, nullptr, nullptr, version, errorBuffer);
    }
    bool structureVersion(std::int32_t* version)
    {
        *version = script.table;
        return true;
    }
    TableScript& script;
};

class PMDouble : public TableDouble<CSMUPMControl> {
public:
    using TableDouble::TableDouble;
    bool GetSMCPMStructureVersion(std::int32_t* version) override { return structureVersion(version); }
    bool StartPMDataInterface(std::uint32_t) override
    {
        m_nDataStartAddress = script.address;
        return script.startOk;
    }
};

class MP2Double : public TableDouble<CMP2Control> {
public:
    using TableDouble::TableDouble;
    bool GetSMCMP2StructureVersion(std::int32_t* version) override { return structureVersion(version); }
    bool StartMP2DataInterface(std::uint32_t) override
    {
        m_nDataStartAddress = script.address;
        return script.startOk;
    }
};

// A thermal control with a monitor table of three readings whose values the test sets.
inline const char* const kTmonLayout[] = {
    "//$$ VERSION = 0x1",
    "float Edge;    //$$ Thermal Entities | Temperature | Edge    |  | 0 | 3 | no | yes | float | Edge",
    "float Hotspot; //$$ Thermal Entities | Temperature | Hotspot |  | 1 | 3 | no | no  | float | Hotspot",
    "",
};
class TmonDouble : public CThermalControl {
public:
    TmonDouble() : CThermalControl(nullptr) {}
    bool GetRemoteTemperature(double*) override { return false; }
    std::int32_t GetRPMs() override { return 0; }
    bool GetManualRPMControl() override { return false; }
    bool SetManualRPMControl(bool) override { return false; }
    std::uint32_t GetFanSpeedSetting() override { return 0; }
    bool SetFanSpeedSetting(std::uint8_t) override { return false; }
    bool IsDataInterfaceSupported() override
    {
        if (throws)
            throw std::runtime_error("monitor broke");
        return true;
    }
    bool IsTMONMinMaxSupported() override { return minMax; }
    bool IsRDIExposeExternalSupported() override { return rdi; }
    bool AllowsExternalParameters() override { return true; }
    bool GetConfigStructure(char*) override
    {
        ChooseText(kTmonLayout, nullptr, 0, 1);
        return true;
    }
    bool GetVariableValue(std::int32_t index, float* value) override
    {
        if (index < 0 || index >= static_cast<std::int32_t>(readings.size()))
            return false;
        *value = readings[static_cast<std::size_t>(index)];
        return true;
    }
    bool GetVariableValueString(std::int32_t index, char* buffer, std::size_t capacity) override
    {
        float value = 0;
        if (!GetVariableValue(index, &value))
            return false;
        std::snprintf(buffer, capacity, "%.3f", value);
        return true;
    }
    std::vector<float> readings = {40.0f, 50.0f};
    bool minMax = true;
    bool rdi = false;
    bool throws = false;
};

// Clock and calibration controls that throw from their support query.
class ThrowingClock : public CClockControl {
public:
    bool IsDataInterfaceSupported() override { throw 7; }
};
class ThrowingBTC : public CBTCControl {
public:
    ThrowingBTC() : CBTCControl(nullptr, nullptr) {}
    // Without throwing: a control that offers no calibration data.
    bool throws = true;
    bool BTCDataIsSupported() override
    {
        if (throws)
            throw std::runtime_error("calibration broke");
        return false;
    }
};

// The controls the test devices answer with; null members answer "no control".
struct DataControls {
    FrameBufferPort gpuPort, packagePort;
    TableScript gpuPm, gpuMp2, packagePm;
    std::unique_ptr<PMDouble> pm;
    std::unique_ptr<MP2Double> mp2;
    std::unique_ptr<PMDouble> packagePmControl;
    std::unique_ptr<TmonDouble> tmon = std::make_unique<TmonDouble>();
    std::unique_ptr<TmonDouble> packageTmon = std::make_unique<TmonDouble>();
    // Set: the graphics device answers these instead of the chip's own clock and calibration controls.
    std::unique_ptr<CClockControl> clock;
    std::unique_ptr<CBTCControl> btc;
    bool vf = false;
    DataControls()
    {
        pm = std::make_unique<PMDouble>(&gpuPort, hvx::access::kDeviceKindGraphics, gpuPm);
        mp2 = std::make_unique<MP2Double>(&gpuPort, hvx::access::kDeviceKindGraphics, gpuMp2);
        packagePmControl = std::make_unique<PMDouble>(&gpuPort, hvx::access::kDeviceKindGraphics, packagePm);
    }
};
inline DataControls* g_dataControls = nullptr;

// A Tarsa21 whose data-interface getters answer the test's controls (the calibration and clock controls
// stay the chip's own).
class DataTarsa21 : public CTarsa21GraphicsDevice {
public:
    using CTarsa21GraphicsDevice::CTarsa21GraphicsDevice;
    CSMUPMControl* GetSMUPMControl() override { return g_dataControls ? g_dataControls->pm.get() : nullptr; }
    CMP2Control* GetMP2Control() override { return g_dataControls ? g_dataControls->mp2.get() : nullptr; }
    CThermalControl* GetThermalControl() override { return g_dataControls ? g_dataControls->tmon.get() : nullptr; }
    CClockControl* GetClockControl() override
    {
        return g_dataControls && g_dataControls->clock ? g_dataControls->clock.get()
                                                       : CTarsa21GraphicsDevice::GetClockControl();
    }
    CBTCControl* GetBTCControl() override
    {
        return g_dataControls && g_dataControls->btc ? g_dataControls->btc.get()
                                                     : CTarsa21GraphicsDevice::GetBTCControl();
    }
    bool IsVF() const override { return g_dataControls && g_dataControls->vf; }
};

// A CPU package with a power-management and a thermal control, and no MP2 control.
class DataPackage : public CCPUDevice {
public:
    DataPackage() : CCPUDevice(CDEVICE_TYPE_PACKAGE, 0, nullptr) {}
    CSMUPMControl* GetSMUPMControl() override
    {
        return g_dataControls ? g_dataControls->packagePmControl.get() : nullptr;
    }
    CThermalControl* GetThermalControl() override
    {
        return g_dataControls ? g_dataControls->packageTmon.get() : nullptr;
    }
};

} // namespace hvx::test::data
