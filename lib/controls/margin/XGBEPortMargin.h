// 10G Ethernet receiver margining: the port and the per-port run; the chip class margins each lane.
#pragma once

#include "controls/margin/SerialPort.h"
#include "controls/margin/USBPortMarginResult.h"
#include "pci/PCIDevice.h"

#include <cstdint>
#include <string>
#include <vector>

class CRegControl;

class CXGBEPort : public vestrel::CPCIDevice {
public:
    CXGBEPort(CRegControl* regControl, const vestrel::CPCIDevice& function);
    ~CXGBEPort() override = default;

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

protected:
    CRegControl* m_pRegControl = nullptr;
    std::uint32_t m_PortBase = 0;
    std::uint32_t m_SecondBase = 0;
    std::uint32_t m_CoreBase = 0;
    std::uint32_t m_linkSpeedSetting = 0;
    std::uint32_t m_portDevId = 0;
    SerialPortLocation m_location;
};

class CXGBEPortMargin {
public:
    using Lanes = std::vector<std::uint8_t>;

    explicit CXGBEPortMargin(CXGBEPort* port) : m_pPort(port) {}
    CXGBEPortMargin(const CXGBEPortMargin&) = delete;
    CXGBEPortMargin& operator=(const CXGBEPortMargin&) = delete;
    virtual ~CXGBEPortMargin() = default;

    virtual std::int32_t MarginLink(std::uint32_t laneMask);
    // Margins one lane and appends its results; -3 a speed downgrade.
    virtual std::int32_t MarginPerLane(std::uint8_t lane) = 0;
    virtual bool IsLinkFailure(std::int32_t code) { return code == -4 || code == -3; }
    virtual double GetMarginParameter() { return m_marginParameter; }
    virtual void InitActiveLanes(std::uint8_t count);
    virtual bool InitCheck() = 0;
    virtual void TimingStepsToUI(std::uint8_t, std::uint8_t, float& ui) { ui = 0.0f; }
    virtual void VoltageStepsToMV(std::uint8_t, std::uint8_t, float& mv) { mv = 0.0f; }
    virtual void LogLanes(const std::string& title, const Lanes& lanes);
    virtual void GenerateReport(const Lanes& lanes, const char* name);
    virtual bool GetReportDirectory(std::string& dir);
    virtual bool RemoveDirectoryTree(const std::string& path);
    virtual void WriteResults2DCsv(const Lanes& lanes);

    XGBEPortMarginResult& GetResultRecord() { return m_result; }

protected:
    CXGBEPort* m_pPort = nullptr;
    XGBEPortMarginResult m_result;
    Lanes m_activeLanes;
    double m_marginParameter = 0.0;
};
