// Memory-controller (UMC), channel, SRAM and APB PHY register windows of a GPU.
#pragma once

#include <cstdint>

#include "access/DevicePorts.h"
#include "access/RegAccessSeq.h"

// One memory controller (or all of them) by register index, through the aperture or the SMN.
class CUMCRegAccess : public CRegAccessSeq {
public:
    struct IndexData {
        std::uint32_t indexReg;
        std::uint32_t dataReg;
    };
    CUMCRegAccess(hvx::access::GpuDevicePort* device, std::uint32_t stride, std::uint32_t broadcastSelectReg,
                  IndexData indexData, std::uint32_t controlReg, std::uint32_t channelMask, std::uint32_t instance,
                  std::uint32_t mode, std::uint32_t oddOffset, std::uint32_t limit);
    bool SetupAccess() override { return true; }
    bool CleanupAccess() override { return true; }
    std::int32_t ReadRegister32(std::uint32_t index, std::uint32_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister32(std::uint32_t index, std::uint32_t value, bool accessSetUp) override;
    std::uint32_t GetInstance() const { return m_nInstance; }

private:
    std::uint32_t smnIndex(std::uint32_t index) const; // without select register, by mode
    void writeThroughSelect(std::uint32_t index, std::uint32_t value, std::uint32_t selectValue);

    hvx::access::GpuDevicePort* m_pDevice;
    std::uint32_t m_nStride, m_nSelectReg, m_nIndexReg, m_nDataReg, m_nControlReg, m_nInstance, m_nChannelMask, m_nMode,
        m_nOddOffset, m_nLimit;
};

// One memory channel by channel number.
class CUMCCHRegAccess : public CRegAccessSeq {
public:
    struct Pair {
        std::uint32_t first;
        std::uint32_t second;
    };
    // counts {controller count, channels per controller}, strides {controller stride, channel stride},
    // alternative {alternative stride, alternative divisor}.
    CUMCCHRegAccess(hvx::access::GpuDevicePort* device, std::uint32_t channel, Pair counts, Pair strides,
                    Pair alternative);
    bool SetupAccess() override { return true; }
    bool CleanupAccess() override { return true; }
    std::int32_t ReadRegister32(std::uint32_t index, std::uint32_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister32(std::uint32_t index, std::uint32_t value, bool accessSetUp) override;
    std::uint32_t ChannelAddress(std::uint32_t channel, std::uint32_t index) const;

private:
    bool viaAperture(std::uint32_t channel) const;
    void writeChannel(std::uint32_t channel, std::uint32_t index, std::uint32_t value);

    hvx::access::GpuDevicePort* m_pDevice;
    std::uint32_t m_nControllers, m_nChannelsPerController, m_nControllerStride, m_nChannelStride, m_nAltStride,
        m_nAltDivisor, m_nChannel;
};

// The controller's internal register RAM behind an index/data/control window.
class CUMCSRAMAccess : public CRegAccessSeq {
public:
    struct Pair {
        std::uint32_t first;
        std::uint32_t second;
    };
    // indexData {index, data}, controlR0 {control, R0}, r1r2 {R1, R2}, then R3.
    CUMCSRAMAccess(hvx::access::GpuDevicePort* device, CRegAccessSeq* inner, std::uint32_t baseOffset, Pair indexData,
                   Pair controlR0, Pair r1r2, std::uint32_t r3);
    bool SetupAccess() override;
    bool CleanupAccess() override { return true; }
    std::int32_t ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp) override;
    bool IsUnusable() const { return m_bUnusable; }

protected:
    void writeRanges(std::uint32_t r13Value);
    // The transfer; extraControl is ORed into the control value, className names the log lines (null: none).
    std::int32_t transfer(std::uint32_t address, std::uint32_t* readOut, std::uint32_t writeValue, bool isWrite,
                          bool accessSetUp, std::uint32_t extraControl, const char* className);

    hvx::access::GpuDevicePort* m_pDevice;
    CRegAccessSeq* m_pInner;
    std::uint32_t m_nIndexReg, m_nDataReg, m_nControlReg, m_nR0, m_nR1, m_nR2, m_nR3, m_nBaseOffset;
    bool m_bUnusable = false;
};

class CUMC810SRAMAccess : public CUMCSRAMAccess {
public:
    using CUMCSRAMAccess::CUMCSRAMAccess;
    bool SetupAccess() override;
    std::int32_t ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp) override;
};

class CUMC814SRAMAccess : public CUMCSRAMAccess {
public:
    using CUMCSRAMAccess::CUMCSRAMAccess;
    bool SetupAccess() override;
    std::int32_t ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp) override;
};

// 8-bit PHY registers behind the APB command/status window.
class CAPBPHYAccess : public CRegAccessSeq {
public:
    struct Pair {
        std::uint32_t statusReg;
        std::uint32_t selectReg;
    };
    CAPBPHYAccess(hvx::access::GpuDevicePort* device, CRegAccessSeq* inner, Pair statusSelect, std::uint32_t commandReg,
                  bool alternativeSelectCodes);
    bool SetupAccess() override;
    bool CleanupAccess() override;
    std::int32_t ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp) override;
    virtual void SelectPhy(std::uint32_t phy);
    virtual void SetPhySelect(std::uint32_t code);
    // Gives back both codes as a caller found them.
    void SetPhySelectCodes(std::uint32_t read, std::uint32_t write)
    {
        m_nReadSelect = read;
        m_nWriteSelect = write;
    }
    std::uint32_t GetReadSelectCode() const { return m_nReadSelect; }
    std::uint32_t GetWriteSelectCode() const { return m_nWriteSelect; }

protected:
    std::uint32_t poll();
    void wait();

    hvx::access::GpuDevicePort* m_pDevice;
    CRegAccessSeq* m_pInner;
    std::uint32_t m_nStatusReg, m_nSelectReg, m_nCommandReg, m_nReadSelect, m_nWriteSelect;
    std::uint32_t m_nSavedSelect = 0;
};

class CAPBPHYAccessPhy20 : public CAPBPHYAccess {
public:
    using CAPBPHYAccess::CAPBPHYAccess;
    std::int32_t ReadRegister32(std::uint32_t address, std::uint32_t* value, bool accessSetUp) override;
    std::int32_t WriteRegister32(std::uint32_t address, std::uint32_t value, bool accessSetUp) override;
};
