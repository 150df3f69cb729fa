// The hardware service: the one process-wide owner of the memory, MMIO, PCI, I/O, MSR and lock objects.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class MemoryAccess;
class MMIO;
class PCI;
class IO;
class MSR;
class CResourceManager;
class CPUTopology;

// Callers fetch the service with CHWService::GetInstance and use its members directly.
class CHWService {
public:
    // The process-wide service, built on the first call. A construction that throws (no physical-memory
    // device, no MSR device of CPU 0) passes its exception on, and the next call tries again.
    static CHWService& GetInstance();
    // Tests only: destroys the service so that the next GetInstance builds it afresh on the platform then
    // installed. No other thread may use the service meanwhile.
    static void ResetForTests();

    virtual ~CHWService();
    CHWService(const CHWService&) = delete;
    CHWService& operator=(const CHWService&) = delete;

    // The MSR object of a CPU, or null when the service has none.
    virtual MSR* GetMSRAccess(std::int32_t cpu);
    // Builds the CPU topology into m_pCPUTopology; false when it cannot be built.
    virtual bool CreateCPUTopology();
    // Not available: throws std::runtime_error("GetMemoryAccessKVA() not Available.").
    virtual void* GetMemoryAccessKVA(std::uint64_t physicalAddress, std::uint32_t length);
    // False: the PCI device manager makes its host-bridge adjustment.
    virtual bool SkipHostBridgeFixup();
    // Writes 2 to the count and answers false.
    virtual bool GetSegmentCount(std::int32_t& count);

    // 1 with the mode stored in the driver-access object; 0 when there is none (always on Linux).
    static int SetDriverAccessMode(CHWService* service, std::int32_t mode);
    static int SetDriverPath(const std::string& path);
    static int SetDVDriverDisabled(bool disabled);
    static void SetVFEnumerationEnabled(bool enabled);
    static bool IsVFEnumerationEnabled();

    static bool m_bVFEnumerationEnabled;
    static bool m_bDVDriverDisabled;
    static std::string m_sCurrentWorkingDirectory;

    // Owned by the service.
    MemoryAccess* m_pMemory = nullptr;
    MMIO* m_pMMIO = nullptr;
    PCI* m_pPCI = nullptr;
    IO* m_pIO = nullptr;
    MSR* m_pMSR = nullptr;
    std::int32_t* m_pDriverAccess = nullptr; // a mode word; no Linux service has one
    CResourceManager* m_pResourceManager = nullptr;
    CPUTopology* m_pCPUTopology = nullptr;

protected:
    CHWService() = default;
};

// The Linux service: sysfs or memory-mapped configuration space, physical memory through the platform
// device or /dev/mem, MSRs through the per-CPU device files.
class CHWServiceQuenbyLinux : public CHWService {
public:
    CHWServiceQuenbyLinux();
    ~CHWServiceQuenbyLinux() override;

    // Made on the first request for the CPU and kept; the MSR object's exception passes on and nothing is
    // kept, so a later request tries again.
    MSR* GetMSRAccess(std::int32_t cpu) override;
    bool CreateCPUTopology() override;

private:
    void release();
    // Learns the host bridges of segment 0 for the SMN paths (see hvx::access::LearnSmnTopology).
    void learnSmnTopology(const std::set<std::uint32_t>& devices);

    std::map<std::int32_t, MSR*> m_mapMSR;
    // First requests for a CPU may come from several threads.
    std::mutex m_msrMutex;
    std::mutex m_topologyMutex;
};
