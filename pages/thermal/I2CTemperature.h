// Board temperatures read from I2C sensor chips on a GPU's line: LM96163, EMC1414, TMP102 and TMP4xx.
// Each quantity owns its chip object; the bus object is the page's, one per device.
#pragma once

#include "thermal/ThermalBase.h"

#include <memory>

#include "api/ELNDG_I2C.h"

class CTSLM96163RemoteTemperature : public CThermalBase {
public:
    CTSLM96163RemoteTemperature(CAbstractListUI* list, int index, CELNDG_I2C* bus, std::uint32_t lineId,
                                std::uint8_t address, std::uint8_t expectedId);
    CTSLM96163RemoteTemperature(CAbstractListUI* list, int index, CELNDG_I2C* bus, std::uint32_t lineId,
                                const std::string& name, std::uint8_t address, std::uint8_t expectedId);
    void Sample(std::FILE* file) override;
    bool Detect() override;
    // Rates above 9 become 9; written to 0x04 and 0x0F. Answers the second write.
    void SetConversionRate(std::uint8_t rate) override { SetRate(rate); }
    bool SetRate(std::uint8_t rate);
    virtual bool SetModeBit(bool on);
    virtual bool IsModeBitSet();

private:
    std::unique_ptr<CELNDG_I2C_LM63_compatible> m_pChip;
    CELNDG_I2C* m_pBus;
};

class CTSEMC1414RemoteTemperature : public CThermalBase {
public:
    CTSEMC1414RemoteTemperature(CAbstractListUI* list, int index, CELNDG_I2C* bus, std::uint32_t lineId,
                                std::uint8_t address, const std::string& name, std::int32_t channel,
                                std::uint8_t expectedId);
    CTSEMC1414RemoteTemperature(CAbstractListUI* list, int index, CELNDG_I2C* bus, std::uint32_t lineId,
                                std::uint8_t address, std::uint8_t expectedId);
    void Sample(std::FILE* file) override;
    bool Detect() override;
    void SetConversionRate(std::uint8_t rate) override { SetRate(rate); }
    bool SetRate(std::uint8_t rate);

private:
    std::unique_ptr<CELNDG_I2C_LM63_compatible> m_pChip;
    CELNDG_I2C* m_pBus;
    std::int32_t m_nChannel;
};

class CTSTMP102RemoteTemperature : public CThermalBase {
public:
    CTSTMP102RemoteTemperature(CAbstractListUI* list, int index, DeviceData* device, CELNDG_I2C* bus,
                               std::uint32_t lineId, std::uint32_t address, const std::string& name);
    void Sample(std::FILE* file) override;
    bool Detect() override { return m_pChip->Detect(); }

private:
    DeviceData* m_pDevice;
    std::unique_ptr<CELNDG_I2C_TMP102> m_pChip;
};

class CTSTMP4xxRemoteTemperature : public CThermalBase {
public:
    CTSTMP4xxRemoteTemperature(CAbstractListUI* list, int index, CELNDG_I2C* bus, std::uint32_t lineId,
                               std::uint8_t address, std::uint8_t model);
    void Sample(std::FILE* file) override;
    bool Detect() override { return m_pChip->Detect(); }

private:
    std::unique_ptr<CELNDG_I2C_TMP4xx> m_pChip;
};
