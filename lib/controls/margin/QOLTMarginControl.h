// Base of the inter-chip link margin controls: do-nothing operations and a process-wide record of the
// margin report directory and the report files written, kept apart from the PCIe port margin's.
#pragma once

#include <cstdint>
#include <list>
#include <string>

class CGraphicsDevice;

class CQOLTMarginControl {
public:
    explicit CQOLTMarginControl(CGraphicsDevice* device) : m_pDevice(device) {}
    virtual ~CQOLTMarginControl() = default;

    virtual std::int32_t QOLTSetParameter(std::uint32_t /*id*/, double* /*value*/, const char* /*text*/) { return 0; }
    virtual std::int32_t QOLTGetParameter(std::uint32_t /*id*/, double* /*value*/) { return 0; }
    virtual std::int32_t QOLTQueryFlag() { return 0; }
    virtual std::int32_t qolt_lane_margining();
    virtual std::int32_t qolt_link_training();

    static std::string GetMarginResultPath() { return s_marginResultPath; }
    static std::list<std::string> GetMarginResults() { return s_marginResults; }
    static bool SetMarginResultPath(const std::string& name);
    static void AddMarginResult(const std::string& fileName);
    static std::string GetTimeString();

    static std::string s_marginResultPath;
    static std::list<std::string> s_marginResults;

protected:
    CGraphicsDevice* m_pDevice = nullptr;
};
