// The hardware-voltage shells the Tarsa2x device hands out: each chip's SVI2 voltage control with the SOC and
// memory-interface rail entries and the lookup-file entries routed to it.
#pragma once

#include "chips/tarsa2x/power/Tarsa2xSVI2VoltageControl.h"

template <class SVI2> class CTarsa2xHWVoltageShell : public SVI2 {
public:
    using SVI2::SVI2;

    double GetVDDCR_SOC() override { return this->GetVDDC(); }
    bool SetVDDCR_SOC(double volts) override { return this->SetVDDC(volts); }
    double GetVDDCR_SOC_Measured() override { return this->GetVDDCMeasured(); }
    double GetVDDCR_SOC_Current() override { return this->GetVDDCCurrent(); }
    double GetVDDCI_MEM() override { return this->GetVDDCI(); }
    bool SetVDDCI_MEM(double volts) override { return this->SetVDDCI(volts); }
    double GetVDDCI_MEM_Measured() override { return this->GetVDDCIMeasured(); }
    double GetVDDCI_MEM_Current() override { return this->GetVDDCICurrent(); }
    // Rail 2 is MVDDC's potentiometer file, rail 1 VDDCI's; any other rail: false.
    bool LoadVoltageLookupTable(std::int32_t rail, const char* path) override
    {
        if (rail == 2)
            return this->SetMVDDCLookupFile(path);
        if (rail == 1)
            return this->SetVDDCILookupFile(path);
        return false;
    }
    std::uint32_t CheckRailDefault(std::int32_t rail) override
    {
        const std::uint32_t base = SVI2::CheckRailDefault(rail);
        if (rail == 0)
            return base | 0x24u;
        if (rail >= 1 && rail <= 4)
            return base | 0x20u;
        return base;
    }
    bool LoadMVDDCLookupFileAgain(const char* path) override { return this->SetMVDDCLookupFile(path); }
    bool LoadVDDCILookupFileAgain(const char* path) override { return this->SetVDDCILookupFile(path); }
    virtual double GetLeakageVDDCAgain() { return this->GetLeakageVDDC(); }
    virtual double GetLeakageVDDCIAgain() { return this->GetLeakageVDDCI(); }
};

class CTarsa21HWVoltageControl final : public CTarsa2xHWVoltageShell<CTarsa21SVI2VoltageControl> {
public:
    using CTarsa2xHWVoltageShell::CTarsa2xHWVoltageShell;
};
class CTarsa22HWVoltageControl final : public CTarsa2xHWVoltageShell<CTarsa22SVI2VoltageControl> {
public:
    using CTarsa2xHWVoltageShell::CTarsa2xHWVoltageShell;
};
class CTarsa23HWVoltageControl final : public CTarsa2xHWVoltageShell<CTarsa23SVI2VoltageControl> {
public:
    using CTarsa2xHWVoltageShell::CTarsa2xHWVoltageShell;
};
class CTarsa24HWVoltageControl final : public CTarsa2xHWVoltageShell<CTarsa24SVI2VoltageControl> {
public:
    using CTarsa2xHWVoltageShell::CTarsa2xHWVoltageShell;
};
