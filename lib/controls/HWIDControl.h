// The hardware-identity control base: video BIOS part number and ROM data, compute-unit counts, leakage
// ids and EVV parameters, with the EVV fuse decoding functions the families share.
#pragma once

#include <cstdint>
#include <string>

class CGraphicsDevice;

class CHWIDControl {
public:
    explicit CHWIDControl(CGraphicsDevice* device) : m_pDevice(device) {}
    virtual ~CHWIDControl();
    CHWIDControl(const CHWIDControl&) = delete;
    CHWIDControl& operator=(const CHWIDControl&) = delete;

    // The video BIOS part number in lower case; false without an image.
    virtual bool GetBiosPN(std::string& text);
    // The ROM's PCI data structure: its ids, and up to length (at most 24) bytes as text; false without an
    // image or when the structure lies outside it.
    virtual bool GetROMInfo(char* buffer, std::uint32_t length, std::uint16_t& vendorId, std::uint16_t& deviceId);
    virtual bool GetShaderConfig(char* buffer, std::uint32_t length);
    virtual bool GetShaderEngineInfo();
    virtual bool GetSIMDConfig(char* buffer, std::uint32_t length);
    virtual bool GetSIMDInfo();
    virtual bool GetHWInfoItem1(std::uint32_t& value) = 0;
    virtual bool GetStreamProcessorCount(std::uint32_t& count);
    virtual bool GetActiveCUCount(std::uint32_t& count) = 0;
    virtual bool GetActiveCUCountByInstance(std::uint32_t& count, std::uint32_t instance);
    virtual bool GetCUConfigFused(std::uint32_t& count);
    virtual bool GetCUConfig(char* buffer, std::uint32_t length);
    virtual bool GetCUInfo();
    virtual bool GetHWInfoItem4(std::uint32_t& value);
    virtual bool IsEVVConfigSupported();
    virtual bool GetEVVConfig(std::int32_t& config);
    // Sets the EVV-initialised flag; true.
    virtual bool InitializeEVV();
    // The device's stored values; true unless they are 0.
    virtual bool GetLeakageID(std::uint32_t& id);
    virtual bool GetLeakageCurrentValue(float& value);
    // Write 0; false.
    virtual bool GetLeakageIDSOC(std::uint32_t& id);
    virtual bool GetLeakageCurrentValueSOC(float& value);
    virtual bool GetTGP(std::uint32_t& value);
    virtual bool GetEVVParameter(std::uint32_t id, std::uint32_t& first, std::uint32_t& second);
    virtual bool GetEVVParameter(std::uint32_t id, float& value);
    virtual bool GetEVVInfoA();
    virtual bool GetEVVParam(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::int32_t& value);
    virtual bool GetEVVInfoB();
    virtual bool GetEVVROperDPMState(std::uint32_t first, std::uint32_t second, std::uint32_t& value, float factor) = 0;
    virtual bool GetVDDCPowerPerDPMState(std::uint32_t first, std::uint32_t second, std::uint32_t& value) = 0;
    virtual bool GetNumActiveCUCount(std::uint32_t& count);

    // Other names callers use for the same operations.
    bool GetCUCount(std::uint32_t& count) { return GetActiveCUCount(count); }
    bool GetTotalCUCount(std::uint32_t& count) { return GetActiveCUCount(count); }
    bool GetLeakageValue(float& value) { return GetLeakageCurrentValue(value); }
    bool GetBiosInfo(char* buffer, std::uint32_t length, std::uint16_t& vendorId, std::uint16_t& deviceId)
    {
        return GetROMInfo(buffer, length, vendorId, deviceId);
    }

    // Fuse field span between two (dword, bit) positions; 0 and nothing written for a refused span.
    static std::int32_t GetFuseBitSpan(std::uint32_t startDword, std::uint32_t startBit, std::uint32_t endDword,
                                       std::uint32_t endBit, std::uint32_t* first, std::uint32_t* last);
    static float DecodeLinearFuse(float raw, float bits, float maximum, float minimum);
    static float DecodeLogisticFuse(float raw, float bits, float maximum, float minimum);
    static float DecodeLogFuse(std::uint64_t raw, float bits, float maximum, float minimum);
    // IEEE 754 binary16 to binary32.
    static float HalfToFloat(std::uint16_t half);

    bool IsEVVInitialized() const { return m_bEVVInitialized; }
    const std::uint8_t* GetStoredROMInfo() const { return m_ROMInfo; }
    CGraphicsDevice* GetDevice() const { return m_pDevice; }

protected:
    bool m_bEVVInitialized = false;
    CGraphicsDevice* m_pDevice;
    std::uint8_t m_ROMInfo[24] = {};
};
