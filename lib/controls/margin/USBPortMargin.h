// USB receiver margining: the feature control, the port, the margining commands and the per-port run
// with its lane capabilities, step conversions and reports. Chip classes supply the sideband operations.
#pragma once

#include "controls/margin/SerialPort.h"
#include "controls/margin/USBPortMarginResult.h"
#include "pci/PCIDevice.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CRegControl;

// The chip's USB feature control; the base answers 0 to every query.
class CUSBControl {
public:
    virtual ~CUSBControl() = default;
    virtual bool IsSupported(std::int32_t /*feature*/) { return false; }
    virtual bool QueryFeature(std::int32_t /*feature*/) { return false; }
    virtual bool QueryFeatureSetting(std::int32_t /*feature*/) { return false; }
    virtual std::int32_t QueryFirst() { return 0; }
    virtual std::int32_t QuerySecond() { return 0; }
    virtual std::int32_t QueryThird() { return 0; }
};

class CUSBPort : public vestrel::CPCIDevice {
public:
    CUSBPort(CRegControl* regControl, const vestrel::CPCIDevice& function);
    ~CUSBPort() override = default;

    virtual bool Init() = 0;
    virtual void SetPortLocation(const SerialPortLocation& location) = 0;
    virtual std::int32_t ReadPortRegister(std::uint32_t offset, std::uint32_t* data);
    virtual std::int32_t WritePortRegister(std::uint32_t offset, std::uint32_t data);
    virtual std::int32_t ReadCoreRegister(std::uint32_t offset, std::uint32_t* data);
    virtual std::int32_t WriteCoreRegister(std::uint32_t offset, std::uint32_t data);
    virtual std::int32_t SMNIND_RD(std::uint32_t /*address*/) { return -1; }
    virtual void SMNIND_WR(std::uint32_t /*address*/, std::uint32_t /*data*/) {}
    virtual void GetLinkDetails(SerialLinkDetails& details, std::uint8_t selector) = 0;
    virtual void GetPortDetails(std::uint8_t& port) = 0;
    virtual std::uint32_t GetPortDevId(std::uint32_t& id)
    {
        id = m_portDevId;
        return id;
    }
    virtual void SetPortDevId(std::uint32_t id) { m_portDevId = id; }
    virtual vestrel::CPCIDevice* GetReportDevice() { return nullptr; }
    virtual void SetLinkSpeedSetting(std::uint32_t value) { m_linkSpeedSetting = value; }
    virtual std::uint32_t GetLinkSpeedSetting() { return m_linkSpeedSetting; }
    virtual std::uint32_t GetPortBus() { return m_location.bus; }
    virtual std::uint32_t GetPortDevice() { return m_location.devFn >> 3; }
    virtual std::uint32_t GetPortFunction() { return m_location.devFn & 7; }
    virtual std::uint32_t GetPortIndex() { return m_location.index; }
    virtual void SetPortValue(std::uint32_t value) { m_portValue = value; }
    virtual std::uint32_t GetPortValue() { return m_portValue; }

protected:
    CRegControl* m_pRegControl = nullptr;
    std::uint32_t m_PortBase = 0;
    std::uint32_t m_CoreBase = 0;
    std::uint32_t m_linkSpeedSetting = 0;
    std::uint32_t m_portDevId = 0;
    SerialPortLocation m_location;
    std::uint32_t m_portValue = 0;
};

class CUSBMarginCommand {
public:
    enum Command : std::int32_t {
        STEP_TIMING_LEFT = 4,
        STEP_TIMING_RIGHT = 5,
        STEP_VOLT_LOW = 6,
        STEP_VOLT_HIGH = 7,
    };
    struct MarginConfig {
        std::uint8_t selector0 = 0;
        std::uint8_t voltage = 0;   // 1 voltage, 0 timing
        std::uint8_t direction = 0; // 1 right or high, 0 left or low
        std::uint8_t reserved = 0;
        std::uint8_t selector4 = 0;
        std::uint8_t selector5 = 0;
        std::string name = "INVALID_COMMAND";
    };

    CUSBMarginCommand(std::int32_t id, CUSBPort* port, const MarginConfig& config, std::uint8_t reverseLanes,
                      std::uint8_t laneCount);
    virtual ~CUSBMarginCommand() = default;

    virtual std::int32_t Execute(std::uint8_t first, std::uint8_t second, std::uint8_t third, std::uint32_t& out);
    virtual std::int32_t WriteCommand(std::uint8_t, std::uint8_t, std::uint8_t, std::uint32_t&) { return 0; }
    virtual std::int32_t ReadResponse(std::uint8_t, std::uint32_t& out)
    {
        out = 0;
        return -1;
    }
    virtual std::int32_t GetPayload() { return 1; }
    virtual std::int32_t CheckResponse() { return 0; }
    virtual std::int32_t ReadStatus() { return 0; }

    static bool GetMarginConfig(std::int32_t id, MarginConfig& out, std::uint8_t b0, std::uint8_t b4,
                                std::uint8_t b5);

    std::int32_t GetId() const { return m_id; }
    const MarginConfig& GetConfig() const { return m_config; }

protected:
    std::int32_t m_id;
    CUSBPort* m_pPort;
    std::uint8_t m_reverseLanes;
    std::uint8_t m_laneCount;
    MarginConfig m_config;
};

class CUSBPortMargin {
public:
    using Lanes = std::vector<std::uint8_t>;
    using Capabilities = std::array<std::uint8_t, 15>;

    explicit CUSBPortMargin(CUSBPort* port) : m_pPort(port) {}
    CUSBPortMargin(const CUSBPortMargin&) = delete;
    CUSBPortMargin& operator=(const CUSBPortMargin&) = delete;
    virtual ~CUSBPortMargin() = default;

    virtual std::int32_t MarginLink(std::uint32_t laneMask, std::uint8_t target);
    virtual CUSBMarginCommand* GetCommand(std::int32_t id);
    virtual std::int32_t QueryLaneCapabilites(const Lanes& lanes, std::uint8_t target) = 0;
    virtual std::int32_t QueryFirst() { return 0; }
    virtual std::int32_t QuerySecond() { return 0; }
    virtual void SetLaneCapability(std::uint8_t lane, std::int32_t id, std::uint8_t value);
    virtual std::uint8_t CheckCapability(std::uint8_t lane, std::uint32_t mask);
    virtual std::int32_t StepMargin(std::uint8_t lane, std::uint8_t target, std::uint8_t step, int direction,
                                    std::uint32_t& errorCount) = 0;
    virtual std::int32_t MarginPerLane(std::uint8_t lane, std::uint8_t target);
    virtual std::int32_t CheckMarginPreCondition() { return -9; }
    virtual std::int32_t MarginPerLaneRight(std::uint8_t lane, std::uint8_t target) = 0;
    virtual std::int32_t MarginPerLaneLeft(std::uint8_t lane, std::uint8_t target) = 0;
    virtual std::int32_t MarginPerLaneHigh(std::uint8_t lane, std::uint8_t target) = 0;
    virtual std::int32_t MarginPerLaneLow(std::uint8_t lane, std::uint8_t target) = 0;
    virtual bool IsLinkFailure(std::int32_t code) { return code == -4 || code == -3; }
    virtual double GetMarginParameter() { return m_marginParameter; }
    virtual void InitActiveLanes(std::uint8_t count);
    virtual bool InitCheck() = 0;
    virtual void CreateAllCommands();
    virtual void TimingStepsToUI(std::uint8_t lane, std::uint8_t steps, float& ui);
    virtual void VoltageStepsToMV(std::uint8_t lane, std::uint8_t steps, float& mv);
    virtual void LogLanes(const std::string& title, const Lanes& lanes);
    virtual void GenerateReport(const Lanes& lanes, const char* name);
    virtual bool GetReportDirectory(std::string& dir);
    virtual bool RemoveDirectoryTree(const std::string& path);
    virtual void WriteResults2DCsv(const Lanes& lanes);

    USBPortMarginResult& GetResultRecord() { return m_result; }
    const Lanes& GetActiveLanes() const { return m_activeLanes; }
    std::size_t CommandCount() const { return m_commands.size(); }

protected:
    CUSBPort* m_pPort = nullptr;
    USBPortMarginResult m_result;
    std::map<std::int32_t, std::unique_ptr<CUSBMarginCommand>> m_commands;
    std::map<std::uint8_t, Capabilities> m_laneCaps;
    Lanes m_activeLanes;
    std::int32_t m_bstrapReverseLanes = 0;
    double m_marginParameter = 0.0;
};
