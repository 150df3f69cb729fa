// The display-stutter efficiency of a graphics device as a one-counter percentage group: SoC groups
// that find their device by a scan, discrete-GPU groups that the stutter factory makes for a device.
#pragma once

#include "perfcounters/DeviceScan.h"
#include "perfcounters/PerformanceCounters.h"

#include <memory>
#include <vector>

struct StutterEvent {
    const char* text;
    std::uint32_t select; // written to the select register
};

// The register block (control, select, first count, second count) and the event choice shared by all.
class CStutterGroup : public CPerformanceCounters {
public:
    ~CStutterGroup() override;

    float GetPercentage() override;
    bool IsPercentageGroup() override { return true; }
    bool SelectEvent(int index, int event) override;
    bool GetSelectedEvent(int index, std::uint32_t* event) override;
    bool GetMaxDelta(std::uint32_t* value, int index) override;
    bool GetDelta(std::uint32_t* value, int index) override;
    void ReadCounter(int index, std::uint32_t* low, std::uint32_t* high) override;
    void StopCounter(int index) override;
    void InitCounter(int index) override;
    bool GetEventName(int index, int event, char* text) override;
    int GetNumberOfEvents(int index) override;
    void GetCounterName(int index, char* text) override;

    float GetStoredPercentage() const { return m_fPercentage; }

protected:
    CStutterGroup(std::uint32_t control, std::uint32_t mask, bool soc, const std::vector<StutterEvent>* events);
    std::uint32_t Read(std::uint32_t address) const;
    void Write(std::uint32_t address, std::uint32_t value) const;
    CELNDG_ResourceAccess* Access() const { return m_pShared ? m_pShared : m_pOwned.get(); }

    std::uint32_t m_nControl;
    std::uint32_t m_nMask;
    bool m_bSoc;
    const std::vector<StutterEvent>* m_pEvents;
    std::unique_ptr<CELNDG_ResourceAccess> m_pOwned; // SoC groups: made by the device scan
    CELNDG_ResourceAccess* m_pShared = nullptr;      // GPU groups: the page's
    float m_fPercentage = 0.0f;
    bool m_bFound = false;
    PerfAsicTypeLookup m_lookup;
};

class CPC_Stutter_FERRITH : public CStutterGroup {
public:
    explicit CPC_Stutter_FERRITH(PerfAsicTypeLookup lookup = PerfDefaultAsicType);
    bool IsSupported() override { return m_bFound; }
};

class CPC_Stutter_ORVANTA : public CStutterGroup {
public:
    explicit CPC_Stutter_ORVANTA(PerfAsicTypeLookup lookup = PerfDefaultAsicType);
    bool IsSupported() override;
};

class CPC_Stutter_HASKOR : public CStutterGroup {
public:
    explicit CPC_Stutter_HASKOR(PerfAsicTypeLookup lookup = PerfDefaultAsicType);
    bool IsSupported() override { return m_bFound; }
    virtual bool FindStutterDevice();

protected:
    void Become(const char* name, std::int32_t type, const std::vector<StutterEvent>* events, std::uint32_t mask);
    std::int32_t m_nExpectedType = 79;
};

class CPC_Stutter_GRELMONT : public CPC_Stutter_HASKOR {
public:
    explicit CPC_Stutter_GRELMONT(PerfAsicTypeLookup lookup = PerfDefaultAsicType);
};
class CPC_Stutter_JELTRA : public CPC_Stutter_HASKOR {
public:
    explicit CPC_Stutter_JELTRA(PerfAsicTypeLookup lookup = PerfDefaultAsicType);
};
class CPC_Stutter_LURVANE : public CPC_Stutter_HASKOR {
public:
    explicit CPC_Stutter_LURVANE(PerfAsicTypeLookup lookup = PerfDefaultAsicType);
};
class CPC_Stutter_MORREK : public CPC_Stutter_HASKOR {
public:
    explicit CPC_Stutter_MORREK(PerfAsicTypeLookup lookup = PerfDefaultAsicType);
};

class CPC_Stutter_TESSIC : public CStutterGroup {
public:
    explicit CPC_Stutter_TESSIC(CELNDG_ResourceAccess* access);

protected:
    CPC_Stutter_TESSIC(CELNDG_ResourceAccess* access, const std::vector<StutterEvent>* events, const char* name);
};

class CPC_Stutter_QUORLIN : public CPC_Stutter_TESSIC {
public:
    explicit CPC_Stutter_QUORLIN(CELNDG_ResourceAccess* access);
};

class PC_Stutter_Factory {
public:
    PC_Stutter_Factory() = default;
    virtual ~PC_Stutter_Factory() = default;
    // A new group for the device's family that the caller owns, or none.
    std::unique_ptr<CPerformanceCounters> Create(CELNDG_ResourceAccess* access);
};
