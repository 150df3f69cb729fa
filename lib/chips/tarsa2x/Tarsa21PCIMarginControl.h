// Receiver lane margining of the Tarsa21 GPU: the margining ports (device 0x1478 bridges on the GPU's own
// path), their details, the user's parameters and the one- and two-dimensional runs on a port.
#pragma once

#include "controls/PCIEMarginControl.h"
#include "controls/margin/MarginParameters.h"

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
    // Stored in the control's parameter set (MarginParameterSet::Set) and handed to a port before its run.
    bool PCIEMarginSetParameter(std::uint32_t id, double* value, std::uint32_t c) override;

    bool EnumerateEPDevices();
    CTarsa21EPPort* GetPort(std::uint8_t index) const;
    CTarsa21PciePortMargin* GetPortMargin(std::uint8_t index) const;
    vestrel::CPCIDevice* GetUpstreamPort() const { return m_pUpstreamPort; }
    std::uint32_t GetMarginBer() const { return m_parameters.Value(0); }
    double GetDwellTime() const { return m_parameters.DwellTime(); }
    std::uint32_t GetErrorCount() const { return m_parameters.Value(2); }
    bool IsMarginBerSet() const { return m_parameters.IsSet(0); }
    bool IsParallel() const { return m_parameters.Parallel(); }

private:
    CTarsa21PciePortMargin* MarginOf(std::uint8_t index);

    std::map<std::uint8_t, std::unique_ptr<CTarsa21PciePortMargin>> m_portMargins;
    std::vector<std::unique_ptr<CTarsa21EPPort>> m_portDevices;
    CTarsa21GraphicsDevice* m_pGraphicsDevice;
    vestrel::CPCIDevice* m_pUpstreamPort = nullptr;
    MarginParameterSet m_parameters;
};
