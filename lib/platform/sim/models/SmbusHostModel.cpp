// The chipset SMBus host controller model, its slaves and its description loader.
#include "platform/sim/models/SmbusHostModel.h"

#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/ChipsetModels.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace hvx::platform::sim {

using json = nlohmann::json;

// ---- SPD EEPROM.
SpdEeprom::SpdEeprom(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes))
{
    if (m_bytes.empty())
        m_bytes.assign(128, 0);
}

bool SpdEeprom::sendByte(std::uint8_t value)
{
    if (consumeNak())
        return false;
    m_pointer = value;
    return true;
}

bool SpdEeprom::receiveByte(std::uint8_t& value)
{
    if (consumeNak())
        return false;
    value = m_pointer < m_bytes.size() ? m_bytes[m_pointer] : 0xFF;
    ++m_pointer;
    return true;
}

bool SpdEeprom::writeByte(std::uint8_t command, std::uint8_t value)
{
    if (consumeNak())
        return false;
    ++m_writes;
    if (command < m_bytes.size())
        m_bytes[command] = value;
    return true;
}

bool SpdEeprom::readByte(std::uint8_t command, std::uint8_t& value)
{
    if (consumeNak())
        return false;
    value = command < m_bytes.size() ? m_bytes[command] : 0xFF;
    m_pointer = static_cast<std::uint8_t>(command + 1);
    return true;
}

bool SpdEeprom::readWord(std::uint8_t command, std::uint16_t& value)
{
    std::uint8_t high = 0, low = 0;
    if (!readByte(command, high) || !readByte(static_cast<std::uint8_t>(command + 1), low))
        return false;
    value = static_cast<std::uint16_t>(high << 8 | low);
    return true;
}

// ---- Clock-generator image.
ClockGeneratorImage::ClockGeneratorImage(std::vector<std::uint8_t> image, bool byteMode)
    : m_image(std::move(image)), m_byteMode(byteMode)
{
}

bool ClockGeneratorImage::acceptWrite()
{
    ++m_writeAttempts;
    if (consumeNak())
        return false;
    return m_failFrom == 0 || m_writeAttempts < m_failFrom;
}

bool ClockGeneratorImage::blockWrite(std::uint8_t command, const std::vector<std::uint8_t>& bytes)
{
    if (m_byteMode || !acceptWrite())
        return false;
    for (std::size_t k = 0; k < bytes.size(); ++k)
        if (command + k < m_image.size())
            m_image[command + k] = bytes[k];
    m_writes.push_back(Write{m_now ? m_now() : 0, command, m_image});
    return true;
}

bool ClockGeneratorImage::blockRead(std::uint8_t command, std::uint8_t requested, std::vector<std::uint8_t>& out)
{
    if (m_byteMode || consumeNak())
        return false;
    out.clear();
    for (std::size_t k = command; k < m_image.size() && out.size() < requested && out.size() < m_maxBlock; ++k)
        out.push_back(m_image[k]);
    return true;
}

bool ClockGeneratorImage::writeByte(std::uint8_t command, std::uint8_t value)
{
    const unsigned index = command & 0x7Fu;
    if (!m_byteMode || !(command & 0x80) || index >= m_image.size() || !acceptWrite())
        return false;
    m_image[index] = value;
    m_writes.push_back(Write{m_now ? m_now() : 0, static_cast<std::uint8_t>(index), m_image});
    return true;
}

bool ClockGeneratorImage::readByte(std::uint8_t command, std::uint8_t& value)
{
    const unsigned index = command & 0x7Fu;
    if (!m_byteMode || !(command & 0x80) || index >= m_image.size() || consumeNak())
        return false;
    value = m_image[index];
    return true;
}

// ---- Host controller.
namespace {
constexpr std::uint8_t kBusy = 0x01, kDone = 0x02, kDeviceError = 0x04;

// Where the controller keeps a port's base: configuration words or power-management bytes.
enum class BaseStore { Config10, Config10And58, Config90And58, PmWords, PmPage };

BaseStore storeOf(std::uint32_t id, std::uint8_t revision)
{
    switch (id) {
    case 0x43531002:
    case 0x43631002:
    case 0x43721002:
        return BaseStore::Config10;
    case 0x43851002:
        return revision <= 0x38 ? BaseStore::Config10And58
                                : (revision <= 0x3F ? BaseStore::Config90And58 : BaseStore::PmWords);
    case 0x780B1022:
        return revision == 0x41 ? BaseStore::PmPage : BaseStore::PmWords;
    case 0x790B1022:
        return BaseStore::PmPage;
    default:
        return BaseStore::Config10;
    }
}
} // namespace

SmbusHostModel::SmbusHostModel(RegisterSpace& io, const SmbusHostSpec& spec) : m_io(io), m_spec(spec)
{
    if (m_spec.busyReads == 0)
        m_spec.busyReads = 1;
}

std::shared_ptr<SmbusHostModel> SmbusHostModel::attach(MachineBuilder& b, const SmbusHostSpec& spec)
{
    auto model = std::make_shared<SmbusHostModel>(b.ioPorts(), spec);
    auto& fn = b.pci(0, 0, spec.device, spec.function)
                   .ids(spec.identifier & 0xFFFF, spec.identifier >> 16)
                   .classCode(0x0C0500, spec.revision);
    const BaseStore store = storeOf(spec.identifier, spec.revision);
    RegisterSpace* pm = nullptr;
    if (store == BaseStore::PmWords || store == BaseStore::PmPage) {
        pm = b.machine().space("pm");
        if (pm == nullptr) {
            SpaceOptions options;
            options.name = "pm";
            options.registerBytes = 4;
            pm = &b.space(options);
            model->m_pm = std::make_unique<SouthBridgePm>(b.ioPorts(), *pm);
        }
    }
    const std::uint16_t b0 = spec.bases[0], b1 = spec.bases[1];
    switch (store) {
    case BaseStore::Config10:
        fn.set16(0x10, b0 | 1);
        break;
    case BaseStore::Config10And58:
        fn.set16(0x10, b0 | 1).set16(0x58, b1 | 1);
        break;
    case BaseStore::Config90And58:
        fn.set16(0x90, b0 | 1).set16(0x58, b1 | 1).writable(0xD2, 1);
        break;
    case BaseStore::PmWords:
        pm->poke(0x2C, (pm->peek(0x2C) & ~0xFFFFull) | ((b0 | 1) & 0xFFFF));
        pm->poke(0x28, (pm->peek(0x28) & ~0xFFFFull) | ((b1 | 1) & 0xFFFF));
        break;
    case BaseStore::PmPage: {
        const std::uint64_t old = pm->peek(0x00);
        pm->poke(0x00, (old & ~0xFF00ull) | (std::uint64_t(b0 >> 8) << 8));
        model->m_spec.bases[1] = static_cast<std::uint16_t>((b0 & 0xFF00) + 0x20);
        break;
    }
    }
    for (unsigned port = 0; port < 2; ++port)
        if (store != BaseStore::Config10 || port == 0)
            model->hookPort(port);
    return model;
}

void SmbusHostModel::addDevice(unsigned port, std::uint8_t address, std::shared_ptr<SmbusDevice> device)
{
    std::lock_guard<std::recursive_mutex> lock(m_io.core().mutex);
    if (auto* clock = dynamic_cast<ClockGeneratorImage*>(device.get())) {
        Core* core = &m_io.core();
        clock->setClock([core] { return core->clock.now(); });
    }
    m_ports[port & 1].devices[address & 0xFE] = std::move(device);
}

void SmbusHostModel::hookPort(unsigned port)
{
    const std::uint16_t base = m_spec.bases[port];
    // The port space keeps 4-byte registers: one hook covers four offsets of the window.
    for (unsigned offset = 0; offset < 0x18; offset += 4) {
        // The hooks keep the model alive for as long as the port space lives.
        auto self = shared_from_this();
        m_io.hook(
            base + offset,
            [self, port, base](std::uint64_t address, unsigned width) -> std::uint64_t {
                std::uint64_t value = 0;
                for (unsigned k = 0; k < width; ++k)
                    value |= std::uint64_t(self->read(port, unsigned(address - base) + k)) << (8 * k);
                return value;
            },
            [self, port, base](std::uint64_t address, unsigned width, std::uint64_t value) {
                for (unsigned k = 0; k < width; ++k)
                    self->write(port, unsigned(address - base) + k, std::uint8_t(value >> (8 * k)));
            });
    }
}

std::uint8_t SmbusHostModel::read(unsigned port, unsigned offset)
{
    Port& p = m_ports[port];
    switch (offset) {
    case 0x00: {
        std::uint8_t status = p.status;
        if (m_stuckBusy || p.busyLeft > 0) {
            status |= kBusy;
            if (p.busyLeft > 0)
                --p.busyLeft;
        }
        return status;
    }
    case 0x02:
        p.index = 0; // a control read resets the block index
        return p.control;
    case 0x03:
        return p.command;
    case 0x04:
        return p.address;
    case 0x05:
        return p.data0;
    case 0x06:
        return p.data1;
    case 0x07: {
        const std::uint8_t v = p.index < p.block.size() ? p.block[p.index] : 0;
        ++p.index;
        return v;
    }
    case 0x08:
        return static_cast<std::uint8_t>((p.semaphoreLow & 0x0F) | (port == 0 && p.owned ? 0x10 : 0));
    case 0x0E:
        return p.reg0E;
    case 0x14:
        return port == 1 && p.owned ? 0x01 : 0x00;
    default:
        return 0xFF;
    }
}

void SmbusHostModel::write(unsigned port, unsigned offset, std::uint8_t value)
{
    Port& p = m_ports[port];
    switch (offset) {
    case 0x00:
        p.status = static_cast<std::uint8_t>(p.status & ~(value & 0x1E));
        break;
    case 0x02:
        p.control = static_cast<std::uint8_t>(value & ~0x40);
        if (value & 0x40)
            run(p);
        break;
    case 0x03:
        p.command = value;
        break;
    case 0x04:
        p.address = value;
        break;
    case 0x05:
        p.data0 = value;
        break;
    case 0x06:
        p.data1 = value;
        break;
    case 0x07:
        if (p.index >= p.block.size())
            p.block.resize(p.index + 1);
        p.block[p.index++] = value;
        break;
    case 0x08:
        if (port != 0)
            break;
        p.semaphoreLow = value & 0x0F;
        if (value & 0x20)
            p.owned = false;
        else if ((value & 0x10) && !p.foreign)
            p.owned = true;
        break;
    case 0x0E:
        p.reg0E = value;
        break;
    case 0x14:
        if (port != 1)
            break;
        if (value & 0x02)
            p.owned = false;
        else if ((value & 0x01) && !p.foreign)
            p.owned = true;
        break;
    default:
        break;
    }
}

// Runs the transaction the registers describe; the result shows after busyReads status reads.
void SmbusHostModel::run(Port& p)
{
    ++p.started;
    p.busyLeft = m_spec.busyReads;
    const bool reading = p.address & 1;
    auto found = p.devices.find(p.address & 0xFE);
    SmbusDevice* device = found == p.devices.end() ? nullptr : found->second.get();
    bool ok = device != nullptr;
    switch (p.control & 0x1C) {
    case 0x00:
        ok = ok && device->quick(reading);
        break;
    case 0x04:
        if (reading)
            ok = ok && device->receiveByte(p.data0);
        else
            ok = ok && device->sendByte(p.data0);
        break;
    case 0x08:
        if (reading)
            ok = ok && device->readByte(p.command, p.data0);
        else
            ok = ok && device->writeByte(p.command, p.data0);
        break;
    case 0x0C:
        if (reading) {
            std::uint16_t word = 0;
            ok = ok && device->readWord(p.command, word);
            if (ok) {
                p.data0 = std::uint8_t(word >> 8);
                p.data1 = std::uint8_t(word);
            }
        } else {
            ok = ok && device->writeWord(p.command, std::uint16_t(p.data0 << 8 | p.data1));
        }
        break;
    case 0x14:
        if (reading) {
            std::vector<std::uint8_t> out;
            ok = ok && device->blockRead(p.command, p.data0, out);
            if (ok) {
                p.block = out;
                p.data0 = std::uint8_t(out.size());
            }
        } else {
            std::vector<std::uint8_t> bytes(p.block.begin(),
                                            p.block.begin() + std::min<std::size_t>(p.data0, p.block.size()));
            ok = ok && device->blockWrite(p.command, bytes);
        }
        p.index = 0;
        break;
    default:
        ok = false;
        break;
    }
    p.status = static_cast<std::uint8_t>(p.status | (ok ? kDone : kDeviceError));
}

// ---- Kernel driver view.
namespace {
class SimSmbusAdapter : public SmbusAdapter {
public:
    SimSmbusAdapter(std::shared_ptr<SmbusHostModel> model, unsigned port, Core& core)
        : m_model(std::move(model)), m_port(port), m_core(core)
    {
    }
    int transfer(std::uint8_t address, bool read, std::uint8_t command, SmbusSize size, std::uint8_t* data) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
        return m_model->adapterTransfer(m_port, address, read, command, static_cast<int>(size), data);
    }

private:
    std::shared_ptr<SmbusHostModel> m_model;
    unsigned m_port;
    Core& m_core;
};
} // namespace

void SmbusHostModel::bindKernelDriver(MachineBuilder& b, const std::string& driver, const int (&adapters)[2],
                                      bool devNodes)
{
    char dir[64];
    std::snprintf(dir, sizeof dir, "/sys/bus/pci/devices/0000:00:%02x.%x", m_spec.device, m_spec.function);
    b.file(std::string(dir) + "/uevent", "DRIVER=" + driver + "\nPCI_CLASS=C0500\n");
    std::map<std::string, unsigned> nodes;
    for (unsigned port = 0; port < 2; ++port) {
        if (adapters[port] < 0)
            continue;
        const std::string name = "i2c-" + std::to_string(adapters[port]);
        char text[64];
        std::snprintf(text, sizeof text, "SMBus adapter port %u at %04x\n", port, m_spec.bases[port]);
        b.file(std::string(dir) + "/" + name + "/name", text);
        if (devNodes) {
            b.file("/dev/" + name, "");
            nodes["/dev/" + name] = port;
        }
    }
    auto self = shared_from_this();
    Core* core = &m_io.core();
    b.machine().smbusAdapterProvider([self, nodes, core](const std::string& node, std::unique_ptr<SmbusAdapter>& out) {
        auto it = nodes.find(node);
        if (it == nodes.end())
            return ENOENT;
        out = std::make_unique<SimSmbusAdapter>(self, it->second, *core);
        return 0;
    });
}

int SmbusHostModel::adapterTransfer(unsigned port, std::uint8_t address7, bool read, std::uint8_t command, int size,
                                    std::uint8_t* data)
{
    ++m_adapterTransfers;
    auto found = m_ports[port & 1].devices.find(static_cast<std::uint8_t>(address7 << 1));
    if (found == m_ports[port & 1].devices.end())
        return ENXIO;
    SmbusDevice& d = *found->second;
    bool ok = false;
    switch (static_cast<SmbusSize>(size)) {
    case SmbusSize::Quick:
        ok = d.quick(read);
        break;
    case SmbusSize::Byte:
        ok = read ? d.receiveByte(data[0]) : d.sendByte(data[0]);
        break;
    case SmbusSize::ByteData:
        ok = read ? d.readByte(command, data[0]) : d.writeByte(command, data[0]);
        break;
    case SmbusSize::WordData:
        if (read) {
            std::uint16_t word = 0;
            ok = d.readWord(command, word);
            data[0] = static_cast<std::uint8_t>(word);
            data[1] = static_cast<std::uint8_t>(word >> 8);
        } else {
            ok = d.writeWord(command, static_cast<std::uint16_t>(data[0] | data[1] << 8));
        }
        break;
    case SmbusSize::BlockData:
        if (read) {
            std::vector<std::uint8_t> out;
            ok = d.blockRead(command, 32, out);
            data[0] = static_cast<std::uint8_t>(out.size());
            std::copy(out.begin(), out.end(), data + 1);
        } else {
            ok = d.blockWrite(command, std::vector<std::uint8_t>(data + 1, data + 1 + std::min<int>(data[0], 32)));
        }
        break;
    }
    return ok ? 0 : ENXIO;
}

// ---- Description loader.
namespace {
std::uint64_t num(const json& v)
{
    if (v.is_string())
        return std::stoull(v.get<std::string>(), nullptr, 0);
    return v.get<std::uint64_t>();
}
std::uint64_t opt(const json& o, const char* key, std::uint64_t fallback)
{
    return o.contains(key) ? num(o[key]) : fallback;
}
} // namespace

void loadSmbusHosts(const std::string& jsonArray, MachineBuilder& b)
{
    const json hosts = json::parse(jsonArray);
    for (const json& h : hosts) {
        SmbusHostSpec spec;
        spec.identifier = std::uint32_t(opt(h, "id", spec.identifier));
        spec.revision = std::uint8_t(opt(h, "revision", 0));
        spec.device = unsigned(opt(h, "device", spec.device));
        spec.function = unsigned(opt(h, "function", spec.function));
        if (h.contains("bases")) {
            const json& bases = h["bases"];
            for (std::size_t i = 0; i < 2 && i < bases.size(); ++i)
                spec.bases[i] = std::uint16_t(num(bases[i]));
        }
        spec.busyReads = unsigned(opt(h, "busyReads", spec.busyReads));
        auto model = SmbusHostModel::attach(b, spec);
        for (const json& d : h.value("devices", json::array())) {
            const std::string kind = d.value("kind", std::string("spd"));
            std::vector<std::uint8_t> bytes;
            for (const json& v : d.value("bytes", json::array()))
                bytes.push_back(std::uint8_t(num(v)));
            std::shared_ptr<SmbusDevice> device;
            if (kind == "spd") {
                device = std::make_shared<SpdEeprom>(std::move(bytes));
            } else if (kind == "clockgen") {
                auto clock = std::make_shared<ClockGeneratorImage>(std::move(bytes), d.value("byteMode", false));
                clock->maxBlock(std::uint8_t(opt(d, "maxBlock", 32)));
                device = clock;
            } else {
                throw std::runtime_error("smbusHosts: unknown device kind " + kind);
            }
            model->addDevice(unsigned(opt(d, "port", 0)), std::uint8_t(num(d.at("address"))), device);
        }
    }
}

} // namespace hvx::platform::sim
