// A GPU as the firmware bring-up library sees it, composed of the simulated machine's primitives:
// register BAR, a frame-buffer BAR over a larger sparse frame-buffer store that MM_INDEX/MM_INDEX_HI/
// MM_DATA also reach, SMN index/data pairs with a die select, the memory-size, HDP base and
// device-state registers, the video BIOS image behind the ROM window, and optional host RAM for
// native memory mode.
#pragma once

#include "platform/sim/MachineBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hvx::platform::sim {

struct BringupGpuSpec {
    unsigned segment = 0, bus = 3, device = 0, function = 0;
    std::uint16_t vendorId = 0x1002;
    std::uint16_t deviceId = 0x73AF;
    std::uint8_t revision = 0xC1;
    std::uint64_t registerBase = 0xF0000000;
    std::uint64_t registerSize = 0x100000;  // at least 512 KiB
    std::uint64_t fbBase = 0x4000000000ull; // frame-buffer BAR
    std::uint64_t fbBarSize = 0x10000000;   // 256 MiB visible
    std::uint32_t fbSizeMiB = 8192;         // register 0xDE3: the whole store
    std::uint32_t hdpBase = 0x00F40000;     // register 0xF60 (address bits 8..39)
    std::uint32_t hdpBaseHi = 0;            // register 0xF62 (address bits 40..)
    unsigned dies = 1;                      // SMN spaces selected by index-high (die | 4)
    std::vector<std::uint8_t> vbiosImage;   // behind ROM_INDEX 0x168E5 / ROM_DATA 0x168E6
    bool scpm = false;                      // SCPM table 1 MiB below the frame-buffer end
    std::uint32_t scpmWord = 0x80000001;
    // Native memory mode: host RAM for the library and the kernel's view of it.
    std::uint64_t hostRamBase = 0;
    std::uint64_t hostRamSize = 0;
    std::string procCmdline;
    std::string procIomem;
    std::string name = "bringup"; // spaces are named after it and the bus ("bringup3-regs", ...)
};

// Handles on the parts of one simulated bring-up GPU; valid for the machine's life.
struct BringupGpu {
    PciFunction* function = nullptr;
    RegisterSpace* regs = nullptr;
    RegisterSpace* fb = nullptr;     // the whole frame-buffer store, byte addressed
    std::vector<RegisterSpace*> smn; // one per die
    std::shared_ptr<struct BringupGpuState> state;
    // The machine whose host memory the GPU reaches by DMA (native memory mode).
    Machine* machine = nullptr;

    // Register dword helpers (no trace, no hooks).
    std::uint32_t reg(std::uint32_t dwordIndex) const;
    void setReg(std::uint32_t dwordIndex, std::uint32_t value);
    std::uint32_t fb32(std::uint64_t offset) const;
    void setFb32(std::uint64_t offset, std::uint32_t value);
    // Faults: the register reads this value whatever is written (e.g. all ones), or stops doing so.
    void stickRegister(std::uint32_t dwordIndex, std::uint32_t value);
    void unstickRegister(std::uint32_t dwordIndex);
};

BringupGpu addBringupGpu(MachineBuilder& builder, const BringupGpuSpec& spec);

// Register dword indexes of the model.
namespace bringup {
constexpr std::uint32_t kMmIndex = 0x0;
constexpr std::uint32_t kMmData = 0x1;
constexpr std::uint32_t kMmIndexHi = 0x6;
constexpr std::uint32_t kSmnIndex2 = 0xE;
constexpr std::uint32_t kSmnData2 = 0xF;
constexpr std::uint32_t kSmnIndex = 0x14;
constexpr std::uint32_t kSmnData = 0x15;
constexpr std::uint32_t kSmnIndexHi = 0x16;
constexpr std::uint32_t kMemSize = 0xDE3;
constexpr std::uint32_t kDeviceState = 0xE08;
constexpr std::uint32_t kHdpBase = 0xF60;
constexpr std::uint32_t kHdpBaseHi = 0xF62;
constexpr std::uint32_t kRomIndex = 0x168E5;
constexpr std::uint32_t kRomData = 0x168E6;
} // namespace bringup

} // namespace hvx::platform::sim
