// The list of counter groups of this machine and the builder that decides which groups exist.
#pragma once

#include "perfcounters/ChipsetFlags.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPerformanceCounters;
class CELNDG_ResourceAccess;

class CPC_List {
public:
    CPC_List() = default;
    virtual ~CPC_List();
    CPC_List(const CPC_List&) = delete;
    CPC_List& operator=(const CPC_List&) = delete;

    int GetCount() const { return static_cast<int>(m_groups.size()); }
    // False (output untouched) when index is negative or not below the count.
    bool GetCounters(int index, CPerformanceCounters** group) const;
    void SetChipsetFlags(const ChipsetFlags* flags) { m_pFlags = flags; }
    void SetMode(bool mode) { m_bMode = mode; }
    bool GetMode() const { return m_bMode; }
    // Copies the device pointers (not owned), replacing the previous ones.
    bool SetDevices(const std::vector<CELNDG_ResourceAccess*>& devices);
    // Creates the groups of the chipset (when flag 0 is set) and of every device, then drops every group
    // that answers IsSupported false. A group whose construction throws is left out, its text logged.
    void Build();

private:
    bool Flag(int n) const;
    // Creates a class by name through the creation table and appends it; mode: hand it the list's mode.
    void Add(const char* className, const struct PerfGroupArgs& args, bool mode);
    std::unique_ptr<CPerformanceCounters> Create(const char* className, const struct PerfGroupArgs& args);
    void BuildChipsetPart();
    void BuildDevicePart();

    bool m_bMode = false;
    const ChipsetFlags* m_pFlags = nullptr;
    std::vector<CELNDG_ResourceAccess*> m_devices;
    std::vector<std::unique_ptr<CPerformanceCounters>> m_groups;
};
