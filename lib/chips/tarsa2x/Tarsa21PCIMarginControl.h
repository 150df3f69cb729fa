// Receiver lane margining of the Tarsa21 GPU: the margining ports (device 0x1478 bridges on the GPU's own
// path), their details, the user's parameters and the one- and two-dimensional runs on a port.
#pragma once

#include "controls/PCIEMarginControl.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CTarsa21GraphicsDevice;
class CTarsa21EPPort;
class CTarsa21PciePortMargin;
namespace vestrel {
class CPCIDevice;
}

class CTarsa21PCIMarginControl : public CPCIEMarginControl {
public:
    // The device is not owned and must outlive the control.
    explicit CTarsa21PCIMarginControl(CTarsa21GraphicsDevice* device);
    ~CTarsa21PCIMarginControl() override;
    CTarsa21PCIMarginControl(const CTarsa21PCIMarginControl&) = delete;
    CTarsa21PCIMarginControl& operator=(const CTarsa21PCIMarginControl&) = delete;

    // False when the GPU's function, its parent, its grandparent or its register control is missing.
    bool Init() override;
    bool GetPortCount(std::uint64_t* count) override;
    // Detail 0 the port's location (bus << 16 | device << 8 | function), 2 link speed, 3 negotiated width,
    // 4 power state, 5 LTSSM state, 8 ESM data rate; others leave the value. False for a port index out of
    // range or a null value.
    bool GetPortDetails(std::uint32_t item, std::uint32_t port, std::uint32_t* value) override;
    // -1 for a port index out of range; the lane-by-lane run's status, or all lanes together (parallel):
    // a negative result of that run, else 0.
    std::int32_t MarginPort(std::uint8_t port, std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                            std::int32_t marginBer) override;
    std::int32_t MarginPort2D(std::uint8_t port, std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                              std::int32_t marginBer, std::uint64_t reserved, std::int32_t reservedFlag) override;
    // Ids 0 and 2-5 take finite values 0 .. 2^31 - 1 (truncated), id 1 finite values >= 0, id 6 no value;
    // a null value restores the default. False (Error line, nothing changed) for a value out of range.
    bool PCIEMarginSetParameter(std::uint32_t id, double* value, std::uint32_t c) override;

    bool EnumerateEPDevices();
    CTarsa21EPPort* GetPort(std::uint8_t index) const;
    CTarsa21PciePortMargin* GetPortMargin(std::uint8_t index) const;
    vestrel::CPCIDevice* GetUpstreamPort() const { return m_pUpstreamPort; }
    std::uint32_t GetMarginBer() const { return m_marginBer; }
    double GetDwellTime() const { return m_dwellTime; }
    std::uint32_t GetErrorCount() const { return m_errCnt; }
    bool IsMarginBerSet() const { return m_marginBerSet; }
    bool IsParallel() const { return m_bParallel; }

private:
    CTarsa21PciePortMargin* MarginOf(std::uint8_t index);

    std::map<std::uint8_t, std::unique_ptr<CTarsa21PciePortMargin>> m_portMargins;
    std::vector<std::unique_ptr<CTarsa21EPPort>> m_portDevices;
    CTarsa21GraphicsDevice* m_pGraphicsDevice;
    vestrel::CPCIDevice* m_pUpstreamPort = nullptr;
    double m_dwellTime = 1.0;
    bool m_dwellTimeSet = false;
    std::uint32_t m_errCnt = 5;
    bool m_errCntSet = false;
    std::uint32_t m_marginBer = 10;
    bool m_marginBerSet = false;
    std::uint32_t m_maxTimingSteps = 0xFFFF;
    bool m_maxTimingStepsSet = false;
    std::uint32_t m_maxVoltageSteps = 0xFFFF;
    bool m_maxVoltageStepsSet = false;
    std::uint32_t m_voltageStepSize = 1;
    bool m_voltageStepSizeSet = false;
    bool m_bParallel = false;
};
