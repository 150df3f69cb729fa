// Data accumulators: an instantaneous status bit turned into a count of events or a busy percentage,
// sampled by a data agent's timer.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

class CGraphicsDevice;
class CRegAccessSeq;
namespace vestrel {
class CPCIDevice;
class CPCIECaps;
} // namespace vestrel

class CDataAccumulator {
public:
    explicit CDataAccumulator(CGraphicsDevice* device) : m_pDevice(device) {}
    virtual ~CDataAccumulator();
    CDataAccumulator(const CDataAccumulator&) = delete;
    CDataAccumulator& operator=(const CDataAccumulator&) = delete;

    virtual bool Reset() = 0;
    virtual bool Sample() = 0;
    virtual bool GetValue(double* value) = 0;
    virtual void Dump() = 0;

protected:
    CGraphicsDevice* m_pDevice;
};

// Counts the PCI Express device-status error bits of the accumulator's mask, one event per sample.
class CPCIEErrAccumulatorBase : public CDataAccumulator {
public:
    ~CPCIEErrAccumulatorBase() override;
    // Without a capability false; otherwise clears the pending bits (the count is kept).
    bool Reset() override;
    // Without a capability false; otherwise counts one event when a mask bit is set, and clears them.
    bool Sample() override;
    // Counts a pending bit first (as Sample does), then answers the count; always true.
    bool GetValue(double* value) override;
    void Dump() override {}

    std::uint32_t GetErrorCount() const { return m_nErrorCount; }
    bool HasCapability() const { return m_pPCIECaps != nullptr; }

protected:
    CPCIEErrAccumulatorBase(CGraphicsDevice* device, std::uint16_t mask, const char* missingText);
    void ClearErrorBits();

    vestrel::CPCIDevice* m_pPCIDevice = nullptr;
    std::unique_ptr<vestrel::CPCIECaps> m_pPCIECaps;
    std::uint32_t m_nErrorCount = 0;
    std::uint16_t m_nMask;
};

// Correctable errors (device status bit 0).
class CPCIECErrAccumulator : public CPCIEErrAccumulatorBase {
public:
    explicit CPCIECErrAccumulator(CGraphicsDevice* device);
};

// Non-fatal and fatal errors (device status bits 1 and 2).
class CPCIEUCErrAccumulator : public CPCIEErrAccumulatorBase {
public:
    explicit CPCIEUCErrAccumulator(CGraphicsDevice* device);
};

// The compute command processor's activity over intervals of 1000 samples.
class CGPUActivityAccumulator : public CDataAccumulator {
public:
    struct Record {
        std::uint32_t cpBusy, cpcBusy, level, samples;
    };
    // The history keeps the last records only.
    static constexpr std::size_t HISTORY_LIMIT = 3600;

    CGPUActivityAccumulator(CGraphicsDevice* device, std::uint32_t firstRegister, std::uint32_t secondRegister,
                            CRegAccessSeq* registerAccess);
    ~CGPUActivityAccumulator() override;

    bool Reset() override;
    bool Sample() override;
    bool GetValue(double* value) override;
    void Dump() override;

    const std::deque<Record>& GetHistory() const { return m_History; }

protected:
    std::uint32_t m_nComputeActivityLevel = 0;
    std::uint32_t m_nCPBusy = 0;
    std::uint32_t m_nCPCBusy = 0;
    std::uint32_t m_nCaptureIntervalCounter = 0;
    std::deque<Record> m_History;
    std::uint32_t m_nFirstRegister;
    std::uint32_t m_nSecondRegister;
    CRegAccessSeq* m_pRegisterAccess;
};
