// Chipset and GPU register-path behaviour models.
#include "platform/sim/models/ChipsetModels.h"

#include <mutex>

namespace hvx::platform::sim {

namespace {
std::uint64_t laneMask(unsigned width)
{
    return width >= 8 ? ~0ull : (1ull << (width * 8)) - 1;
}
} // namespace

// ---- Host bridge SMN pair.
HostBridgeSmn::HostBridgeSmn(Machine& machine, PciFunction& hostBridge, unsigned firstDie)
    : m_machine(machine), m_firstDie(firstDie), m_index(hostBridge.raw32(0xE0)),
      m_target(static_cast<std::uint8_t>(hostBridge.raw32(0xDC)))
{
    hostBridge.hook(
        0xDC,
        [this](std::uint64_t address, unsigned width) {
            return (std::uint64_t(m_target) >> ((address - 0xDC) * 8)) & laneMask(width);
        },
        [this](std::uint64_t address, unsigned, std::uint64_t value) {
            if (address == 0xDC)
                m_target = static_cast<std::uint8_t>(value);
        });
    hostBridge.hook(
        0xE0,
        [this](std::uint64_t address, unsigned width) {
            return (std::uint64_t(m_index) >> ((address - 0xE0) * 8)) & laneMask(width);
        },
        [this](std::uint64_t address, unsigned width, std::uint64_t value) {
            const unsigned shift = static_cast<unsigned>(address - 0xE0) * 8;
            const std::uint64_t lane = laneMask(width) << shift;
            m_index = static_cast<std::uint32_t>((m_index & ~lane) | ((value << shift) & lane));
        });
    hostBridge.hook(
        0xE4,
        [this](std::uint64_t address, unsigned width) {
            std::uint64_t value = laneMask(width);
            targetSpace().read((m_index & ~3u) + (address - 0xE4), width, value);
            return value;
        },
        [this](std::uint64_t address, unsigned width, std::uint64_t value) {
            targetSpace().write((m_index & ~3u) + (address - 0xE4), width, value);
        });
}

RegisterSpace& HostBridgeSmn::targetSpace()
{
    return m_machine.smn(m_firstDie + (m_target & 0xF));
}

// ---- South-bridge power-management bytes (both ports share one register of the port space).
SouthBridgePm::SouthBridgePm(RegisterSpace& ioPorts, RegisterSpace& pm) : m_pm(pm)
{
    ioPorts.hook(
        0xCD6,
        [this](std::uint64_t address, unsigned) -> std::uint64_t {
            if (address == 0xCD6)
                return m_index;
            std::uint64_t value = 0xFF;
            if (address == 0xCD7)
                m_pm.read(m_index, 1, value);
            return value & 0xFF;
        },
        [this](std::uint64_t address, unsigned, std::uint64_t value) {
            if (address == 0xCD6)
                m_index = static_cast<std::uint8_t>(value);
            else if (address == 0xCD7)
                m_pm.write(m_index, 1, value & 0xFF);
        });
}

// ---- RLC mailbox.
RlcMailbox::RlcMailbox(RegisterSpace& space, RlcMailboxSpec spec) : m_space(space), m_spec(std::move(spec))
{
    m_space.reg(m_spec.responseAddress).value(0).onRead([this](std::uint64_t address, unsigned) -> std::uint64_t {
        if (m_busy != ~0u)
            return m_busy;
        if (m_pending && !m_never) {
            if (m_polls < m_spec.readyAfterPolls) {
                ++m_polls;
                return m_space.peek(address);
            }
            m_pending = false;
            m_space.poke(address, m_answer);
        }
        return m_space.peek(address);
    });
    m_space.reg(m_spec.messageAddress).onWrite([this](std::uint64_t address, unsigned, std::uint64_t value) {
        const auto id = static_cast<std::uint32_t>(value);
        m_space.poke(address, id);
        std::vector<std::uint32_t> inputs;
        for (auto a : m_spec.inputAddresses)
            inputs.push_back(static_cast<std::uint32_t>(m_space.peek(a)));
        m_log.emplace_back(id, inputs);
        auto it = m_replies.find(id);
        m_answer = it == m_replies.end() ? 1u : it->second.first;
        if (it != m_replies.end())
            for (std::size_t i = 0; i < it->second.second.size(); ++i)
                m_space.poke(m_spec.outputAddress + 4 * i, it->second.second[i]);
        m_pending = true;
        m_polls = 0;
    });
    for (auto a : m_spec.inputAddresses)
        m_space.reg(a);
}

RlcMailbox& RlcMailbox::reply(std::uint32_t id, std::uint32_t response, std::vector<std::uint32_t> outputs)
{
    std::lock_guard<std::recursive_mutex> lock(m_space.core().mutex);
    m_replies[id] = {response, std::move(outputs)};
    return *this;
}

RlcMailbox& RlcMailbox::neverRespond(bool never)
{
    std::lock_guard<std::recursive_mutex> lock(m_space.core().mutex);
    m_never = never;
    return *this;
}

RlcMailbox& RlcMailbox::busy(std::uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_space.core().mutex);
    m_busy = value;
    return *this;
}

void otherAgentRewritesMessage(RegisterSpace& space, std::uint64_t messageAddress, std::uint32_t value)
{
    space.hook(
        messageAddress, [value](std::uint64_t, unsigned) -> std::uint64_t { return value; }, WriteHook());
}

// ---- APB PHY window.
ApbPhy::ApbPhy(RegisterSpace& space, ApbPhySpec spec) : m_space(space), m_spec(spec)
{
    m_select = [](std::uint32_t command) { return (command >> 24) & 0x1F; };
    m_space.reg(m_spec.statusAddress).onRead([this](std::uint64_t, unsigned) -> std::uint64_t {
        if (m_never)
            return m_status & ~1u;
        if (m_polls > 0) {
            --m_polls;
            return m_status & ~1u;
        }
        return m_status;
    });
    m_space.reg(m_spec.commandAddress).onWrite([this](std::uint64_t address, unsigned, std::uint64_t value) {
        const auto command = static_cast<std::uint32_t>(value);
        m_space.poke(address, command);
        const std::uint32_t key = (m_select(command) << 16) | (command & 0xFFFF);
        std::uint32_t status = 1;
        if (command & 0x80000000u)
            m_phy[key] = static_cast<std::uint8_t>(command >> 16);
        else
            status |= std::uint32_t(m_phy[key]) << 16;
        if (m_error)
            status |= 0x20;
        m_status = status;
        m_polls = m_spec.doneAfterPolls;
    });
}

ApbPhy& ApbPhy::neverReady(bool never)
{
    m_never = never;
    return *this;
}

ApbPhy& ApbPhy::slaveError(bool error)
{
    m_error = error;
    return *this;
}

// ---- JTAG engine and TAP.
JtagTap::JtagTap(RegisterSpace& space, std::uint64_t base, unsigned irLength)
    : m_space(space), m_base(base), m_irLength(irLength), m_irShift(irLength, false)
{
    m_bypass.length = 1;
    m_bypass.shift.assign(1, false);
    m_bypass.updated.assign(1, false);
    m_space.reg(base + 0x08).onRead([this](std::uint64_t, unsigned) -> std::uint64_t {
        std::uint32_t status = m_neverDone ? 0 : 2;
        if (m_error)
            status |= 0x20;
        return status;
    });
    m_space.reg(base + 0x0C).onWrite([this](std::uint64_t, unsigned, std::uint64_t value) {
        m_tdi = static_cast<std::uint32_t>(value);
    });
    m_space.reg(base + 0x10).onWrite([this](std::uint64_t, unsigned, std::uint64_t value) {
        run(static_cast<std::uint32_t>(value));
    });
    m_space.reg(base + 0x18).onRead([this](std::uint64_t, unsigned) -> std::uint64_t { return m_capture; });
}

JtagTap& JtagTap::dataRegister(std::uint32_t instruction, unsigned length, std::uint64_t captureValue)
{
    DataRegister r;
    r.length = length;
    r.capture = captureValue;
    r.shift.assign(length, false);
    r.updated.assign(length, false);
    m_registers[instruction] = r;
    m_selected = nullptr;
    return *this;
}

JtagTap& JtagTap::callbackRegister(std::uint32_t instruction, CaptureBits capture, UpdateBits update)
{
    DataRegister r;
    r.length = 0;
    r.onCapture = std::move(capture);
    r.onUpdate = std::move(update);
    m_registers[instruction] = std::move(r);
    m_selected = nullptr;
    return *this;
}

// The trace keeps the latest scans only, so a long run on the demo machine stays small.
void JtagTap::record(const Scan& scan)
{
    if (m_scans.size() >= 65536)
        m_scans.erase(m_scans.begin(), m_scans.begin() + 32768);
    m_scans.push_back(scan);
}

JtagTap& JtagTap::engineError(bool on)
{
    m_error = on;
    return *this;
}

JtagTap& JtagTap::neverDone(bool on)
{
    m_neverDone = on;
    return *this;
}

std::uint64_t JtagTap::updated(std::uint32_t instruction) const
{
    auto it = m_registers.find(instruction);
    if (it == m_registers.end())
        return 0;
    std::uint64_t v = 0;
    for (unsigned i = 0; i < it->second.length && i < 64; ++i)
        if (it->second.updated[i])
            v |= 1ull << i;
    return v;
}

// The register of the instruction in force, looked up once per instruction change rather than per clock.
JtagTap::DataRegister& JtagTap::selected()
{
    if (m_selected == nullptr) {
        auto it = m_registers.find(m_instruction);
        m_selected = it == m_registers.end() ? &m_bypass : &it->second;
    }
    return *m_selected;
}

void JtagTap::run(std::uint32_t tms)
{
    ++m_sequences;
    for (unsigned i = 0; i < 32; ++i) {
        const bool shifted = clock((tms >> i) & 1, (m_tdi >> i) & 1);
        (void)shifted;
    }
}

// One test clock: shifts when the TAP is in a shift state, then moves by TMS. True when a bit shifted.
bool JtagTap::clock(bool tms, bool tdi)
{
    bool shifted = false;
    if (m_state == ShiftDR && (selected().onCapture || selected().onUpdate)) {
        auto& r = *m_selected;
        const std::size_t k = r.shiftedIn.size();
        const bool tdo = k < r.captured.size() && r.captured[k];
        r.shiftedIn.push_back(tdi);
        m_capture = (m_capture >> 1) | (std::uint32_t(tdo) << 31);
        ++m_shiftCount;
        shifted = true;
    } else if (m_state == ShiftDR) {
        auto& r = selected();
        const bool tdo = r.shift[0];
        for (unsigned b = 0; b + 1 < r.length; ++b)
            r.shift[b] = r.shift[b + 1];
        r.shift[r.length - 1] = tdi;
        m_capture = (m_capture >> 1) | (std::uint32_t(tdo) << 31);
        ++m_shiftCount;
        shifted = true;
    } else if (m_state == ShiftIR) {
        const bool tdo = m_irShift[0];
        for (unsigned b = 0; b + 1 < m_irLength; ++b)
            m_irShift[b] = m_irShift[b + 1];
        m_irShift[m_irLength - 1] = tdi;
        m_capture = (m_capture >> 1) | (std::uint32_t(tdo) << 31);
        shifted = true;
    }
    switch (m_state) {
    case TestLogicReset:
        m_state = tms ? TestLogicReset : RunTestIdle;
        break;
    case RunTestIdle:
        m_state = tms ? SelectDR : RunTestIdle;
        break;
    case SelectDR:
        m_state = tms ? SelectIR : CaptureDR;
        break;
    case CaptureDR: {
        auto& r = selected();
        m_shiftCount = 0;
        if (r.onCapture || r.onUpdate) {
            r.captured = r.onCapture ? r.onCapture() : std::vector<bool>();
            r.shiftedIn.clear();
        }
        for (unsigned b = 0; b < r.length; ++b)
            r.shift[b] = b < 64 && ((r.capture >> b) & 1);
        m_state = tms ? Exit1DR : ShiftDR;
        break;
    }
    case ShiftDR:
        m_state = tms ? Exit1DR : ShiftDR;
        break;
    case Exit1DR:
        m_state = tms ? UpdateDR : PauseDR;
        break;
    case PauseDR:
        m_state = tms ? Exit2DR : PauseDR;
        break;
    case Exit2DR:
        m_state = tms ? UpdateDR : ShiftDR;
        break;
    case UpdateDR: {
        auto& r = selected();
        record(Scan{false, m_instruction, m_shiftCount});
        if (r.onUpdate) {
            r.onUpdate(r.shiftedIn);
            r.shiftedIn.clear();
        }
        r.updated = r.shift;
        m_state = tms ? SelectDR : RunTestIdle;
        break;
    }
    case SelectIR:
        m_state = tms ? TestLogicReset : CaptureIR;
        break;
    case CaptureIR:
        for (unsigned b = 0; b < m_irLength; ++b)
            m_irShift[b] = b == 0; // the mandatory 01 pattern
        m_state = tms ? Exit1IR : ShiftIR;
        break;
    case ShiftIR:
        m_state = tms ? Exit1IR : ShiftIR;
        break;
    case Exit1IR:
        m_state = tms ? UpdateIR : PauseIR;
        break;
    case PauseIR:
        m_state = tms ? Exit2IR : PauseIR;
        break;
    case Exit2IR:
        m_state = tms ? UpdateIR : ShiftIR;
        break;
    case UpdateIR: {
        std::uint32_t ir = 0;
        for (unsigned b = 0; b < m_irLength && b < 32; ++b)
            if (m_irShift[b])
                ir |= 1u << b;
        m_instruction = ir;
        m_selected = nullptr;
        record(Scan{true, ir, m_irLength});
        m_state = tms ? SelectDR : RunTestIdle;
        break;
    }
    }
    if (m_state == TestLogicReset && m_instruction != 0) {
        m_instruction = 0;
        m_selected = nullptr;
    }
    return shifted;
}

} // namespace hvx::platform::sim
