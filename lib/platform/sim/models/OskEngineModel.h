// The security processor (OSK) of a simulated bring-up GPU: the boot-loader mailboxes, the command
// ring with its 1024-byte command records, and a record of everything the loaders sent, with faults
// to switch on. Images are checked against the synthetic header of the simulated firmware provider
// ("HVXSYNTH", family, id, byte size, CRC-32 of the body).
#pragma once

#include "platform/sim/models/BringupGpu.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace hvx::platform::sim {

struct OskEngineSpec {
    std::uint32_t oskBase = 0x16000; // dword index of the OSK register block (C2PMSG_n at base + 0x40 + n)
    unsigned bootPolls = 2;          // reads of the busy mailbox before it answers
    std::uint32_t tmrSize = 0x400000;
    std::uint64_t fwLoadBase = 0x8000000000ull; // addresses handed back for loaded images
    bool secureOsRunning = false;               // the secure OS is up from the start (a second run)
    std::uint32_t flashBytes = 0x10000;         // bytes the flash update captures
    // RLC autoload: the boot-load status register gains these bits `autoLoadPolls` reads after the
    // autoload command (0xEE8D with bits 31 and 0 on Tarsa2x, 0xEE82 with 31 and 3 on Tarsa3x).
    std::uint32_t bootLoadStatusReg = 0xEE8D;
    std::uint32_t bootLoadDoneBits = 0x80000001u;
    unsigned autoLoadPolls = 3;
    // The micro-engines' halt registers start halted (register, reset value).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> haltRegisters = {
        {0x128A, 1}, {0x188A, 1}, {0x1C02A, 1}, {0x1C42A, 1}, {0x21B6, 0x15000000}, {0x21B5, 0x50000000}};
    // The SMU firmware flags and scratch (SMN addresses) follow the PMFW load: flags bit 0 once a PMFW is
    // loaded; the scratch carries the mini PMFW's signature in bits 16-23 until then (0: none).
    std::uint32_t smuFlagsSmn = 0x3B10024;
    std::uint32_t smuScratchSmn = 0x3B10060;
    std::uint32_t miniPmfwSignature = 0;
    // The SDMA-lite engine: 0x11480 bit 0 once loaded; a start (0xA0000 into 0x16061) reads exactly
    // 0x80000000 after `sdmaLitePolls` reads.
    unsigned sdmaLitePolls = 2;
    std::uint32_t sdmaLiteLoadedReg = 0x11480;

    // The engine as a Tarsa3x chip of the family code (11, 12 or 18) has it: autoload status 0xEE82 with
    // bits 31 and 3, SDMA threads and command-processor halts, the chip's SMU registers and signature.
    static OskEngineSpec tarsa3x(int familyCode);
    // The engine of a Tarsa4x chip (21, 22): autoload status 0xEE7C, the command-processor halts, the
    // SMU scratch at 0x3B10050, SDMA lite reported in 0x11429.
    static OskEngineSpec tarsa4x();
    // The engine of an SoC whose secure OS runs from power-on. The Tolmira class (7, 9, 10, 13): autoload
    // status 0xEE8D with bits 31 and 0, SDMA0 0x128A and the F32 halts in 0x21B6/0x21B5. The Xerrin class
    // (14, 19, 20, 23, 24, 25): status 0xEE7E with bits 31 and 3, SDMA0 0xF89A, halts in 0xA803/0xA802.
    static OskEngineSpec soc(int familyCode);
    // The engine of a KZ200 (8): SDMA0-4, RLC, the F32 halts and MEC at 0x208D start halted; the SMU
    // scratch is 0x3B10078; the VF register mailbox rings at 0xECCC.
    static OskEngineSpec kz200();
    // The engine of a KZ300-class accelerator (15, 16, 17) of `aids` AIDs (2 or 4): bit 2a+x of `xcds`
    // makes XCD x of AID a present. Per AID SMN space: the AID count in 0x5A08C bits 2-4 (die 0), XCD
    // presence in 0x5D6EC (0x5D6F0 on 17) bits 28-29, SDMA halts 0x4988/0x6188/0x65008/0x66008; per XCD
    // at + 0x40000 x: MEC 0x8234 halted, RLC 0x3B000 and SRM 0x3B200 off, RLC_V 0x3ED18 running, the RLC
    // version in 0x3B1A4.
    // KZ400 (26) has its MEC at 0x2A008, its mailbox doorbell at 0xA98D and its secure OS running from
    // power-on (the family has no boot images to give it).
    static OskEngineSpec accelerator(int familyCode, unsigned aids, std::uint32_t xcds);
    unsigned aids = 0; // 0: not an accelerator
    std::uint32_t xcds = 0;
    int familyCode = 0;

    // The VF register mailbox: a write of 1 to the doorbell (0: no mailbox) writes the value of 0xC040
    // to the register 0xC041 names (bits 0-30) and clears the busy bit 31 of 0xC041 `vfMailboxPolls`
    // reads later.
    std::uint32_t vfMailboxDoorbell = 0;
    unsigned vfMailboxPolls = 2;
};

// One command taken from the ring.
struct OskRingCommand {
    std::uint32_t cmdId = 0;
    std::vector<std::uint32_t> payload; // the 16 payload words from byte 28
    std::uint32_t fenceValue = 0;
    std::uint32_t status = 0;
    std::uint64_t frameOffset = 0; // byte offset of the frame inside the ring
    bool viaVfRing = false;
    std::uint32_t fwSize = 0;      // command 6: the header's id and the bytes' CRC check result
    std::uint32_t imageId = 0;
};

// One boot-loader mailbox command.
struct OskBootCommand {
    std::uint32_t command = 0;
    std::uint64_t address = 0;
    std::uint32_t itemId = 0; // the synthetic header's id, 0 without one
    bool accepted = false;
    std::vector<std::uint8_t> bytes; // the image as found (header size or whole file)
};

struct OskFaults {
    bool ringNeverReady = false;
    bool fenceNeverWritten = false;
    bool bootLoaderNeverReady = false;
    bool bootLoaderError = false;   // a finished command reads 0x80000001
    std::uint32_t failCommandId = 0; // commands with this id reply failStatus
    std::uint32_t failStatus = 0;
    bool secureOsSilent = false; // C2PMSG_81 never changes
    bool flashNeverDone = false; // the IFWI mailbox never sets bit 31 again after a command
    bool autoLoadNeverDone = false;
    bool sdmaLiteNeverDone = false;
    bool vfMailboxStuck = false; // the busy bit of 0xC041 never clears
};

struct OskEngine {
    OskEngineSpec spec;
    OskFaults faults;
    std::vector<OskRingCommand> ring;
    std::vector<OskBootCommand> boot;
    bool ringCreated = false;
    unsigned ringCreates = 0, ringDestroys = 0;
    bool secureOsRunning = false;
    bool pmfwRunning = false;
    bool autoLoadStarted = false;
    unsigned autoLoadReads = 0;
    std::uint32_t nextSession = 1;
    std::vector<std::uint32_t> sessions; // loaded trusted applications and ASD
    // A trusted application's command buffer (MC address) by session. An invoke fills the 64-byte
    // register-access-policy record there: response id = command, status 0, last subsection 2, 8 of 8
    // read-backs valid, the last one of 0x3B000 reading 1 as expected, TEE status 0.
    std::map<std::uint32_t, std::uint64_t> taCommandBuffers;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> invokes; // (session, command)
    std::uint32_t signOfLife = 0;
    std::uint64_t nextLoadAddress = 0;
    bool miniPmfwRunning = false; // the scratch shows the signature (set from the description at start)
    bool sdmaLiteLoaded = false;
    unsigned sdmaLiteStarts = 0, sdmaLiteReads = 0;
    // Internal: mailbox progress.
    std::uint32_t mailbox35 = 0x80000000u, pending35 = 0, busy35 = 0;
    std::uint32_t mailbox73 = 0x80000000u, busy73 = 0;
    std::uint32_t writePointer = 0;
    // The virtual function's ring (C2PMSG_101 command, 102/103 address, then write and read pointer).
    bool vfRingCreated = false;
    unsigned vfRingCreates = 0, vfRingDestroys = 0;
    std::uint64_t vfRingAddress = 0;
    std::uint32_t vfLastPointer = 0;
    std::uint32_t vfCommand = 0x80000000u;
    // The IFWI mailbox (0x160B3 command and status, 0x160B4 address) and the image it flashed.
    std::uint32_t ifwiCommand = 0x80000000u;
    std::uint64_t ifwiAddress = 0;
    std::vector<std::uint32_t> ifwiCommands;
    std::vector<std::uint8_t> flash;
    // The VF register mailbox: each (register, value) it wrote.
    std::uint32_t vfMailboxCommand = 0;
    unsigned vfMailboxBusy = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> vfMailboxWrites;
    // Device addresses that fell in the host RAM of native memory mode (commands, images, fences).
    std::uint64_t hostMemoryAccesses = 0;

    std::vector<std::uint32_t> commandIds() const;
    std::vector<std::uint32_t> bootCommands() const;
};

// Adds the engine to the GPU's register block; the GPU's frame-buffer store holds the ring and images.
std::shared_ptr<OskEngine> addOskEngine(BringupGpu& gpu, const BringupGpuSpec& gpuSpec,
                                        const OskEngineSpec& spec = OskEngineSpec());

// CRC-32 (reflected, 0xEDB88320) of the synthetic image body.
std::uint32_t oskCrc32(const std::uint8_t* data, std::size_t length);

} // namespace hvx::platform::sim
