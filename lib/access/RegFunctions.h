// Plain register functions: configuration space by devfn (also of hidden functions), I/O ports, MSRs,
// physical memory, the GPU register window, north-bridge index/data pairs and SMN.
#pragma once

#include <cstdint>
#include <set>

// ---- Configuration space, 8-bit offset. 1 on success; 0 after a failure, with a read's output all ones.
int PCI_readbyte(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                 std::uint8_t* value);
int PCI_readword(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                 std::uint16_t* value);
int PCI_readdword(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                  std::uint32_t* value);
int PCI_writebyte(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                  std::uint32_t value);
int PCI_writeword(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                  std::uint32_t value);
int PCI_writedword(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                   std::uint32_t value);

// ---- Configuration space, 16-bit offset. The operation's result; a failed read gives all ones.
bool PCI_readbyteEx(std::uint8_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                    std::uint8_t* value);
bool PCI_readwordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                    std::uint16_t* value);
bool PCI_readdwordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                     std::uint32_t* value);
bool PCI_writebyteEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                     std::uint32_t value);
bool PCI_writewordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                     std::uint32_t value);
bool PCI_writedwordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                      std::uint32_t value);

// ---- Functions the north bridge hides. The Ex forms leave the north-bridge index at its select value;
// the plain forms put back the index they found. Reads of the plain forms give all ones on failure.
bool PCI_readbyteExUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                            std::uint8_t* value);
bool PCI_readwordExUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                            std::uint16_t* value);
bool PCI_readdwordExUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                             std::uint32_t* value);
bool PCI_writebyteExUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                             std::uint32_t value);
bool PCI_writewordExUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                             std::uint32_t value);
bool PCI_writedwordExUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                              std::uint32_t value);
std::uint8_t PCI_readbyteUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset);
std::uint16_t PCI_readwordUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset);
std::uint32_t PCI_readdwordUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset);
int PCI_writebyteUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                          std::uint32_t value);
int PCI_writewordUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                          std::uint32_t value);
int PCI_writedwordUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                           std::uint32_t value);

// ---- I/O ports.
std::uint8_t IO_readbyte(std::uint16_t port);
std::uint16_t IO_readword(std::uint16_t port);
std::uint32_t IO_readdword(std::uint16_t port);
void IO_writebyte(std::uint16_t port, std::uint32_t value);
void IO_writeword(std::uint16_t port, std::uint32_t value);
void IO_writedword(std::uint16_t port, std::uint32_t value);

// ---- Model-specific registers.
struct MsrValue {
    std::uint32_t low;
    std::uint32_t high;
    std::uint32_t selector1;
    std::uint32_t selector2;
};
bool MSR_read(std::uint32_t msr, MsrValue* record, bool useSelector);
bool MSR_write(std::uint32_t msr, std::uint64_t value, std::uint64_t selector, bool useSelector);
// On the given CPU through its own MSR object (the shared object keeps its CPU); false when the service
// has none; pass on the exception when the CPU's MSR file cannot be opened.
bool MSR_readOnCpu(std::uint32_t msr, MsrValue* record, std::int32_t cpu, bool useSelector);
bool MSR_writeOnCpu(std::uint32_t msr, std::uint64_t value, std::uint64_t selector, std::int32_t cpu, bool useSelector);

// ---- Physical memory. 1 when the items were copied, else 0.
int MMReadData(std::uint64_t address, std::uint8_t dataSize, void* buffer, std::uint8_t accessSize);
int MMWriteData(std::uint64_t address, std::uint8_t dataSize, const void* buffer, std::uint8_t accessSize);
bool MEM_readphys(std::uint64_t address, std::uint32_t length, void* buffer);
bool MEM_writephys(std::uint64_t address, std::uint32_t length, const void* buffer);

// ---- GPU register window (base set by the ASIC detection). Before a base is set the accessors refuse:
// reads give all ones, writes do nothing, and one Error line says why.
extern std::uint32_t WXF_register_base_high;
extern std::uint32_t WXF_register_base_low;
void WXF_SetRegisterBase(std::uint64_t base);
std::uint32_t WXF_regr32(std::uint32_t offset);
void WXF_regw32(std::uint32_t offset, std::uint32_t value);
std::uint32_t WXF_indregr32(std::uint32_t index);
void WXF_indregw32(std::uint32_t index, std::uint32_t value);

// ---- North-bridge index/data pairs. Each puts back the index it found.
void NB_SetVariant(std::uint32_t variant);
std::uint32_t NB_GetVariant();
std::uint32_t NB_ReadMCReg(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg);
void NB_WriteMCReg(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg, std::uint32_t value);
std::uint32_t NB_ReadMiscReg(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg);
void NB_WriteMiscReg(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg,
                     std::uint32_t value);
void NB_WriteMiscRegRaw(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg,
                        std::uint32_t value);
std::uint32_t NB_ReadIndRegC8(std::uint32_t reg);
void NB_WriteIndRegC8(std::uint32_t reg, std::uint32_t value);
std::uint32_t NB_ReadIndRegA8(std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg);
void NB_WriteIndRegA8(std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg, std::uint32_t value);
std::uint32_t NB_ReadIndReg94(std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg);
void NB_WriteIndReg94(std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg, std::uint32_t value);
std::uint32_t NB_ReadIndReg94Alt(std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg);
void NB_WriteIndReg94Alt(std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg, std::uint32_t value);
std::uint32_t NB_ReadIndRegE8(std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg);
void NB_WriteIndRegE8(std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg, std::uint32_t value);
// The port pair at 0xE0/0xE4. On a host bridge's function 0 (segment 0) that is the bus's SMN pair, driven
// under the lock of its node: a refused lock is logged, reads then answer 0 and writes do nothing.
std::uint32_t PCIE_ReadPortIndReg(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg);
void PCIE_WritePortIndReg(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg,
                          std::uint32_t value);
std::uint32_t PCIE_ReadPortIndReg2(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg);
void PCIE_WritePortIndReg2(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg,
                           std::uint32_t value);
// The host bridge's SMN pair (00:00.0, 0xE0/0xE4), under the SMN lock of node 0.
std::uint32_t NB_ReadPcieIndRegCore1(std::uint32_t reg);
void NB_WritePcieIndRegCore1(std::uint32_t reg, std::uint32_t value);
// The PCIe core indirect registers behind the same pair (index register | 0x10000), as the link layer
// names them.
std::uint32_t NB_ReadPCIECoreIndReg(std::uint32_t reg);
void NB_WritePCIECoreIndReg(std::uint32_t reg, std::uint32_t value);
// As the port pair above, inside the unhide sequence; a refused pair lock gives 0 and opens nothing.
std::uint32_t PCIE_ReadPortIndRegUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn,
                                          std::uint32_t reg);
int PCIE_WritePortIndRegUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg,
                                 std::uint32_t value);
std::uint32_t NB_ReadHiddenFuncReg(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg);
void NB_WriteHiddenFuncReg(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t reg,
                           std::uint32_t value);

// ---- SMN through the host bridge of a bus (0xDC target, 0xE0 index, 0xE4 data), under the lock of that
// pair's node together with lock 1280 + instance. SMN_read answers 0, and SMN_write does nothing, when a
// lock is refused; both log the refusal.
std::uint32_t SMN_read(std::uint8_t bus, std::uint8_t instance, std::uint32_t address);
void SMN_write(std::uint8_t bus, std::uint8_t instance, std::uint32_t address, std::uint32_t value);

namespace hvx::access {
// Takes the one lock of the SMN pair of node n (1280 + n); every path that drives a host bridge's
// 0xE0/0xE4 pair goes through here. False (logged by the manager) when refused.
bool LockSmnPair(std::uint8_t node);
void UnlockSmnPair(std::uint8_t node);
// The node that owns the SMN pair of a bus's host bridge: the number of host bridges (function 0 of a
// bus, class 06/00) on lower buses; bus 0 is node 0. Found from the topology the service learned at
// start-up, so it touches no register; without one (state reset since), the buses below are read once.
std::uint8_t SmnPairNode(std::uint8_t bus);
// Records, at the service's start-up, the buses of segment 0 whose function 0 is a host bridge; every
// other bus has none.
void LearnSmnTopology(const std::set<std::uint8_t>& hostBridgeBuses);
// The pair lock of node together with the name 1280 + name that peers meet on, the lower id taken first
// (one lock when both are the same). False when either is refused; nothing is held then.
bool LockSmnPairAndName(std::uint8_t node, std::uint8_t name);
void UnlockSmnPairAndName(std::uint8_t node, std::uint8_t name);
// Tests only: the north-bridge variant back to 0, the GPU window base unset, the pair nodes and host
// bridges forgotten.
void ResetRegFunctionsForTests();
} // namespace hvx::access
