// Receiver lane margining of a Gen5 PCIe port: the Gen4 run with timing split into a right and a left
// operation, voltage margining per lane and per link, start banners by device id and the Gen5 reports.
#pragma once

#include "controls/margin/PcieGen4PortMargin.h"

#include <array>

class CPcieGen5PortMargin : public CPcieGen4PortMargin {
public:
    explicit CPcieGen5PortMargin(CPCIERCPort* port);
    ~CPcieGen5PortMargin() override;

    std::int32_t MarginLink(std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                            int marginBer) override;
    std::int32_t MarginLink2D(std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                              int marginBer) override;
    std::int32_t MarginingPerLaneIncremental(std::uint8_t lane, std::uint8_t receiver) override;
    std::int32_t MarginingPerLinkIncremental(Lanes lanes, std::uint8_t receiver) override;
    void GenerateReportEx(const Lanes& lanes, const char* name) override;
    void Generate2DMarginReportEx(const Lanes& lanes, const char* name) override;
    // Every run, the inherited parallel run included, records into the Gen5 record and every report reads
    // it, so the parallel report holds what the run measured.
    PCIEGen4PortMarginResult& GetResultRecord() override { return m_gen5Result; }
    PCIEGen5PortMarginResult& GetGen5Result() { return m_gen5Result; }

    // One voltage step of one lane; direction 2 up, 3 down. Results as StepMarginUI.
    virtual std::int32_t StepMarginMV(std::uint8_t lane, std::uint8_t receiver, std::uint8_t step,
                                      std::uint8_t referenceSteps, int direction, std::uint32_t& errorCount) = 0;
    virtual std::int32_t MarginPerLaneMV(std::uint8_t lane, std::uint8_t receiver);
    // Steps x W / V, in units of 10 mV.
    virtual void VoltageStepsToOffset(std::uint8_t lane, std::uint8_t steps, float& offset);
    virtual std::int32_t MarginPerLaneRight(std::uint8_t lane, std::uint8_t receiver);
    virtual std::int32_t MarginPerLaneLeft(std::uint8_t lane, std::uint8_t receiver);
    virtual std::int32_t StepVoltageParallel(Lanes lanes, std::uint8_t receiver, std::uint8_t step,
                                             std::uint8_t referenceSteps, int direction, std::uint32_t& errorCount,
                                             StatusTable& status);

    // One flag per lane 0-15: the first upward voltage step of that lane may be retried once per process.
    static std::array<bool, 16> s_mvStepRetry;

protected:
    // Debug lines and the capability check shared by the timing operations; -1 without the capability.
    std::int32_t TimingPreamble(std::uint8_t lane, std::uint8_t receiver, std::uint8_t& n, std::uint8_t& step02);
    std::int32_t TimingSide(std::uint8_t lane, std::uint8_t receiver, bool right);
    void PrintLaneResult(std::uint8_t lane);

    float m_ewPassFail = 0.2f;
    std::uint32_t m_ehPassFail = 20;
    PCIEGen5PortMarginResult m_gen5Result;
    bool m_marginVoltBoth = true;
    bool m_marginVoltUpOnly = false;
    bool m_marginVoltDownOnly = false;
    bool m_skipTime = false;
    bool m_skipVoltage = false;
    StatusTable m_highStatus;
    StatusTable m_lowStatus;
    StatusTable m_highMargin;
    StatusTable m_lowMargin;
};
