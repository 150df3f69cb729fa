// The SMU firmware of a simulated accelerator as the Lin-path SMU core talks to it: the mailbox of the
// SMU block at 0x16000 answering every message with success, the interface version of the asic type's
// firmware, and (after install) the firmware-running flag.
#pragma once

#include "kmd/src/lnx/smu11_mailbox.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/Models.h"
#include "platform/sim/models/BringupGpu.h"

namespace hvx::test {

constexpr std::uint32_t kLinSmuBase = 0x16000;

// Asic types 23 (Vystral), 24 (SMU 11.0.0), 25 (Quessal, the KZ200's SMU 13.0.2) and 26 (SMU 13.0.6).
inline hvx::platform::sim::MailboxResponder& addLinSmuFirmware(hvx::platform::sim::MachineBuilder& builder,
                                                                const hvx::platform::sim::BringupGpu& gpu,
                                                                std::uint32_t asicType)
{
    hvx::platform::sim::MailboxSpec mailbox;
    mailbox.name = "smu";
    mailbox.messageAddress = (kLinSmuBase + SMU11_REG_MESSAGE) * 4;
    mailbox.responseAddress = (kLinSmuBase + SMU11_REG_RESPONSE) * 4;
    mailbox.argumentAddress = (kLinSmuBase + SMU11_REG_ARGUMENT) * 4;
    mailbox.readyAfterPolls = 1;
    mailbox.defaultResponse = 1;
    auto& responder = builder.mailbox(*gpu.regs, mailbox);
    // The chip number of the interface-version query and the version the firmware speaks.
    switch (asicType) {
    case 23:
        responder.reply(0x3, 1, {23});
        break;
    case 24:
        responder.reply(0x3, 1, {51});
        break;
    case 25:
        responder.reply(0x4, 1, {8});
        break;
    default:
        break;
    }
    return responder;
}

// The firmware-running flag the SMU core checks through the SMN pair at 0xE/0xF; call after install.
inline void setLinSmuRunning(const hvx::platform::sim::BringupGpu& gpu, bool running = true)
{
    gpu.smn[0]->poke(SMU11_FIRMWARE_FLAGS, running ? 1 : 0);
}

} // namespace hvx::test
