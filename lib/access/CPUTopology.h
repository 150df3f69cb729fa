// CPU topology: packages, dies, CCDs, CCXs, cores and threads of the maker's processors with their APIC ids.
#pragma once

#include "access/CPUIdentification.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

class CPUID_lin;
class PCI;
class CResourceManager;

struct TopologyCore;
struct TopologyCCX;
struct TopologyCCD;
struct TopologyDie;
struct TopologyPackage;

// One logical CPU.
struct TopologyThread {
    std::int32_t m_nCPU = 0; // the operating system's CPU number
    std::int32_t m_nApicId = 0;
    std::int32_t m_nIndexInDie = 0;
    std::int32_t m_nIndexInCCD = 0;
    std::int32_t m_nPhysicalCore = -1;
    TopologyCore* m_pCore = nullptr;
    TopologyCCX* m_pCCX = nullptr;
    TopologyCCD* m_pCCD = nullptr; // null without the CCD level
    TopologyDie* m_pDie = nullptr;
};

struct TopologyCore {
    std::int32_t m_nIndex = 0; // position in the topology's core list
    std::int32_t m_nIndexInDie = 0;
    std::int32_t m_nIndexInCCD = 0;
    std::int32_t m_nPhysicalCore = -1;
    std::vector<TopologyThread*> m_threads;
    TopologyCCX* m_pCCX = nullptr;
    TopologyCCD* m_pCCD = nullptr;
    TopologyDie* m_pDie = nullptr;
};

struct TopologyCCX {
    std::int32_t m_nIndex = 0; // position in the topology's CCX list
    std::int32_t m_nNumberInDie = 0;
    std::int32_t m_nBitValue = 0;
    std::int32_t m_nPhysicalCCX = -1;
    std::vector<TopologyThread*> m_threads;
    std::vector<TopologyCore*> m_cores;
    TopologyCCD* m_pCCD = nullptr;
    TopologyDie* m_pDie = nullptr;
};

struct TopologyCCD {
    std::int32_t m_nId = 0;
    std::int32_t m_nIndexInPackage = 0;
    std::int32_t m_nPhysicalCCD = 0;
    std::vector<TopologyThread*> m_threads;
    std::vector<TopologyCore*> m_cores;
    std::vector<TopologyCCX*> m_ccxs;
    TopologyDie* m_pDie = nullptr;
    TopologyPackage* m_pPackage = nullptr;
};

// One data-fabric node.
struct TopologyDie {
    std::int32_t m_nId = 0;
    std::int32_t m_nIndexInPackage = 0;
    std::vector<TopologyThread*> m_threads;
    std::vector<TopologyCore*> m_cores;
    std::vector<TopologyCCX*> m_ccxs;
    std::vector<TopologyCCD*> m_ccds;
    TopologyPackage* m_pPackage = nullptr;
};

struct TopologyPackage {
    std::int32_t m_nId = 0;
    std::vector<TopologyDie*> m_dies;
    std::vector<TopologyCCD*> m_ccds;
};

struct TopologyCPUDetails {
    CPUModelCode m_nModelCode = -1;
    std::int32_t m_nModel = 0;
    std::int32_t m_nRevision = -1;
    std::int32_t m_nPackageType = -1;
};

class CPUTopologyError : public std::runtime_error {
public:
    CPUTopologyError() : std::runtime_error("CPUTopology : Unknown Family") {}
};

class CPUTopology {
public:
    CPUTopology() = default;
    CPUTopology(const CPUTopology&) = delete;
    CPUTopology& operator=(const CPUTopology&) = delete;
    // Deletes every node.
    virtual ~CPUTopology();

    virtual bool IsValid() { return m_bValid; }
    virtual bool HasCCDs() { return !m_ccds.empty(); }
    virtual bool HasCCXs() { return !m_ccxs.empty(); }
    virtual bool HasCores() { return !m_cores.empty(); }
    virtual bool GetCPUDetails(TopologyPackage* package, TopologyCPUDetails* details);

    std::vector<TopologyThread*> m_threads;
    std::vector<TopologyCore*> m_cores;
    std::vector<TopologyCCX*> m_ccxs;
    std::vector<TopologyCCD*> m_ccds;
    std::vector<TopologyDie*> m_dies;
    std::vector<TopologyPackage*> m_packages;
    bool m_bValid = false;

    // Shared by all topologies: set by the physical numbering, read by the first-generation numbering.
    static std::int32_t s_nCoresPerCCX;
    static std::int32_t s_nCoresPerCCD;
    // Tests only: puts the shared values back to 4 and 8.
    static void ResetForTests();
};

// The topology of the maker's family-0x17 and later processors, built completely by the constructor from
// CPUID on every logical CPU, /proc/cpuinfo and the data fabric's configuration registers.
class CPUTopologyKYV : public CPUTopology {
public:
    // pci and locks are the caller's (the hardware service's configuration access and lock manager);
    // without a PCI object the topology makes its own sysfs one. Throws CPUTopologyError for a
    // processor whose model code is outside 16 to 44. When no logical CPU at all can be queried the
    // topology is empty and not valid.
    explicit CPUTopologyKYV(PCI* pci = nullptr, CResourceManager* locks = nullptr);
    ~CPUTopologyKYV() override;

    bool GetCPUDetails(TopologyPackage* package, TopologyCPUDetails* details) override;

    std::int32_t GetThreadsPerCore() const { return m_nThreadsPerCore; }
    CPUModelCode GetModelCode() const { return m_nModelCode; }
    bool HasCCDLevel() const { return m_bHasCCDLevel; }
    std::uint8_t GetSMTBits() const { return m_nSMTBits; }
    std::uint8_t GetCoreBits() const { return m_nCoreBits; }
    std::uint8_t GetCCXBits() const { return m_nCCXBits; }
    std::uint8_t GetCCDBits() const { return m_nCCDBits; }
    std::uint8_t GetSocketBits() const { return m_nSocketBits; }
    bool IsWideCCX() const { return m_bWideCCX; }
    std::uint8_t GetCCXShift() const { return m_nCCXShift; }

private:
    void setLayout();
    void scanApicIds(int cpuCount, std::int32_t ccdCounts[8]);
    void buildNodes(const std::int32_t ccdCounts[8]);
    void sortNodes();
    void buildCCXsWithinCCDs();
    void buildCCXsWithoutCCDs();
    void buildCores();
    void numberFromCoreEnableBitmap();
    void numberFirstGeneration();
    bool firstGenerationValid(int cpuCount);
    std::uint32_t readFabric(int die, std::uint16_t offset);
    void readCoreEnableBitmap(int die, std::uint32_t words[4]);
    void releaseNodes();

    std::int32_t m_nThreadsPerCore = 1;
    CPUID_lin* m_pCPUID = nullptr;
    bool m_bHasCCDLevel = false;
    std::uint8_t m_nSMTBits = 0;
    std::uint8_t m_nCoreBits = 0;
    std::uint8_t m_nCCXBits = 0;
    std::uint8_t m_nCCDBits = 0;
    std::uint8_t m_nSocketBits = 0;
    bool m_bWideCCX = false;
    std::uint8_t m_nCCXShift = 0;
    CPUModelCode m_nModelCode = -1;
    PCI* m_pPCI = nullptr;
    bool m_bOwnsPCI = false;
    CResourceManager* m_pLocks = nullptr;
};
