// The display-controller underflow counters and the display status control of the Tarsa2x GPUs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/DCCounterControl.h"
#include "controls/DisplayControl.h"

class CTarsa21DCCounterControl : public CDCCounterControl {
public:
    static constexpr std::uint32_t MAX_CONTROLLERS = 6;
    static constexpr std::uint32_t COUNTER_CONTROL = 0x39F1;

    // Finds the active display controllers once.
    explicit CTarsa21DCCounterControl(CGraphicsDevice* device);

    // Out-of-range controller and counter indexes throw std::out_of_range naming the operation.
    std::string GetCounterName(std::uint32_t index) override;
    bool RefreshCounter(std::uint32_t controller) override;
    std::uint32_t ReadCounter(std::uint32_t controller, std::uint32_t counter) override;
    bool ResetCounter(std::uint32_t controller) override;
    bool EnableCounter(std::uint32_t controller, bool enable) override;
    bool GetStatus(std::uint32_t controller) override;
    std::string GetCommonCounterName(std::uint32_t index) override;
    bool RefreshCommonCounters() override { return true; }
    std::uint32_t ReadCommonCounter(std::uint32_t) override { return 0; }
    bool ResetCommonCounters() override;
    bool SetCounterParameter(bool value) override;
    bool GetCounterParameter() override { return m_nCounterParameter != 0; }
    bool SetCounterMode(bool on) override;
    bool SetCommonCounterSource(std::uint32_t controller) override;
    bool SetCounterControlFlag(bool on) override;
    bool GetCounterControlFlag() override;
    bool GetExtendedStatus(std::uint32_t controller, std::uint32_t* status) override;
    bool ResetExtendedStatus(std::uint32_t) override { return true; }
    void DetectControllers();

    struct Controller {
        std::uint32_t number, dchub, otc;
    };
    const std::vector<Controller>& GetControllers() const { return m_Controllers; }

private:
    const Controller& At(std::uint32_t controller, const char* operation) const;
    void ClearUnderflow(const Controller& c, std::uint32_t dchub, std::uint32_t otc);

    std::vector<Controller> m_Controllers;
    std::vector<std::string> m_CommonStatusNames, m_CommonCounterNames, m_StatusNames, m_CounterNames;
    std::vector<std::uint32_t> m_CommonCounterValues;
    std::uint32_t m_nCountersPerController = 0;
    std::vector<std::uint32_t> m_CounterValues;
    std::vector<bool> m_ControllerEnabled;
    std::uint32_t m_nCounterParameter = 0;
};

class CTarsa21DisplayControl : public CDisplayControl {
public:
    static constexpr std::uint32_t HDCP_KEY_LOW = 0x557F;
    static constexpr std::uint32_t HDCP_KEY_HIGH = 0x5580;

    explicit CTarsa21DisplayControl(CGraphicsDevice* device) : m_pDevice(device) {}
    // Id 2: 1 when the HDCP key holds exactly 20 ones and bits 8..31 of its high register are 0. Ids 0 and 1
    // (the key's bits) are not handed out: false, result 0.
    bool DisplayGetStatus(std::uint32_t statusId, std::uint32_t* value) override;

private:
    CGraphicsDevice* m_pDevice;
};
