// The hardware-identity control of the Tarsa2x GPUs: compute-unit counts from the shader-array registers
// and the EVV parameters from the fuses.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/HWIDControl.h"

class CRegAccessSeq;
class CTarsa21GraphicsDevice;

class CTarsa21HWIDControl : public CHWIDControl {
public:
    // Graphics register dword indexes the compute-unit queries use.
    static constexpr std::uint32_t GRBM_GFX_INDEX = 0xC200;
    static constexpr std::uint32_t CC_GC_SA_UNIT_DISABLE = 0x2249;
    static constexpr std::uint32_t GC_USER_SA_UNIT_DISABLE = 0x224A;
    static constexpr std::uint32_t CC_GC_SHADER_ARRAY_CONFIG = 0x226F;
    static constexpr std::uint32_t GC_USER_SHADER_ARRAY_CONFIG = 0x2270;
    static constexpr std::uint32_t SPI_LB_WGP_MASK = 0x24D5;

    // Reads the two EVV algorithm revisions; the device must outlive the control.
    explicit CTarsa21HWIDControl(CTarsa21GraphicsDevice* device);

    bool GetShaderConfig(char*, std::uint32_t) override { return false; }
    bool GetSIMDConfig(char*, std::uint32_t) override { return false; }
    bool GetHWInfoItem1(std::uint32_t&) override { return false; }
    bool GetStreamProcessorCount(std::uint32_t& count) override;
    bool GetActiveCUCount(std::uint32_t& count) override;
    // "<n> Active CUs" when the buffer holds the text and its NUL; false (buffer unchanged) when the count
    // fails or the buffer is too short.
    bool GetCUConfig(char* buffer, std::uint32_t length) override;
    bool GetHWInfoItem4(std::uint32_t&) override { return false; }
    bool GetLeakageID(std::uint32_t& id) override { return ReadLeakageIdFuse(id, false); }
    bool GetLeakageCurrentValue(float& value) override { return GetFTLeakage(value, false); }
    bool GetLeakageIDSOC(std::uint32_t& id) override { return ReadLeakageIdFuse(id, true); }
    bool GetLeakageCurrentValueSOC(float& value) override { return GetFTLeakage(value, true); }
    using CHWIDControl::GetEVVParameter;
    // Ids 0..8 graphics, 18..26 SOC; false without writing for any other id.
    bool GetEVVParameter(std::uint32_t id, float& value) override;
    bool GetEVVROperDPMState(std::uint32_t, std::uint32_t, std::uint32_t&, float) override { return false; }
    bool GetVDDCPowerPerDPMState(std::uint32_t, std::uint32_t, std::uint32_t&) override { return false; }
    bool GetNumActiveCUCount(std::uint32_t& count) override;

    // Domain false: graphics, true: SOC. A revision outside the chip's ranges writes 0 and answers false.
    virtual bool ReadLeakageIdFuse(std::uint32_t& id, bool soc);
    virtual bool GetFTLeakage(float& value, bool soc);
    virtual bool GetCACm(float& value, bool soc);
    virtual bool GetCACb(float& value, bool soc);
    virtual bool GetASICRO(float& value, bool soc);
    virtual bool GetKtBeta(float& value, bool soc);
    virtual bool GetLkgWS0(float& value, bool soc);
    virtual bool GetKvM(float& value, bool soc);
    virtual bool GetKvB(float& value, bool soc);
    virtual bool GetEVVAlgorithmRevision(float& value, bool soc);

    std::int32_t GetEVVRevision(bool soc) const { return soc ? m_nEVVSocRevision : m_nEVVRevision; }
    const std::vector<std::uint32_t>& GetShaderArrayConfig() const { return m_ShaderArrayConfig; }

    // Parameters of the range table.
    enum Parameter { CACM, CACB, KT_BETA, LKG_WS0, KV_M, KV_B, FT_LEAKAGE, ASIC_RO };

private:
    void CaptureShaderArrayConfig();
    int chip() const;
    std::uint32_t blockStart(bool soc) const;
    bool readField(std::uint32_t firstInBlock, std::uint32_t width, bool soc, std::uint64_t& raw);
    // The (max, min) of a parameter for the domain's stored revision; false when refused.
    bool range(Parameter parameter, bool soc, float& maximum, float& minimum) const;
    bool decode(Parameter parameter, std::uint32_t firstInBlock, bool soc, float& value);

    CTarsa21GraphicsDevice* m_pTarsaDevice;
    std::int32_t m_nEVVRevision = -1;
    std::int32_t m_nEVVSocRevision = -1;
    std::uint32_t m_nShaderEngines = 0;
    std::uint32_t m_nArraysPerEngine = 0;
    std::uint32_t m_nCUsPerWGP = 0;
    std::uint32_t m_nWGPsPerArray = 0;
    bool m_bTarsa21 = false, m_bTarsa22 = false, m_bTarsa23 = false, m_bTarsa24 = false;
    bool m_bShaderArrayConfigCaptured = false;
    std::vector<std::uint32_t> m_ShaderArrayConfig;
    CRegAccessSeq* m_pGfxAccess = nullptr;
};
