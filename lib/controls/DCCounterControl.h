// The display-controller counter control base: per-controller and common counters of the display engine.
#pragma once

#include <cstdint>
#include <string>

class CGraphicsDevice;

// The counter operations are the family's; any of them may throw.
class CDCCounterControl {
public:
    explicit CDCCounterControl(CGraphicsDevice* device) : m_pDevice(device) {}
    virtual ~CDCCounterControl();
    CDCCounterControl(const CDCCounterControl&) = delete;
    CDCCounterControl& operator=(const CDCCounterControl&) = delete;

    virtual std::string GetCounterName(std::uint32_t index) = 0;
    // Latches the counters of a controller.
    virtual bool RefreshCounter(std::uint32_t controller) = 0;
    virtual std::uint32_t ReadCounter(std::uint32_t controller, std::uint32_t counter) = 0;
    virtual bool ResetCounter(std::uint32_t controller) = 0;
    virtual bool EnableCounter(std::uint32_t controller, bool enable) = 0;
    virtual bool GetStatus(std::uint32_t controller) = 0;
    virtual std::string GetCommonCounterName(std::uint32_t index) = 0;
    virtual bool RefreshCommonCounters() = 0;
    virtual std::uint32_t ReadCommonCounter(std::uint32_t counter) = 0;
    virtual bool ResetCommonCounters() = 0;
    // Enable and status of the common counters.
    virtual bool SetCounterParameter(bool enable) = 0;
    virtual bool GetCounterParameter() = 0;
    // The software-counter mode.
    virtual bool SetCounterMode(bool software) = 0;
    // The software-counter mode flag.
    virtual bool GetSWCounterStatus();
    // Whether the common counters' source can be selected.
    virtual bool GetCommonCounterSourceSelSupport();
    virtual bool SetCommonCounterSource(std::uint32_t source) = 0;
    // Urgent-only counting.
    virtual bool SetCounterControlFlag(bool urgentOnly) = 0;
    virtual bool GetCounterControlFlag() = 0;
    virtual bool GetExtendedStatus(std::uint32_t controller, std::uint32_t* status) = 0;
    virtual bool ResetExtendedStatus(std::uint32_t controller) = 0;

    // Other names callers use for the same operations.
    bool IsCounterMode() { return GetSWCounterStatus(); }
    bool GetCounterMode() { return GetSWCounterStatus(); }
    bool IsCounterControlReady() { return GetCommonCounterSourceSelSupport(); }
    bool SetUrgentOnly(bool urgentOnly) { return SetCounterControlFlag(urgentOnly); }
    bool GetUrgentOnly() { return GetCounterControlFlag(); }

    CGraphicsDevice* GetDevice() const { return m_pDevice; }

    // Read directly by the flat interfaces.
    std::uint32_t m_nCommonCounterCount = 0;
    std::uint32_t m_nCounterCount = 0;
    std::uint32_t m_nControllerCount = 0;

protected:
    CGraphicsDevice* m_pDevice;
    bool m_bSWCounterMode = false;
    bool m_bSourceSelectSupported = false;
};
