// Activity and status quantities of the thermal page: GPU activity by four methods, active compute units,
// the SPLL power-down status and the video codec's activity.
#pragma once

#include "thermal/ThermalBase.h"

#include "api/Vestrel.h"

// Activity quantities summarise by maximum and minimum.
class CTSActivityBase : public CThermalBase {
public:
    void PrintSummaryCSVHeader(std::FILE* file) override;

protected:
    using CThermalBase::CThermalBase;
};

class CTSGPUActivity : public CTSActivityBase {
public:
    CTSGPUActivity(CAbstractListUI* list, int index, DeviceData* device, std::int32_t type);
    void SetEnabled(bool enabled) override;
    bool Detect() override;
    void Sample(std::FILE* file) override;
    void PrintSummaryCSV(std::FILE* file) override;
    void PrintSummary(std::FILE* file) override;

private:
    DeviceData* m_pDevice;
    std::int32_t m_nType;
};

class CTSNumActiveCUs : public CTSActivityBase {
public:
    CTSNumActiveCUs(CAbstractListUI* list, int index, DeviceData* device);
    bool Detect() override;
    void Sample(std::FILE* file) override;
    void PrintSummaryCSV(std::FILE* file) override;
    void PrintSummary(std::FILE* file) override;

private:
    DeviceData* m_pDevice;
};

class CTSSPLLPowerDown : public CTSActivityBase {
public:
    CTSSPLLPowerDown(CAbstractListUI* list, int index, DeviceData* device);
    bool Detect() override;
    void Sample(std::FILE* file) override;
    void PrintSummaryCSV(std::FILE* file) override;
    void PrintSummary(std::FILE* file) override;

private:
    DeviceData* m_pDevice;
};

// The codec monitor of a device runs while at least one of its codec quantities is enabled.
class CTSJIRActivity : public CTSActivityBase {
public:
    CTSJIRActivity(CAbstractListUI* list, int index, std::uint32_t mq2, std::int32_t activity, const std::string& name);
    CTSJIRActivity(CAbstractListUI* list, int index, std::uint32_t mq2, std::int32_t activity, std::uint8_t instance,
                   const std::string& name);
    ~CTSJIRActivity() override;
    void SetEnabled(bool enabled) override;
    bool Detect() override;
    void Sample(std::FILE* file) override;
    void PrintSummaryCSV(std::FILE* file) override;
    void PrintSummary(std::FILE* file) override;
    // Enabled codec quantities of a device.
    static int MonitorUsers(std::uint32_t mq2);

private:
    std::uint32_t m_nMQ2;
    std::int32_t m_nActivity;
    std::uint8_t m_nInstance;
    bool m_bCounted = false;
};
