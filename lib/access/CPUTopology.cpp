// CPU topology: packages, dies, CCDs, CCXs, cores and threads of the maker's processors with their APIC ids.
#include "access/CPUTopology.h"

#include "access/MemoryAccess.h"
#include "access/PciAccess.h"
#include "access/PortIO.h"
#include "platform/Platform.h"

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

std::int32_t CPUTopology::s_nCoresPerCCX = 4;
std::int32_t CPUTopology::s_nCoresPerCCD = 8;

namespace {

std::uint32_t mask(unsigned bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

std::uint8_t bitLength(std::uint32_t value)
{
    std::uint8_t length = 0;
    for (; value != 0; value >>= 1)
        ++length;
    return length;
}

bool among(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool inRange(int code, int first, int last)
{
    return code >= first && code <= last;
}

int countProcessors()
{
    std::string text;
    if (hvx::platform::Platform::current().fileSystem().readText("/proc/cpuinfo", text) != 0)
        return 0;
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
        if (line.rfind("processor", 0) == 0)
            ++count;
    return count;
}

template <typename Node> void sortBy(std::vector<Node*>& nodes, std::int32_t Node::*field)
{
    std::stable_sort(nodes.begin(), nodes.end(),
                     [field](const Node* a, const Node* b) { return a->*field < b->*field; });
}

template <typename Node> void appendUnlessLast(std::vector<Node*>& list, Node* node)
{
    if (list.empty() || list.back() != node)
        list.push_back(node);
}

} // namespace

// ---- CPUTopology ----

CPUTopology::~CPUTopology()
{
    for (auto* node : m_threads)
        delete node;
    for (auto* node : m_cores)
        delete node;
    for (auto* node : m_ccxs)
        delete node;
    for (auto* node : m_ccds)
        delete node;
    for (auto* node : m_dies)
        delete node;
    for (auto* node : m_packages)
        delete node;
}

bool CPUTopology::GetCPUDetails(TopologyPackage*, TopologyCPUDetails*)
{
    return false;
}

void CPUTopology::ResetForTests()
{
    s_nCoresPerCCX = 4;
    s_nCoresPerCCD = 8;
}

// ---- CPUTopologyKYV ----

CPUTopologyKYV::CPUTopologyKYV(PCI* pci, CResourceManager* locks) : m_pPCI(pci), m_pLocks(locks)
{
    m_pCPUID = new CPUID_lin();
    try {
        if (m_pPCI == nullptr) {
            m_pPCI = new PCI_lin();
            m_bOwnsPCI = true;
        }
        m_nModelCode = CPUIdentity(m_pCPUID, m_pPCI, m_pLocks).GetModelCode();
        const int cpuCount = countProcessors();
        setLayout();
        m_nThreadsPerCore = 1;

        std::int32_t ccdCounts[8] = {};
        scanApicIds(cpuCount, ccdCounts);
        sortBy(m_threads, &TopologyThread::m_nApicId);
        // Nothing to build on when no logical CPU answered: an empty topology that is not valid.
        if (m_threads.empty())
            return;
        if (m_nModelCode < 16 || m_nModelCode > 44)
            throw CPUTopologyError();

        buildNodes(ccdCounts);
        m_pCPUID->SetCPU(&m_threads.front()->m_nCPU);
        sortNodes();

        if (m_nModelCode <= 19) {
            buildCCXsWithoutCCDs();
            m_bValid = firstGenerationValid(cpuCount);
            numberFirstGeneration();
            buildCores();
        } else {
            if (m_bHasCCDLevel)
                buildCCXsWithinCCDs();
            else
                buildCCXsWithoutCCDs();
            m_bValid = true;
            buildCores();
            if (m_nModelCode != 32)
                numberFromCoreEnableBitmap();
        }
    } catch (...) {
        releaseNodes();
        throw;
    }
}

CPUTopologyKYV::~CPUTopologyKYV()
{
    releaseNodes();
}

void CPUTopologyKYV::releaseNodes()
{
    delete m_pCPUID;
    m_pCPUID = nullptr;
    if (m_bOwnsPCI)
        delete m_pPCI;
    m_pPCI = nullptr;
    m_bOwnsPCI = false;
}

std::uint32_t CPUTopologyKYV::readFabric(int die, std::uint16_t offset)
{
    std::uint32_t value = 0;
    if (!m_pPCI->readDWordEx(0, 0, static_cast<std::uint8_t>(0x18 + die), 1, offset, &value))
        return 0;
    return value;
}

void CPUTopologyKYV::readCoreEnableBitmap(int die, std::uint32_t words[4])
{
    std::vector<std::uint16_t> registers;
    const int code = m_nModelCode;
    if (among(code, {20, 23, 25, 30}))
        registers = {0x300, 0x304};
    else if (among(code, {32, 37}))
        registers = {0x140, 0x144, 0x148};
    else if (among(code, {33, 35, 36, 40, 41, 42, 43}))
        registers = {0x140};
    else if (among(code, {38, 39, 44}))
        registers = {0x140, 0x144, 0x148, 0x14C};
    else if (among(code, {21, 22, 24, 26, 27, 28, 29, 31, 34}))
        registers = {0x300};
    for (int i = 0; i < 4; ++i)
        words[i] = 0;
    int i = 0;
    for (std::uint16_t offset : registers)
        words[i++] = readFabric(die, offset);
}

void CPUTopologyKYV::setLayout()
{
    const int code = m_nModelCode;
    m_bWideCCX = false;
    if (inRange(code, 16, 19) || among(code, {22, 27, 28, 29, 34})) {
        m_bHasCCDLevel = false;
        m_nSMTBits = 1, m_nCoreBits = 2, m_nCCXBits = 1, m_nCCDBits = 0, m_nSocketBits = 1;
    } else if (among(code, {20, 21, 25})) {
        m_bHasCCDLevel = true;
        m_nSMTBits = 1, m_nCoreBits = 2, m_nCCXBits = 1, m_nCCDBits = 3, m_nSocketBits = 1;
    } else if (among(code, {26, 31, 35, 36, 41, 43})) {
        m_bHasCCDLevel = false;
        m_nSMTBits = 1, m_nCoreBits = 3, m_nCCXBits = 1, m_nCCDBits = 0, m_nSocketBits = 1;
    } else if (among(code, {23, 24, 30, 32, 33, 37, 38, 39, 40, 42, 44})) {
        m_bHasCCDLevel = true;
        // The layout register of the first enabled core. Without an enabled core in the bitmap the first
        // core of the first CCD is asked; an unreadable register counts as 0 (every field width 0).
        std::uint32_t words[4];
        readCoreEnableBitmap(0, words);
        unsigned first = 0;
        for (unsigned position = 0; position < 128; ++position)
            if ((words[position / 32] >> (position % 32)) & 1) {
                first = position;
                break;
            }
        const std::uint32_t address = 0x20002FECu + (first / 8) * (1u << 23) + (first % 8) * (1u << 17);
        std::uint32_t layout = 0;
        hvx::platform::CpuSet saved;
        hvx::platform::CpuSet cpu0;
        cpu0.set(0);
        GetThreadAffinity(saved);
        SetThreadAffinity(cpu0);
        if (!ReadHostBridgeSMN(*m_pPCI, m_pLocks, address, &layout))
            layout = 0;
        SetThreadAffinity(saved);
        m_nSMTBits = 1;
        m_nCoreBits = bitLength((layout >> 16) & 0xF);
        m_nCCXBits = bitLength((layout >> 20) & 1);
        m_nCCDBits = bitLength((layout >> 21) & 0xF);
        m_nSocketBits = bitLength((layout >> 25) & 3);
        if (among(code, {32, 33}) || inRange(code, 35, 44))
            m_bWideCCX = (layout >> 11) & 1;
    } else {
        // An unknown model code: the scan still runs, then the construction fails.
        m_bHasCCDLevel = false;
        m_nSMTBits = 1, m_nCoreBits = 2, m_nCCXBits = 1, m_nCCDBits = 0, m_nSocketBits = 1;
    }
    m_nCCXShift = static_cast<std::uint8_t>(m_nSMTBits + m_nCoreBits);
    if (m_bWideCCX) {
        if (among(code, {32, 33, 37, 38, 40, 42, 44}) || (code == 39 && m_nSMTBits + m_nCoreBits <= 3))
            m_nCCXShift = 4;
    }
}

void CPUTopologyKYV::scanApicIds(int cpuCount, std::int32_t ccdCounts[8])
{
    const bool x2apic = among(m_nModelCode, {32, 33}) || inRange(m_nModelCode, 35, 44);
    for (std::int32_t j = 0; static_cast<int>(m_threads.size()) < cpuCount && j <= 1023; ++j) {
        std::int32_t cpu = j;
        m_pCPUID->SetCPU(&cpu);
        TopologyThread record;
        record.m_nCPU = j;

        CPUIDRegs regs;
        bool answered;
        if (x2apic) {
            answered = m_pCPUID->Query(0xB, &regs, false);
            record.m_nApicId = static_cast<std::int32_t>(regs.EDX);
            if (answered && j != 0 && record.m_nApicId == 0) {
                regs = CPUIDRegs();
                answered = m_pCPUID->Query(1, &regs, false);
                record.m_nApicId = static_cast<std::int32_t>(regs.EBX >> 24);
            }
        } else {
            answered = m_pCPUID->Query(1, &regs, false);
            record.m_nApicId = static_cast<std::int32_t>(regs.EBX >> 24);
        }
        if (!answered)
            continue; // offline or absent: go on with higher numbers

        regs = CPUIDRegs();
        m_pCPUID->Query(0x8000001Eu, &regs, false);
        m_nThreadsPerCore = static_cast<std::int32_t>((regs.EBX >> 8) & 0xFF) + 1;
        if (m_nThreadsPerCore == 1) {
            m_nSMTBits = 0;
            m_nCCXShift = m_bWideCCX ? 4 : m_nCoreBits;
        }
        if (m_bHasCCDLevel) {
            const std::uint32_t node = regs.ECX & mask(m_nSocketBits);
            const std::int32_t value = static_cast<std::int32_t>(
                (static_cast<std::uint32_t>(record.m_nApicId) >> (m_nCCXShift + m_nCCXBits)) & mask(m_nCCDBits) & 0xFF);
            if (node < 8)
                ccdCounts[node] = std::max(ccdCounts[node], value);
        }
        m_threads.push_back(new TopologyThread(record));
    }
    m_pCPUID->SetCPU(nullptr); // the local number goes out of scope
    for (int i = 0; i < 8; ++i)
        ccdCounts[i] += 1;
}

void CPUTopologyKYV::buildNodes(const std::int32_t ccdCounts[8])
{
    const int code = m_nModelCode;
    for (TopologyThread* thread : m_threads) {
        CPUID_lin cpuid;
        cpuid.SetCPU(&thread->m_nCPU);
        CPUIDRegs regs;
        cpuid.Query(0x8000001Eu, &regs, false);
        const std::uint32_t nodeId = regs.ECX;
        const std::int32_t nodesPerPackage = static_cast<std::int32_t>((regs.ECX >> 8) & 7) + 1;
        const std::uint32_t apic = static_cast<std::uint32_t>(thread->m_nApicId);

        std::int32_t dieId;
        std::int32_t packageId;
        if (code <= 19) {
            dieId = static_cast<std::int32_t>(nodeId & 7);
            packageId = static_cast<std::int32_t>((apic >> 6) & 1);
        } else {
            dieId = static_cast<std::int32_t>(nodeId & (code == 37 ? 3 : 1));
            packageId =
                static_cast<std::int32_t>((apic >> (m_nCCXShift + m_nCCXBits + m_nCCDBits)) & mask(m_nSocketBits));
        }
        const std::int32_t dieIndex = dieId % nodesPerPackage;

        std::int32_t ccdIndex = 0;
        std::int32_t ccdId = 0;
        if (m_bHasCCDLevel) {
            ccdIndex = static_cast<std::int32_t>((apic >> (m_nCCXShift + m_nCCXBits)) & mask(m_nCCDBits));
            ccdId = ccdIndex;
            for (int node = 0; node < dieId && node < 8; ++node)
                ccdId += ccdCounts[node];
        }

        // Running indexes from the entries at the positions of the ids, as the hardware numbers them.
        const auto position = [](auto& list, std::int32_t at) {
            return at >= 0 && static_cast<std::size_t>(at) < list.size() ? list[static_cast<std::size_t>(at)] : nullptr;
        };
        const TopologyDie* dieAt = position(m_dies, dieId);
        thread->m_nIndexInDie =
            dieAt != nullptr && !dieAt->m_threads.empty() ? dieAt->m_threads.back()->m_nIndexInDie + 1 : 0;
        if (m_bHasCCDLevel) {
            const TopologyCCD* ccdAt = position(m_ccds, ccdId);
            thread->m_nIndexInCCD =
                ccdAt != nullptr && !ccdAt->m_threads.empty() ? ccdAt->m_threads.back()->m_nIndexInCCD + 1 : 0;
        }

        if (m_dies.empty() || m_dies.back()->m_nId != dieId) {
            auto* die = new TopologyDie();
            die->m_nId = dieId;
            die->m_nIndexInPackage = dieIndex;
            m_dies.push_back(die);
        }
        if (m_packages.empty() || m_packages.back()->m_nId != packageId) {
            auto* package = new TopologyPackage();
            package->m_nId = packageId;
            m_packages.push_back(package);
        }
        if (m_bHasCCDLevel && (m_ccds.empty() || m_ccds.back()->m_nId != ccdId)) {
            auto* ccd = new TopologyCCD();
            ccd->m_nId = ccdId;
            ccd->m_nIndexInPackage = ccdIndex;
            ccd->m_nPhysicalCCD = 0;
            m_ccds.push_back(ccd);
        }

        TopologyDie* die = m_dies.back();
        TopologyPackage* package = m_packages.back();
        thread->m_pDie = die;
        die->m_threads.push_back(thread);
        if (die->m_pPackage == nullptr)
            die->m_pPackage = package;
        appendUnlessLast(die->m_pPackage->m_dies, die);
        if (m_bHasCCDLevel) {
            TopologyCCD* ccd = m_ccds.back();
            thread->m_pCCD = ccd;
            ccd->m_threads.push_back(thread);
            if (ccd->m_pDie == nullptr)
                ccd->m_pDie = die;
            if (ccd->m_pPackage == nullptr)
                ccd->m_pPackage = package;
            appendUnlessLast(ccd->m_pDie->m_ccds, ccd);
            appendUnlessLast(ccd->m_pPackage->m_ccds, ccd);
        }
    }
}

void CPUTopologyKYV::sortNodes()
{
    sortBy(m_dies, &TopologyDie::m_nId);
    sortBy(m_packages, &TopologyPackage::m_nId);
    if (m_bHasCCDLevel) {
        sortBy(m_ccds, &TopologyCCD::m_nId);
        for (auto* ccd : m_ccds)
            sortBy(ccd->m_threads, &TopologyThread::m_nApicId);
        for (auto* die : m_dies)
            sortBy(die->m_ccds, &TopologyCCD::m_nId);
        for (auto* package : m_packages)
            sortBy(package->m_ccds, &TopologyCCD::m_nId);
    } else {
        for (auto* die : m_dies)
            sortBy(die->m_threads, &TopologyThread::m_nApicId);
    }
    for (auto* package : m_packages)
        sortBy(package->m_dies, &TopologyDie::m_nIndexInPackage);
}

void CPUTopologyKYV::buildCCXsWithinCCDs()
{
    for (TopologyDie* die : m_dies) {
        std::int32_t number = 0;
        for (TopologyCCD* ccd : die->m_ccds) {
            std::int32_t previous = -1;
            TopologyCCX* current = nullptr;
            for (TopologyThread* thread : ccd->m_threads) {
                const std::int32_t bit =
                    m_nCCXBits != 0 ? (static_cast<std::uint32_t>(thread->m_nApicId) >> m_nCCXShift) & 1 : 0;
                if (bit != previous || current == nullptr) {
                    current = new TopologyCCX();
                    current->m_nIndex = static_cast<std::int32_t>(m_ccxs.size());
                    current->m_nNumberInDie = number++;
                    current->m_nBitValue = bit;
                    current->m_pCCD = ccd;
                    current->m_pDie = die;
                    m_ccxs.push_back(current);
                    ccd->m_ccxs.push_back(current);
                    die->m_ccxs.push_back(current);
                    previous = bit;
                }
                thread->m_pCCX = current;
                current->m_threads.push_back(thread);
            }
        }
    }
}

void CPUTopologyKYV::buildCCXsWithoutCCDs()
{
    for (TopologyDie* die : m_dies) {
        std::int32_t previous = -1;
        TopologyCCX* current = nullptr;
        for (TopologyThread* thread : die->m_threads) {
            const std::uint32_t apic = static_cast<std::uint32_t>(thread->m_nApicId);
            const std::int32_t value = m_nCCXBits != 0 ? (apic >> m_nCCXShift) & 1 : (apic >> 3) & 1;
            if (value != previous || current == nullptr) {
                current = new TopologyCCX();
                current->m_nIndex = static_cast<std::int32_t>(m_ccxs.size());
                current->m_nNumberInDie = value;
                current->m_nBitValue = 0;
                current->m_pDie = die;
                m_ccxs.push_back(current);
                die->m_ccxs.push_back(current);
                previous = value;
            }
            thread->m_pCCX = current;
            current->m_threads.push_back(thread);
        }
    }
}

void CPUTopologyKYV::buildCores()
{
    std::map<std::int32_t, TopologyThread*> byApic;
    for (TopologyThread* thread : m_threads)
        byApic[thread->m_nApicId] = thread;
    std::map<std::uint32_t, TopologyCore*> byKey;
    for (const auto& [apic, thread] : byApic) {
        const std::uint32_t key = static_cast<std::uint32_t>(apic) >> m_nSMTBits;
        TopologyCore*& core = byKey[key];
        if (core == nullptr) {
            core = new TopologyCore();
            core->m_nIndex = static_cast<std::int32_t>(m_cores.size());
            core->m_pCCX = thread->m_pCCX;
            core->m_pDie = thread->m_pDie;
            core->m_nIndexInDie = static_cast<std::int32_t>(core->m_pDie->m_cores.size());
            if (m_bHasCCDLevel && thread->m_pCCD != nullptr) {
                core->m_pCCD = thread->m_pCCD;
                core->m_nIndexInCCD = static_cast<std::int32_t>(core->m_pCCD->m_cores.size());
                core->m_pCCD->m_cores.push_back(core);
            }
            if (core->m_pCCX != nullptr)
                core->m_pCCX->m_cores.push_back(core);
            core->m_pDie->m_cores.push_back(core);
            m_cores.push_back(core);
        }
        thread->m_pCore = core;
        core->m_threads.push_back(thread);
    }
}

void CPUTopologyKYV::numberFromCoreEnableBitmap()
{
    const int code = m_nModelCode;
    for (TopologyDie* die : m_dies) {
        std::uint32_t words[4];
        readCoreEnableBitmap(die->m_nId, words);

        s_nCoresPerCCX = 1 << m_nCoreBits;
        s_nCoresPerCCD = s_nCoresPerCCX << m_nCCXBits;
        if (among(code, {23, 24, 30, 32, 33}) || inRange(code, 35, 43))
            s_nCoresPerCCX = s_nCoresPerCCD = 8;
        else if (code == 44)
            s_nCoresPerCCX = s_nCoresPerCCD = 32;

        std::size_t next = 0;
        for (int word = 0; word < 4 && next < die->m_cores.size(); ++word) {
            if (words[word] == 0) {
                bool laterZero = true;
                for (int later = word + 1; later <= 2; ++later)
                    laterZero = laterZero && words[later] == 0;
                if (laterZero)
                    break;
            }
            for (int bit = 0; bit < 32 && next < die->m_cores.size(); ++bit) {
                if (((words[word] >> bit) & 1) == 0)
                    continue;
                const std::int32_t position = word * 32 + bit;
                TopologyCore* core = die->m_cores[next++];
                core->m_nPhysicalCore = position;
                for (TopologyThread* thread : core->m_threads)
                    thread->m_nPhysicalCore = position;
                if (core->m_pCCX != nullptr)
                    core->m_pCCX->m_nPhysicalCCX = position / s_nCoresPerCCX;
                if (m_bHasCCDLevel && core->m_pCCD != nullptr)
                    core->m_pCCD->m_nPhysicalCCD = position / s_nCoresPerCCD;
            }
        }
    }
}

void CPUTopologyKYV::numberFirstGeneration()
{
    for (TopologyDie* die : m_dies) {
        std::uint8_t bytes[8] = {};
        const std::uint32_t low = readFabric(die->m_nId, 0x304);
        const std::uint32_t high = m_nModelCode == 16 ? readFabric(die->m_nId, 0x308) : 0;
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<std::uint8_t>(low >> (8 * i));
            bytes[4 + i] = static_cast<std::uint8_t>(high >> (8 * i));
        }
        for (TopologyThread* thread : die->m_threads) {
            const std::int32_t at = thread->m_nIndexInDie / m_nThreadsPerCore;
            std::int32_t physical = at >= 0 && at < 8 ? bytes[at] : 0;
            if (m_nModelCode == 16 && m_nThreadsPerCore == 1)
                physical >>= 1;
            thread->m_nPhysicalCore = physical;
            if (thread->m_pCCX != nullptr && s_nCoresPerCCX != 0)
                thread->m_pCCX->m_nPhysicalCCX = physical / s_nCoresPerCCX;
        }
    }
}

bool CPUTopologyKYV::firstGenerationValid(int cpuCount)
{
    if (m_packages.empty())
        return false;
    const std::size_t dies = m_packages.front()->m_dies.size();
    for (auto* package : m_packages)
        if (package->m_dies.empty() || package->m_dies.size() != dies)
            return false;
    const std::size_t ccxs = m_dies.front()->m_ccxs.size();
    for (auto* die : m_dies)
        if (die->m_ccxs.empty() || die->m_ccxs.size() != ccxs)
            return false;
    const std::size_t threads = m_ccxs.empty() ? 0 : m_ccxs.front()->m_threads.size();
    for (auto* ccx : m_ccxs)
        if (ccx->m_threads.empty() || ccx->m_threads.size() != threads)
            return false;
    int logical = 0;
    for (auto* package : m_packages) {
        const TopologyDie* die = package->m_dies.front();
        if (die->m_threads.empty())
            return false;
        CPUID_lin cpuid;
        cpuid.SetCPU(&die->m_threads.front()->m_nCPU);
        CPUIDRegs regs;
        cpuid.Query(0x80000008u, &regs, false);
        logical += static_cast<int>(regs.ECX & 0xFF) + 1;
    }
    return logical == cpuCount;
}

bool CPUTopologyKYV::GetCPUDetails(TopologyPackage* package, TopologyCPUDetails* details)
{
    if (package == nullptr || details == nullptr || package->m_dies.empty() ||
        package->m_dies.front()->m_threads.empty())
        return false;
    m_pCPUID->SetCPU(&package->m_dies.front()->m_threads.front()->m_nCPU);
    CPUIdentity identity(m_pCPUID, m_pPCI, m_pLocks);
    details->m_nModelCode = identity.GetModelCode();
    details->m_nModel = static_cast<std::int32_t>(identity.GetModel() & 0xFF);
    details->m_nRevision = identity.GetRevision();
    details->m_nPackageType = identity.GetPackageType();
    return true;
}
