// The clock block model: PLL lock, power and handshakes, DFS code changes, bypass, counters, the AFLL's
// decoder bus and droop detector.
#include "platform/sim/models/ClockBlockModel.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/sim/MachineBuilder.h"

namespace hvx::platform::sim {

namespace {
std::mutex g_registryMutex;
std::map<RegisterSpace*, std::vector<std::weak_ptr<ClockBlockModel>>> g_registry;

double divisorOf(std::uint32_t code)
{
    if (code < 4 || code > 127)
        return 0.0;
    if (code < 64)
        return code * 0.25;
    if (code < 96)
        return 16.0 + (code - 64) * 0.5;
    if (code < 127)
        return 32.0 + (code - 96);
    return 128.0;
}

std::uint32_t bypassDivide(std::uint32_t f, std::uint32_t c)
{
    if (c == 0)
        return f;
    if (c == 1)
        return static_cast<std::uint32_t>(2ull * f / 3);
    return f / c;
}
} // namespace

ClockIpVersion parseClockIpVersion(const std::string& text)
{
    if (text == "11")
        return ClockIpVersion::V11;
    if (text == "12")
        return ClockIpVersion::V12;
    if (text == "12.5")
        return ClockIpVersion::V12_5;
    if (text == "13")
        return ClockIpVersion::V13;
    if (text == "13.1" || text == "14")
        return ClockIpVersion::V13_1;
    throw std::runtime_error("unknown clock IP version \"" + text + "\"");
}

std::shared_ptr<ClockBlockModel> ClockBlockModel::attach(RegisterSpace& space, ClockPllSpec spec)
{
    auto model = std::make_shared<ClockBlockModel>(space, std::move(spec));
    model->hookPll();
    for (std::size_t i = 0; i < model->m_slices.size(); ++i)
        model->hookSlice(i);
    if (model->m_spec.afll)
        model->hookAfll();
    std::lock_guard<std::mutex> guard(g_registryMutex);
    auto& list = g_registry[&space];
    std::erase_if(list, [](const std::weak_ptr<ClockBlockModel>& w) { return w.expired(); });
    list.push_back(model);
    return model;
}

std::shared_ptr<ClockBlockModel> ClockBlockModel::find(RegisterSpace& space, const std::string& name)
{
    std::lock_guard<std::mutex> guard(g_registryMutex);
    auto found = g_registry.find(&space);
    if (found == g_registry.end())
        return nullptr;
    for (auto& weak : found->second)
        if (auto model = weak.lock(); model && model->m_spec.name == name)
            return model;
    return nullptr;
}

ClockBlockModel::ClockBlockModel(RegisterSpace& space, ClockPllSpec spec) : m_space(space), m_spec(std::move(spec))
{
    for (const ClockSliceSpec& s : m_spec.slices) {
        Slice slice;
        slice.spec = s;
        slice.code = s.code;
        m_slices.push_back(slice);
    }
}

std::uint32_t ClockBlockModel::plain(std::uint64_t programAddress) const
{
    return static_cast<std::uint32_t>(m_space.peek(addr(programAddress)));
}

std::uint32_t ClockBlockModel::reference(bool divided) const
{
    return divided ? m_spec.reference >> ((pllReg(5) >> 24) & 3) : m_spec.reference;
}

std::uint32_t ClockBlockModel::vco() const
{
    if (!m_locked || !m_powered)
        return 0;
    const std::uint32_t req = pllReg(1);
    const std::uint64_t ref = reference(true);
    std::uint64_t out = (req & 0x1FF) * ref + (((req >> 16) * ref) >> 16);
    const bool halves = m_spec.version == ClockIpVersion::V11 || m_spec.version == ClockIpVersion::V12 ||
                        m_spec.version == ClockIpVersion::V12_5;
    if (halves && (req & 0x1000))
        out /= 2;
    return static_cast<std::uint32_t>(out);
}

std::uint32_t ClockBlockModel::sliceBypassCtl(std::size_t i) const
{
    const ClockSliceSpec& s = m_slices.at(i).spec;
    return s.present[8] ? plain(s.regs[8]) : 0;
}

std::uint32_t ClockBlockModel::sliceBypassSelect(std::size_t i) const
{
    return sliceBypassCtl(i) & 7;
}

std::uint32_t ClockBlockModel::bypassSource(const Slice& s, std::uint32_t select) const
{
    const bool v13_1 = m_spec.version == ClockIpVersion::V13_1;
    if (fromPll(s, select)) {
        const std::uint32_t r11 = pllReg(11);
        select = (r11 >> 24) & 7;
    }
    if (v13_1 && s.spec.bypassTable.size() >= 4 && select >= 1 && select <= 4)
        return s.spec.bypassTable[select - 1];
    switch (select) {
    case 1:
        return reference(m_spec.version == ClockIpVersion::V13 || v13_1);
    case 2:
        return 80000;
    case 3:
        return 40000;
    case 4:
        return 60000;
    case 5:
        return v13_1 ? 40000 : 0;
    default:
        return 0;
    }
}

bool ClockBlockModel::fromPll(const Slice& s, std::uint32_t select) const
{
    // 12.5 slices use their own sources 1-4 and the PLL's for any other select.
    if (m_spec.version == ClockIpVersion::V12_5)
        return select < 1 || select > 4;
    return s.spec.bypassFromPll;
}

std::uint32_t ClockBlockModel::sliceFrequency(std::size_t i) const
{
    const Slice& s = m_slices.at(i);
    const std::uint32_t ctl = sliceBypassCtl(i);
    if (!s.spec.hasDfs || (ctl & 7) != 0) {
        std::uint32_t divider = 0;
        if (fromPll(s, ctl & 7)) {
            const std::uint32_t r11 = pllReg(11);
            const bool wide = m_spec.version == ClockIpVersion::V12 || m_spec.version == ClockIpVersion::V12_5 ||
                              m_spec.version == ClockIpVersion::V13_1;
            divider = wide ? (r11 >> 19) & 0xF : (r11 >> 22) & 3;
        } else {
            const bool wide = m_spec.version == ClockIpVersion::V12 || m_spec.version == ClockIpVersion::V12_5 ||
                              m_spec.version == ClockIpVersion::V13_1;
            divider = wide ? (ctl >> 16) & 0xF : (ctl >> 16) & 3;
        }
        return bypassDivide(bypassSource(s, ctl & 7), divider);
    }
    if (m_pllBypass)
        return reference(m_spec.version == ClockIpVersion::V13 || m_spec.version == ClockIpVersion::V13_1);
    const double d = divisorOf(s.code);
    return d == 0.0 ? 0 : static_cast<std::uint32_t>(vco() / d);
}

std::uint32_t ClockBlockModel::sliceOutput(std::size_t i) const
{
    const Slice& s = m_slices.at(i);
    const std::uint32_t f = sliceFrequency(i);
    if (!s.spec.hasDfs && m_spec.version == ClockIpVersion::V12_5)
        return f;
    return s.spec.postDividerOff ? f : f >> (s.spec.postDivider & 7);
}

void ClockBlockModel::checkRelock()
{
    if (!m_relocking || m_neverLock)
        return;
    const bool byTime = m_spec.relockMicroseconds != 0 &&
                        m_space.core().clock.now() - m_relockStart >= m_spec.relockMicroseconds * 1000;
    if (m_relockReads >= m_spec.relockReads || byTime) {
        m_relocking = false;
        m_locked = true;
    } else {
        ++m_relockReads;
    }
}

void ClockBlockModel::hookPll()
{
    auto self = shared_from_this();
    auto define = [&](unsigned i, std::uint32_t value) {
        if (m_spec.present[i])
            m_space.reg(addr(m_spec.regs[i])).value(value);
    };
    for (unsigned i = 0; i < 15; ++i)
        define(i, 0);
    define(0, m_spec.window & 0xFFFFFF);
    define(1, m_spec.req);
    define(5, (m_spec.refDivider & 3) << 24);
    if (m_spec.present[1])
        m_space.hook(addr(m_spec.regs[1]), {}, [self](std::uint64_t a, unsigned, std::uint64_t value) {
            self->m_space.poke(a, value);
            if (self->m_spec.present[3] && (self->pllReg(3) & 0x10)) {
                self->m_space.poke(self->addr(self->m_spec.regs[3]), self->pllReg(3) & ~0x10u);
                self->m_locked = false;
                self->m_relocking = true;
                self->m_relockReads = 0;
                self->m_relockStart = self->m_space.core().clock.now();
            }
        });
    if (m_spec.present[8])
        m_space.hook(addr(m_spec.regs[8]),
                     [self](std::uint64_t a, unsigned) -> std::uint64_t {
                         self->checkRelock();
                         std::uint32_t v = static_cast<std::uint32_t>(self->m_space.peek(a)) & ~0x1111u;
                         v |= self->m_pllBypass ? 0x10u : 0x11u;
                         if (self->m_locked && self->m_powered)
                             v |= 0x100;
                         if (!self->m_powered)
                             v |= 0x1000;
                         return v;
                     },
                     {});
    if (m_spec.present[12])
        m_space.hook(addr(m_spec.regs[12]), {}, [self](std::uint64_t a, unsigned, std::uint64_t value) {
            self->m_space.poke(a, value & ~0x1001ull);
            if (value & 0x1000) {
                self->m_powered = false;
                self->m_locked = false;
                self->m_relocking = false;
            } else if ((value & 1) && !self->m_powered) {
                self->m_powered = true;
                self->m_relocking = true;
                self->m_relockReads = 0;
                self->m_relockStart = self->m_space.core().clock.now();
            }
        });
    if (m_spec.present[13])
        m_space.hook(
            addr(m_spec.regs[13]),
            [self](std::uint64_t, unsigned) -> std::uint64_t {
                if (self->m_handshake && !self->m_handshakeStuck) {
                    if (self->m_handshakeReads >= self->m_spec.handshakeReads)
                        self->m_handshake = 0;
                    else
                        ++self->m_handshakeReads;
                }
                return self->m_handshake;
            },
            [self](std::uint64_t, unsigned, std::uint64_t value) {
                const auto bits = static_cast<std::uint32_t>(value);
                if (bits & ~self->m_handshake)
                    self->m_handshakeReads = 0;
                self->m_handshake |= bits;
            });
}

std::uint32_t ClockBlockModel::divStatus(std::size_t i)
{
    Slice& s = m_slices[i];
    if (s.pending && !m_neverCompletes) {
        if (s.pendingReads >= m_spec.changeReads) {
            s.pending = false;
            s.code = static_cast<std::uint32_t>(m_space.peek(addr(s.spec.regs[0]))) & 0x7F;
        } else {
            ++s.pendingReads;
        }
    }
    std::uint32_t v = (s.code & 0x7F) << 20;
    if (!s.pending && !m_changeStuck)
        v |= 1u << 16;
    return v;
}

std::uint32_t ClockBlockModel::sliceStatus(std::size_t i)
{
    const Slice& s = m_slices[i];
    std::uint32_t v = (s.spec.postDividerOff ? 1u : 0u) | ((s.spec.postDivider & 7) << 4);
    if (sliceBypassCtl(i) & 7)
        v |= 1u << 18;
    return v;
}

void ClockBlockModel::hookSlice(std::size_t i)
{
    auto self = shared_from_this();
    ClockSliceSpec& s = m_slices[i].spec;
    for (unsigned r = 0; r < 10; ++r)
        if (s.present[r])
            m_space.reg(addr(s.regs[r])).value(0);
    if (s.present[8])
        m_space.poke(addr(s.regs[8]), (s.bypassSelect & 7) | ((s.bypassDivider & 0xF) << 16));
    if (s.separateGate)
        m_space.reg(addr(s.gate)).value(0);
    if (s.present[0]) {
        m_space.poke(addr(s.regs[0]), s.code);
        m_space.hook(addr(s.regs[0]), {}, [self, i](std::uint64_t a, unsigned, std::uint64_t value) {
            self->m_space.poke(a, value);
            Slice& slice = self->m_slices[i];
            slice.pending = true;
            slice.pendingReads = 0;
            ++self->m_codeWrites;
        });
    }
    if (s.separateDivStatus) {
        m_space.reg(addr(s.divStatus)).value(0);
        m_space.hook(
            addr(s.divStatus), [self, i](std::uint64_t, unsigned) -> std::uint64_t { return self->divStatus(i); },
            [](std::uint64_t, unsigned, std::uint64_t) {});
    }
    if (s.present[9])
        m_space.hook(
            addr(s.regs[9]),
            [self, i](std::uint64_t, unsigned) -> std::uint64_t {
                std::uint32_t v = self->sliceStatus(i);
                if (!self->m_slices[i].spec.separateDivStatus)
                    v |= self->divStatus(i);
                return v;
            },
            [](std::uint64_t, unsigned, std::uint64_t) {});
    if (s.hasCounter) {
        m_space.reg(addr(s.counter)).value(0);
        m_space.hook(addr(s.counter),
                     [self, i](std::uint64_t, unsigned) -> std::uint64_t {
                         const std::uint32_t r0 = self->pllReg(0);
                         if (!(r0 & (1u << 24)))
                             return 0;
                         const std::uint64_t window = r0 & 0xFFFFFF;
                         const Slice& slice = self->m_slices[i];
                         // IP 11 and 13 count ahead of the slice's bypass divider; their readers apply it.
                         std::uint64_t f = self->sliceFrequency(i);
                         const std::uint32_t ctl = self->sliceBypassCtl(i);
                         const bool early =
                             self->m_spec.version == ClockIpVersion::V11 || self->m_spec.version == ClockIpVersion::V13;
                         if (early && (ctl & 7) && !self->fromPll(slice, ctl & 7))
                             f = self->bypassSource(slice, ctl & 7);
                         const std::uint64_t ref = self->reference(self->m_spec.version == ClockIpVersion::V13);
                         return ref ? f * window / ref : 0;
                     },
                     {});
    }
}

std::uint32_t ClockBlockModel::droop() const
{
    const ClockAfllSpec& a = *m_spec.afll;
    if (a.stuck)
        return a.stuckValue;
    const std::uint32_t field = (static_cast<std::uint32_t>(m_space.peek(addr(a.regs[13]))) >> 16) & 0x1FF;
    const std::int32_t code = field >= 256 ? std::int32_t(field) - 512 : std::int32_t(field);
    if (a.noiseBand > 0 && code >= a.threshold - a.noiseBand && code < a.threshold + a.noiseBand) {
        // Mostly the true answer, with one sample in three flipped.
        const bool flip = (m_noise++ % 3) == 0;
        const bool truth = code >= a.threshold;
        return (truth != flip) ? 1 : 0;
    }
    return code >= a.threshold ? 1 : 0;
}

void ClockBlockModel::hookAfll()
{
    auto self = shared_from_this();
    ClockAfllSpec& a = *m_spec.afll;
    for (unsigned r = 0; r < 17; ++r)
        m_space.reg(addr(a.regs[r])).value(0);
    m_space.hook(addr(a.regs[12]), {}, [self](std::uint64_t at, unsigned, std::uint64_t value) {
        const auto before = static_cast<std::uint32_t>(self->m_space.peek(at));
        self->m_space.poke(at, value);
        if (!(before & (1u << 24)) && (value & (1u << 24))) {
            const auto r13 = static_cast<std::uint32_t>(self->m_space.peek(self->addr(self->m_spec.afll->regs[13])));
            const std::uint32_t address = (r13 >> 8) & 0x3F;
            const auto data = static_cast<std::uint8_t>(r13 & 0xFF);
            self->m_decoder[address].push_back(data);
            self->m_strobes.emplace_back(address, data);
        }
    });
    m_space.hook(
        addr(a.regs[16]), [self](std::uint64_t, unsigned) -> std::uint64_t { return self->droop(); },
        [](std::uint64_t, unsigned, std::uint64_t) {});
}

ClockBlockModel& ClockBlockModel::changeDoneStuck(bool on)
{
    m_changeStuck = on;
    return *this;
}

ClockBlockModel& ClockBlockModel::changeNeverCompletes(bool on)
{
    m_neverCompletes = on;
    return *this;
}

ClockBlockModel& ClockBlockModel::lockNeverComes(bool on)
{
    m_neverLock = on;
    return *this;
}

ClockBlockModel& ClockBlockModel::handshakeNeverClears(bool on)
{
    m_handshakeStuck = on;
    return *this;
}

ClockBlockModel& ClockBlockModel::powerOff()
{
    m_powered = false;
    m_locked = false;
    return *this;
}

ClockBlockModel& ClockBlockModel::bypassPll(bool on)
{
    m_pllBypass = on;
    return *this;
}

namespace {
using nlohmann::json;

std::uint64_t num(const json& v)
{
    if (v.is_number_unsigned() || v.is_number_integer())
        return v.get<std::uint64_t>();
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    if (v.is_string())
        return std::stoull(v.get<std::string>(), nullptr, 0);
    throw std::runtime_error("clock block: not a number: " + v.dump());
}

std::uint64_t opt(const json& o, const char* key, std::uint64_t fallback)
{
    return o.contains(key) ? num(o[key]) : fallback;
}

ClockSliceSpec sliceSpec(const json& s, ClockIpVersion version)
{
    ClockSliceSpec out;
    out.hasDfs = s.value("dfs", true);
    out.bypassFromPll = s.value("bypassFromPll", false);
    out.code = std::uint32_t(opt(s, "code", out.code));
    out.postDivider = std::uint32_t(opt(s, "postDivider", 0));
    out.postDividerOff = !s.contains("postDivider");
    out.bypassSelect = std::uint32_t(opt(s, "bypassSelect", 0));
    out.bypassDivider = std::uint32_t(opt(s, "bypassDivider", 0));
    for (const json& f : s.value("bypassTable", json::array()))
        out.bypassTable.push_back(std::uint32_t(num(f)));
    if (s.contains("counter")) {
        out.counter = num(s["counter"]);
        out.hasCounter = true;
    }
    const std::uint64_t stride = opt(s, "stride", 1);
    if (version == ClockIpVersion::V13_1) {
        if (out.hasDfs) {
            const std::uint64_t a = num(s.at("a")), b = num(s.at("b"));
            out.regs[0] = a;
            out.present[0] = true;
            out.gate = a + 1;
            out.separateGate = true;
            out.divStatus = a + 2;
            out.separateDivStatus = true;
            for (unsigned i = 1; i < 10; ++i) {
                out.regs[i] = b + (i - 1);
                out.present[i] = true;
            }
        } else {
            const std::uint64_t c = num(s.at("c"));
            out.regs[8] = c;
            out.regs[9] = c + 1;
            out.present[8] = out.present[9] = true;
        }
    } else if (!out.hasDfs && stride == 1) {
        const std::uint64_t base = num(s.at("base"));
        out.regs[8] = base;
        out.regs[9] = base + 1;
        out.present[8] = out.present[9] = true;
    } else {
        const std::uint64_t base = num(s.at("base"));
        for (unsigned i = 0; i < 10; ++i) {
            out.regs[i] = base + i * stride;
            out.present[i] = true;
        }
    }
    return out;
}
} // namespace

void loadClockBlocks(const std::string& jsonArray, MachineBuilder& b)
{
    const json blocks = json::parse(jsonArray);
    for (const json& c : blocks) {
        RegisterSpace* space = nullptr;
        if (c.contains("space"))
            space = b.machine().space(c["space"].get<std::string>());
        else if (c.contains("smn"))
            space = &b.smn(unsigned(num(c["smn"])));
        if (space == nullptr)
            throw std::runtime_error("clock block: no register space " + c.value("space", std::string()));
        ClockPllSpec spec;
        spec.name = c.value("name", std::string());
        spec.version = parseClockIpVersion(c.value("version", std::string("11")));
        spec.reference = std::uint32_t(opt(c, "reference", spec.reference));
        spec.scale = c.value("addressing", std::string("index")) == "byte" ? 1 : 4;
        const json regs = c.at("registers");
        for (std::size_t i = 0; i < regs.size() && i < 15; ++i) {
            if (regs[i].is_null())
                continue;
            spec.regs[i] = num(regs[i]);
            spec.present[i] = true;
        }
        spec.req = std::uint32_t(opt(c, "req", spec.req));
        spec.refDivider = std::uint32_t(opt(c, "refDivider", 0));
        spec.window = std::uint32_t(opt(c, "window", spec.window));
        spec.relockReads = unsigned(opt(c, "relockReads", spec.relockReads));
        spec.relockMicroseconds = opt(c, "relockMicroseconds", 0);
        spec.handshakeReads = unsigned(opt(c, "handshakeReads", spec.handshakeReads));
        spec.changeReads = unsigned(opt(c, "changeReads", spec.changeReads));
        for (const json& s : c.value("slices", json::array()))
            spec.slices.push_back(sliceSpec(s, spec.version));
        if (c.contains("afll")) {
            const json& a = c["afll"];
            ClockAfllSpec afll;
            const json ar = a.at("registers");
            for (std::size_t i = 0; i < 17 && i < ar.size(); ++i)
                afll.regs[i] = num(ar[i]);
            afll.threshold = std::int32_t(std::int64_t(opt(a, "threshold", 0)));
            afll.noiseBand = std::int32_t(opt(a, "noiseBand", 0));
            spec.afll = afll;
        }
        ClockBlockModel::attach(*space, std::move(spec));
    }
}

} // namespace hvx::platform::sim
