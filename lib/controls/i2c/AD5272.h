// A rail set by a digital potentiometer (1024 or 256 positions) in its regulator's feedback network:
// volts to a wiper code through the voltage lookup file when it holds a match, else through the board's
// network and the potentiometer's end-to-end resistance.
#pragma once

#include "controls/i2c/RegisterVoltageControl.h"

#include <cstdint>
#include <memory>

class CGraphicsDevice;
class CPOTConfig;
class CVoltageLookupFile;

class CI2CVoltageControlAD5272 : public CI2CVoltageControl {
public:
    static constexpr double kEndToEndOhms = 20000.0;

    // address: the 7-bit address (every transfer uses twice its value); network: owned, may be null;
    // lookup: not owned, may be null or hold no path; resolution 1: 10-bit wiper codes, 2: 8-bit.
    CI2CVoltageControlAD5272(CGraphicsDevice* device, CI2CControl* i2c, std::int32_t line, std::int32_t address,
                             CVoltageLookupFile* lookup, CPOTConfig* network, std::int32_t resolution);
    ~CI2CVoltageControlAD5272() override;
    bool SetVolt(double volts) override;
    bool GetVolt(double* volts) override;
    bool Detect() override;

private:
    bool Command(std::uint8_t first, std::uint8_t second);
    static void Error(const std::string& text);

    CGraphicsDevice* m_pDevice;
    std::int32_t m_nAddress;
    std::int32_t m_nLine;
    std::unique_ptr<CPOTConfig> m_pNetwork;
    CVoltageLookupFile* m_pLookup;
    double m_dEndToEnd = kEndToEndOhms;
    bool m_bDetected = false;
    std::int32_t m_nResolution;
};
