// The GPU clock page's console request: what the page's options asked for, filled by Parse, run by Execute.
#pragma once

#include <cstdint>

// One single-clock option pair ("-socclk=<#>" and "-socclk").
struct ClockOptionRequest {
    bool bSet = false;  // the "=" form appeared
    bool bGet = false;  // the bare form appeared
    int nValueMHz = 0;  // value of the "=" form
};

// Bits of ClockConsoleRequest::m_nEngineMemoryOps.
enum ClockEngineMemoryOp : std::uint32_t {
    kOpSetEngine = 0x1,       // -eng=
    kOpSetMemory = 0x2,       // -mem=
    kOpRestore = 0x4,         // -clkrestore
    kOpIncEngine = 0x8,       // -incsclk=
    kOpDecEngine = 0x10,      // -decsclk=
    kOpIncMemory = 0x20,      // -incmclk=
    kOpDecMemory = 0x40,      // -decmclk=
    kOpIncBoth = 0x80,        // -incclk=
    kOpDecBoth = 0x100,       // -decclk=
};

// The single clocks in option order: record index -> domain id.
constexpr int kClockOptionCount = 15;

struct ClockConsoleRequest {
    bool m_bConsoleRequest = false;
    bool m_bSetEngineMemory = false;
    bool m_bGetEngineMemory = false;
    bool m_bGetMemory = false;
    bool m_bGetEngine = false;
    bool m_bClockStatus = false;
    bool m_bClockLog = false;
    bool m_bSetJoq = false;
    bool m_bJoqVclkGiven = false;
    bool m_bJoqDclkGiven = false;
    bool m_bGetJoq = false;
    bool m_bSetJez = false;
    bool m_bJezEvclkGiven = false;
    bool m_bJezEcclkGiven = false;
    bool m_bGetJez = false;
    double m_dEngineMHz = 0.0;
    double m_dMemoryMHz = 0.0;
    std::uint32_t m_nEngineMemoryOps = 0;
    int m_nVclkMHz = 0;
    int m_nDclkMHz = 0;
    int m_nEvclkMHz = 0;
    int m_nEcclkMHz = 0;
    ClockOptionRequest m_Clocks[kClockOptionCount];
    bool m_bEnableCks = false;
    bool m_bEnableAcg = false;
    bool m_bUseAfll = false;
    bool m_bUseDfll = false;
    bool m_bGcea = false;
    bool m_bForce = false;
    bool m_bLcLog = false;
    bool m_bLcUrgentOnly = false;
    bool m_bLcSwCounter = false;
    bool m_bLcEnable = false;
    bool m_bLcAutoRefresh = false;
    bool m_bLcStatus = false;
    bool m_bLcReset = false;
    bool m_bAdjustPll = false;
};
