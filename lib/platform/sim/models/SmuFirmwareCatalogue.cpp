// The reply catalogues of bring-up SMU firmware by back end (see SmuFirmwareCatalogue.h).
#include "platform/sim/models/SmuFirmwareCatalogue.h"

#include <utility>

namespace hvx::platform::sim {

namespace {

// Mailbox registers of the SMU block (dword offsets) and its debug port.
constexpr std::uint32_t kMessage = 0x282;
constexpr std::uint32_t kArgument = 0x292;
constexpr std::uint32_t kResponse = 0x29A;
constexpr std::uint32_t kDebugMessage = 0x28B;
constexpr std::uint32_t kDebugArgument = 0x275;
constexpr std::uint32_t kDebugResponse = 0x276;

// The chip message numbers of one firmware line; 0 where the line has none.
struct LineMessages {
    std::uint32_t interfaceVersion;
    std::uint32_t featuresLow, featuresHigh;
    std::uint32_t tableHigh, tableLow;
    std::uint32_t toolsHigh, toolsLow;
    std::uint32_t toDriver, toFirmware;
    std::uint32_t powerLimit;
    std::uint32_t maxDc, maxAc;
    std::uint32_t dpmLevels;
    std::uint32_t pcieOverride, dcefclk, displayCount;
    std::vector<std::uint32_t> plain; // answered with success and nothing else
    std::map<std::uint32_t, std::uint32_t> tableBytes;
};

LineMessages messagesOf(SmuFirmwareLine line)
{
    // The SMU 11.0 library's tables: pptable's SMC part, watermarks, metrics, driver configuration,
    // activity monitor, overclocking, I2C.
    const std::map<std::uint32_t, std::uint32_t> smu11Tables = {{0, 1192}, {1, 384}, {6, 104}, {7, 44},
                                                                {8, 136},  {9, 64},  {10, 72}};
    switch (line) {
    case SmuFirmwareLine::Smu11_0_0:
    case SmuFirmwareLine::Smu11_0_5:
        return {0x03, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x36, 0, 0, 0, 0, 0, 0,
                {0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D, 0x21, 0x22,
                 0x24, 0x25, 0x2B, 0x2C, 0x2D, 0x2E, 0x32, 0x33, 0x34, 0x35, 0x37, 0x38, 0x3A, 0x3B, 0x3C, 0x3D,
                 0x40, 0x4A, 0x4B, 0x4E, 0x4F},
                smu11Tables};
    case SmuFirmwareLine::Smu13_0_0:
        return {0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0x04, 0x05, 0x06, 0x07}, {}};
    case SmuFirmwareLine::Lin24:
        return {0x03, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x36, 0x28, 0x1F, 0x20, 0x21, 0x22, 0x40,
                {}, {{0, 1192}}};
    case SmuFirmwareLine::Lin23:
        return {0x03, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x27, 0, 0x20, 0x21, 0, 0, 0,
                {}, {{0, 1012}}};
    case SmuFirmwareLine::Lin25:
        return {0x04, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x23, 0, 0x1D, 0x1E, 0, 0, 0,
                {}, {{0, 760}}};
    case SmuFirmwareLine::Lin26:
        return {0x04, 0x0B, 0x0C, 0x0F, 0x10, 0, 0, 0, 0, 0x19, 0, 0x16, 0x17, 0, 0, 0, {}, {}};
    }
    return {};
}

std::uint32_t interfaceVersionOf(const SmuCatalogueSpec& spec)
{
    if (spec.interfaceVersion != 0)
        return spec.interfaceVersion;
    switch (spec.line) {
    case SmuFirmwareLine::Smu11_0_0:
        return spec.altFirmware || spec.secondLine ? 54 : 55;
    case SmuFirmwareLine::Smu11_0_5:
        return spec.altFirmware ? 53 : 56;
    case SmuFirmwareLine::Smu13_0_0:
        return 63; // a firmware one version behind the 13.0.0 library
    case SmuFirmwareLine::Lin23:
        return 23;
    case SmuFirmwareLine::Lin24:
        return 51;
    case SmuFirmwareLine::Lin25:
        return 8;
    case SmuFirmwareLine::Lin26:
        return 0;
    }
    return 0;
}

// The frame buffer's GPU address, as the memory controller's HDP base registers give it.
std::uint64_t fbBaseOf(const BringupGpu& gpu)
{
    return (std::uint64_t{gpu.reg(bringup::kHdpBaseHi)} << 40) | (std::uint64_t{gpu.reg(bringup::kHdpBase)} << 8);
}

// Copies between the firmware's store and the frame buffer at GPU address - FB base, a dword at a time
// (tables are dword sized and page aligned).
void storeToFb(const BringupGpu& gpu, std::uint64_t address, const std::vector<std::uint8_t>& bytes)
{
    const std::uint64_t base = fbBaseOf(gpu);
    if (address < base)
        return;
    const std::uint64_t offset = address - base;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4 && i + b < bytes.size(); ++b)
            word |= std::uint32_t{bytes[i + b]} << (8 * b);
        gpu.fb->poke(offset + i, word);
    }
}

void fbToStore(const BringupGpu& gpu, std::uint64_t address, std::vector<std::uint8_t>& bytes)
{
    const std::uint64_t base = fbBaseOf(gpu);
    if (address < base)
        return;
    const std::uint64_t offset = address - base;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const auto word = static_cast<std::uint32_t>(gpu.fb->peek(offset + i));
        for (std::size_t b = 0; b < 4 && i + b < bytes.size(); ++b)
            bytes[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
}

MailboxReply answer(std::uint32_t value)
{
    return MailboxReply{mailbox::kDone, {value}, {}};
}

MailboxReply handled(std::function<void(const std::vector<std::uint32_t>&, MailboxReply&)> handler)
{
    MailboxReply reply;
    reply.handler = std::move(handler);
    return reply;
}

void bindReplies(const std::shared_ptr<SmuFirmwareCatalogue>& catalogue, const BringupGpu& gpu,
                 const SmuCatalogueSpec& spec)
{
    MailboxResponder& m = *catalogue->mailbox;
    const LineMessages ids = messagesOf(spec.line);
    // The responder holds the catalogue through its handlers; the table store lives with them.
    std::weak_ptr<SmuFirmwareCatalogue> weak = catalogue;
    for (std::uint32_t id : ids.plain)
        m.reply(id, mailbox::kDone);
    m.reply(ids.interfaceVersion, answer(interfaceVersionOf(spec)));
    if (ids.featuresLow != 0) {
        m.reply(ids.featuresLow, answer(static_cast<std::uint32_t>(spec.enabledFeatures)));
        m.reply(ids.featuresHigh, answer(static_cast<std::uint32_t>(spec.enabledFeatures >> 32)));
    }
    if (ids.powerLimit != 0)
        m.reply(ids.powerLimit, answer(spec.powerLimit));
    auto clockOf = [](const std::map<std::uint32_t, std::uint32_t>& clocks) {
        return handled([clocks](const std::vector<std::uint32_t>& in, MailboxReply& reply) {
            const auto it = clocks.find(in.empty() ? 0 : in[0] >> 16);
            reply.outputs = {it == clocks.end() ? 0u : it->second};
        });
    };
    if (ids.maxDc != 0)
        m.reply(ids.maxDc, clockOf(spec.maxDcClocks));
    if (ids.maxAc != 0)
        m.reply(ids.maxAc, clockOf(spec.maxAcClocks));
    if (ids.dpmLevels != 0) {
        const auto levels = spec.dpmLevels;
        m.reply(ids.dpmLevels, handled([levels](const std::vector<std::uint32_t>& in, MailboxReply& reply) {
                    const std::uint32_t argument = in.empty() ? 0 : in[0];
                    const auto it = levels.find(argument >> 16);
                    const std::uint32_t index = argument & 0xFFFF;
                    if (it == levels.end())
                        reply.outputs = {0};
                    else if (index == 0xFF)
                        reply.outputs = {static_cast<std::uint32_t>(it->second.size())};
                    else
                        reply.outputs = {index < it->second.size() ? it->second[index] : 0u};
                }));
    }
    auto record = [weak](std::uint32_t SmuFirmwareCatalogue::* field) {
        return handled([weak, field](const std::vector<std::uint32_t>& in, MailboxReply&) {
            if (auto c = weak.lock())
                (*c).*field = in.empty() ? 0 : in[0];
        });
    };
    if (ids.pcieOverride != 0)
        m.reply(ids.pcieOverride, record(&SmuFirmwareCatalogue::pcieOverride));
    if (ids.dcefclk != 0)
        m.reply(ids.dcefclk, record(&SmuFirmwareCatalogue::dcefclk));
    if (ids.displayCount != 0)
        m.reply(ids.displayCount, record(&SmuFirmwareCatalogue::displayCount));
    auto half = [weak](std::uint64_t SmuFirmwareCatalogue::* field, bool high) {
        return handled([weak, field, high](const std::vector<std::uint32_t>& in, MailboxReply&) {
            auto c = weak.lock();
            if (!c)
                return;
            const std::uint64_t value = in.empty() ? 0 : in[0];
            std::uint64_t& address = (*c).*field;
            address = high ? (address & 0xFFFFFFFFull) | (value << 32) : (address & ~0xFFFFFFFFull) | value;
        });
    };
    if (ids.tableHigh != 0) {
        m.reply(ids.tableHigh, half(&SmuFirmwareCatalogue::driverTableAddress, true));
        m.reply(ids.tableLow, half(&SmuFirmwareCatalogue::driverTableAddress, false));
    }
    if (ids.toolsHigh != 0) {
        m.reply(ids.toolsHigh, half(&SmuFirmwareCatalogue::toolsTableAddress, true));
        m.reply(ids.toolsLow, half(&SmuFirmwareCatalogue::toolsTableAddress, false));
    }
    const auto sizes = ids.tableBytes;
    auto sizeOf = [sizes](const SmuFirmwareCatalogue& c, std::uint32_t table) -> std::size_t {
        const auto stored = c.tables.find(table);
        if (stored != c.tables.end() && !stored->second.empty())
            return stored->second.size();
        const auto known = sizes.find(table);
        return known == sizes.end() ? 0 : known->second;
    };
    if (ids.toDriver != 0) {
        m.reply(ids.toDriver, handled([weak, gpu, sizeOf](const std::vector<std::uint32_t>& in, MailboxReply&) {
                    auto c = weak.lock();
                    if (!c)
                        return;
                    const std::uint32_t table = in.empty() ? 0 : in[0];
                    std::vector<std::uint8_t>& bytes = c->tables[table];
                    bytes.resize(sizeOf(*c, table));
                    storeToFb(gpu, c->driverTableAddress, bytes);
                }));
        m.reply(ids.toFirmware, handled([weak, gpu, sizeOf](const std::vector<std::uint32_t>& in, MailboxReply&) {
                    auto c = weak.lock();
                    if (!c)
                        return;
                    const std::uint32_t table = in.empty() ? 0 : in[0];
                    const std::size_t size = sizeOf(*c, table);
                    std::vector<std::uint8_t>& bytes = c->tables[table];
                    bytes.resize(size);
                    fbToStore(gpu, c->driverTableAddress, bytes);
                }));
    }
}

} // namespace

bool smuFirmwareLineFromName(const std::string& name, SmuFirmwareLine& line)
{
    static const std::pair<const char*, SmuFirmwareLine> kNames[] = {
        {"11.0.0", SmuFirmwareLine::Smu11_0_0}, {"11.0.5", SmuFirmwareLine::Smu11_0_5},
        {"13.0.0", SmuFirmwareLine::Smu13_0_0}, {"lin23", SmuFirmwareLine::Lin23},
        {"lin24", SmuFirmwareLine::Lin24},      {"lin25", SmuFirmwareLine::Lin25},
        {"lin26", SmuFirmwareLine::Lin26},
    };
    for (const auto& [text, value] : kNames) {
        if (name == text) {
            line = value;
            return true;
        }
    }
    return false;
}

std::shared_ptr<SmuFirmwareCatalogue> addSmuFirmwareCatalogue(MachineBuilder& builder, const BringupGpu& gpu,
                                                               const SmuCatalogueSpec& spec)
{
    auto catalogue = std::make_shared<SmuFirmwareCatalogue>();
    MailboxSpec mailbox;
    mailbox.name = "smu";
    mailbox.messageAddress = std::uint64_t{spec.smuBase + kMessage} * 4;
    mailbox.responseAddress = std::uint64_t{spec.smuBase + kResponse} * 4;
    mailbox.argumentAddress = std::uint64_t{spec.smuBase + kArgument} * 4;
    mailbox.readyAfterPolls = spec.readyAfterPolls;
    mailbox.defaultResponse = spec.defaultResponse;
    catalogue->mailbox = &builder.mailbox(*gpu.regs, mailbox);
    bindReplies(catalogue, gpu, spec);
    // The responder keeps the catalogue alive: its version answer holds a reference.
    MailboxReply version = answer(interfaceVersionOf(spec));
    version.handler = [catalogue](const std::vector<std::uint32_t>&, MailboxReply&) {};
    catalogue->mailbox->reply(messagesOf(spec.line).interfaceVersion, std::move(version));
    if (spec.debugPort) {
        MailboxSpec debug;
        debug.name = "smu-debug";
        debug.messageAddress = std::uint64_t{spec.smuBase + kDebugMessage} * 4;
        debug.responseAddress = std::uint64_t{spec.smuBase + kDebugResponse} * 4;
        debug.argumentAddress = std::uint64_t{spec.smuBase + kDebugArgument} * 4;
        debug.readyAfterPolls = spec.readyAfterPolls;
        debug.defaultResponse = mailbox::kDone;
        catalogue->debug = &builder.mailbox(*gpu.regs, debug);
    }
    for (RegisterSpace* smn : gpu.smn)
        smn->poke(kSmuFirmwareFlagsSmn, spec.firmwareLoaded ? 1 : 0);
    switch (spec.fault) {
    case SmuFirmwareFault::None:
        break;
    case SmuFirmwareFault::NeverAnswers:
        catalogue->mailbox->neverRespond();
        break;
    case SmuFirmwareFault::BusyBeforeSend:
        gpu.regs->poke(mailbox.responseAddress, 0);
        break;
    }
    return catalogue;
}

} // namespace hvx::platform::sim
