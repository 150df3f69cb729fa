// The video decoder (JOQ) and encoder (JEZ) status controls of the Tarsa2x GPUs.
#pragma once

#include <cstdint>

#include "controls/JOQControl.h"

class CGraphicsDevice;

class CTarsa21JOQControl : public CJOQControl {
public:
    static constexpr std::uint32_t JOQ_PGFSM_STATUS = 0x7E01;
    static constexpr std::uint32_t JOQ_DPG_CLK_EN_VCPU_REPORT = 0x7E3C;
    static constexpr std::uint32_t JOQ_JRBC_STATUS = 0x7909;
    // Instance n of the codec block is addressed n x this above instance 0.
    static constexpr std::uint32_t INSTANCE_STRIDE = 0xA200;

    explicit CTarsa21JOQControl(CGraphicsDevice* device) : m_pDevice(device) {}

    // 2 on a Tarsa21, else 1.
    std::uint8_t GetJOQInstanceCount() override;
    bool IsJOQPoweredOff(std::uint32_t instance) override;
    bool GetJOQStatus(std::uint32_t) override { return true; }
    bool IsJOQActive(std::uint32_t instance) override;
    bool GetVCPUStatus(std::uint32_t instance, std::uint32_t* result) override;
    bool GetJpegDecodeStatus(std::uint32_t instance, std::uint32_t* result) override;
    bool IsDecodeErrorDetected(std::uint32_t instance) override;
    std::uint8_t IsJOQFeatureSupported(std::uint32_t) override { return 1; }
    bool ClearDecodeError(std::uint32_t instance) override;
    std::uint8_t IsJOQControlSWCounterEnabled(std::uint32_t) override { return m_nEnableFlag; }
    std::uint32_t GetDecodeErrorSWCounter(std::uint32_t, std::uint32_t) override { return m_nDecodeErrorSWCounter; }
    bool RefreshDecodeErrorSWCounter(std::uint32_t instance) override;
    bool ResetDecodeErrorSWCounter(std::uint32_t) override;
    bool SetJOQControlSWCounterEnabled(bool enable, std::uint32_t) override;

private:
    std::uint32_t Reg(std::uint32_t offset, std::uint32_t instance) const { return offset + instance * INSTANCE_STRIDE; }

    CGraphicsDevice* m_pDevice;
    std::uint32_t m_nDecodeErrorSWCounter = 0;
    std::uint8_t m_nEnableFlag = 0;
};

class CTarsa21JEZControl : public CJEZControl {
public:
    explicit CTarsa21JEZControl(CGraphicsDevice* device) : m_pDevice(device) {}

    std::uint8_t GetJEZInstanceCount() override;
    bool IsJEZPoweredOff(std::uint32_t instance) override;
    bool GetJEZStatus(std::uint32_t) override { return true; }
    bool IsJEZActive(std::uint32_t instance) override;

private:
    std::uint32_t m_nInstanceStride = 0xA200;
    CGraphicsDevice* m_pDevice;
};
