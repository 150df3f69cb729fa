// The replies of a bring-up GPU's SMU firmware, by the back end the firmware belongs to: one mailbox
// responder per device on the SMU block's message, argument and response registers (0x282, 0x292, 0x29A
// of the block), answering the interface version, the enabled features, power limit, maximum clocks,
// DPM levels and table transfers of its back end, with the firmware-loaded flag in SMN space, an
// optional debug port and the mailbox faults.
#pragma once

#include "platform/sim/Models.h"
#include "platform/sim/models/BringupGpu.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hvx::platform::sim {

// The firmware lines the catalogue knows: the Win-path SMU 11.0 variants and 13.0.0, and the Lin-path
// asic types 23 to 26.
enum class SmuFirmwareLine {
    Smu11_0_0,
    Smu11_0_5,
    Smu13_0_0,
    Lin23,
    Lin24,
    Lin25,
    Lin26,
};

// "11.0.0", "11.0.5", "13.0.0", "lin23" ... "lin26"; false for any other name.
bool smuFirmwareLineFromName(const std::string& name, SmuFirmwareLine& line);

enum class SmuFirmwareFault {
    None,
    NeverAnswers,   // messages go out, no response ever comes
    BusyBeforeSend, // the response register reads 0 before anything was sent
};

struct SmuCatalogueSpec {
    SmuFirmwareLine line = SmuFirmwareLine::Smu11_0_0;
    std::uint32_t smuBase = 0x16000; // dword index of the SMU block
    // 11.0: the second firmware (interface 54 on 11.0.0, 53 on 11.0.5) or a board of 11.0.0's second
    // line (54); else 55 / 56. interfaceVersion, when not 0, answers instead.
    bool altFirmware = false;
    bool secondLine = false;
    std::uint32_t interfaceVersion = 0;
    std::uint64_t enabledFeatures = 0x0000000300083C9Eull;
    std::uint32_t powerLimit = 220;
    // Lin: maximum clocks by chip clock id (message 75 for DC, 36 for AC); an id not given answers 0.
    std::map<std::uint32_t, std::uint32_t> maxDcClocks;
    std::map<std::uint32_t, std::uint32_t> maxAcClocks;
    // Lin: DPM levels by chip clock id (message 37: (C << 16) | 0xFF the count, (C << 16) | i level i).
    std::map<std::uint32_t, std::vector<std::uint32_t>> dpmLevels;
    bool firmwareLoaded = true; // bit 0 of the firmware flags at SMN 0x03B10024
    bool debugPort = false;     // 13.0.0: the debug registers 0x28B, 0x275, 0x276 of the block answer
    SmuFirmwareFault fault = SmuFirmwareFault::None;
    unsigned readyAfterPolls = 1;
    std::uint32_t defaultResponse = mailbox::kUnknown; // for messages outside the catalogue
};

// The firmware side of the catalogue: its table store (by table id) and what it was told.
struct SmuFirmwareCatalogue {
    MailboxResponder* mailbox = nullptr;
    MailboxResponder* debug = nullptr;
    std::map<std::uint32_t, std::vector<std::uint8_t>> tables; // the firmware's copy by table id
    std::uint64_t driverTableAddress = 0;                     // GPU address of the last table transfer
    std::uint64_t toolsTableAddress = 0;
    std::uint32_t displayCount = 0;
    std::uint32_t pcieOverride = 0;
    std::uint32_t dcefclk = 0;
};

// Builds the mailbox of the GPU's SMU block with the line's replies and the loaded flag; the catalogue
// lives as long as the machine.
std::shared_ptr<SmuFirmwareCatalogue> addSmuFirmwareCatalogue(MachineBuilder& builder, const BringupGpu& gpu,
                                                               const SmuCatalogueSpec& spec);

// The SMN byte address of the firmware flags the library reads (0x3010024 | 0x3B00000).
constexpr std::uint64_t kSmuFirmwareFlagsSmn = 0x03B10024;

} // namespace hvx::platform::sim
