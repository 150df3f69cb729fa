// Field links and register aliases of the simulated machine.
#include "platform/sim/models/FieldLinkModel.h"

#include "platform/sim/Machine.h"
#include "platform/sim/MachineBuilder.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace hvx::platform::sim {

namespace {

std::uint64_t mask(unsigned width)
{
    return width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
}

} // namespace

std::shared_ptr<FieldLinkModel> FieldLinkModel::attach(RegisterSpace& space, FieldLinkSpec spec)
{
    if (spec.targets.empty() || spec.fieldWidth == 0 || spec.fieldWidth > 32 || spec.fieldShift + spec.fieldWidth > 32 ||
        spec.selectWidth > 4 || spec.selectShift + spec.selectWidth > 32 ||
        spec.targetShift + spec.fieldWidth > 32 || spec.statusBit > 31 || spec.targets.size() > 16)
        throw std::runtime_error("field link: fields must lie within 32 bits, 1 to 16 targets");
    auto model = std::make_shared<FieldLinkModel>(space, std::move(spec));
    model->hook();
    return model;
}

void FieldLinkModel::apply()
{
    const std::uint64_t m = mask(m_spec.fieldWidth) << m_spec.targetShift;
    const std::uint64_t old = m_space.peek(m_pendingTarget);
    m_space.poke(m_pendingTarget, (old & ~m) | ((m_pendingValue << m_spec.targetShift) & m));
    m_pending = false;
}

void FieldLinkModel::hook()
{
    auto self = shared_from_this();
    m_space.reg(m_spec.source).onWrite([this, self](std::uint64_t address, unsigned, std::uint64_t value) {
        m_space.poke(address, value & 0xFFFFFFFFu);
        const std::uint64_t select = (value >> m_spec.selectShift) & mask(m_spec.selectWidth);
        if (select >= m_spec.targets.size())
            return;
        m_pendingTarget = m_spec.targets[select];
        m_pendingValue = (value >> m_spec.fieldShift) & mask(m_spec.fieldWidth);
        m_pending = true;
        m_busyLeft = m_spec.hasStatus ? m_spec.busyReads : 0;
        if (m_busyLeft == 0 && !(m_spec.hasStatus && m_spec.stuck))
            apply();
    });
    for (std::uint64_t target : m_spec.targets)
        m_space.reg(target);
    if (!m_spec.hasStatus)
        return;
    m_space.reg(m_spec.status).onRead([this, self](std::uint64_t address, unsigned) -> std::uint64_t {
        ++m_statusReads;
        const std::uint64_t bit = std::uint64_t{1} << m_spec.statusBit;
        const std::uint64_t stored = m_space.peek(address) & ~bit;
        if (m_spec.stuck)
            return stored | bit;
        if (m_busyLeft > 0) {
            --m_busyLeft;
            return stored | bit;
        }
        if (m_pending)
            apply();
        return stored;
    });
}

void attachRegisterAlias(RegisterSpace& first, std::uint64_t firstAddress, RegisterSpace& second,
                         std::uint64_t secondAddress, std::uint32_t value)
{
    auto shared = std::make_shared<std::uint32_t>(value);
    auto read = [shared](std::uint64_t, unsigned) -> std::uint64_t { return *shared; };
    auto write = [shared](std::uint64_t, unsigned, std::uint64_t v) { *shared = static_cast<std::uint32_t>(v); };
    first.reg(firstAddress).onRead(read).onWrite(write);
    second.reg(secondAddress).onRead(read).onWrite(write);
}

namespace {

std::uint64_t address(const nlohmann::json& value, const char* what)
{
    std::uint64_t result = 0;
    if (value.is_number_unsigned())
        result = value.get<std::uint64_t>();
    else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        std::size_t used = 0;
        result = std::stoull(text, &used, 0);
        if (used != text.size())
            throw std::runtime_error(std::string(what) + ": not a number: " + text);
    } else
        throw std::runtime_error(std::string(what) + ": a number or a \"0x...\" text is needed");
    if (result > 0xFFFFFFFFull)
        throw std::runtime_error(std::string(what) + ": above 32 bits");
    return result;
}

unsigned small(const nlohmann::json& entry, const char* key, unsigned fallback, unsigned max)
{
    if (!entry.contains(key))
        return fallback;
    const std::uint64_t v = address(entry.at(key), key);
    if (v > max)
        throw std::runtime_error(std::string(key) + ": at most " + std::to_string(max));
    return static_cast<unsigned>(v);
}

RegisterSpace& spaceOf(MachineBuilder& b, const nlohmann::json& entry)
{
    const std::string name = entry.at("space").get<std::string>();
    RegisterSpace* space = b.machine().space(name);
    if (space == nullptr)
        throw std::runtime_error("no register space " + name);
    return *space;
}

} // namespace

// Addresses are byte addresses, as everywhere in descriptions.
void loadFieldLinks(const std::string& jsonList, MachineBuilder& b)
{
    const nlohmann::json list = nlohmann::json::parse(jsonList);
    if (!list.is_array() || list.size() > 64)
        throw std::runtime_error("fieldLinks: a list of at most 64 links");
    for (const nlohmann::json& entry : list) {
        FieldLinkSpec spec;
        spec.source = address(entry.at("source"), "source");
        spec.fieldShift = small(entry, "fieldShift", 0, 31);
        spec.fieldWidth = small(entry, "fieldWidth", 8, 32);
        spec.selectShift = small(entry, "selectShift", 0, 31);
        spec.selectWidth = small(entry, "selectWidth", 0, 4);
        spec.targetShift = small(entry, "targetShift", 0, 31);
        const nlohmann::json& targets = entry.at("targets");
        if (!targets.is_array() || targets.size() > 16)
            throw std::runtime_error("targets: a list of at most 16 registers");
        for (const nlohmann::json& t : targets)
            spec.targets.push_back(address(t, "targets"));
        if (entry.contains("status")) {
            spec.hasStatus = true;
            spec.status = address(entry.at("status"), "status");
            spec.statusBit = small(entry, "statusBit", 31, 31);
            spec.busyReads = small(entry, "busyReads", 0, 100000);
            spec.stuck = entry.value("stuck", false);
        }
        FieldLinkModel::attach(spaceOf(b, entry), std::move(spec));
    }
}

void loadRegisterAliases(const std::string& jsonList, MachineBuilder& b)
{
    const nlohmann::json list = nlohmann::json::parse(jsonList);
    if (!list.is_array() || list.size() > 64)
        throw std::runtime_error("registerAliases: a list of at most 64 aliases");
    for (const nlohmann::json& entry : list) {
        const nlohmann::json& first = entry.at("first");
        const nlohmann::json& second = entry.at("second");
        attachRegisterAlias(spaceOf(b, first), address(first.at("address"), "address"), spaceOf(b, second),
                            address(second.at("address"), "address"),
                            static_cast<std::uint32_t>(entry.contains("value") ? address(entry.at("value"), "value") : 0));
    }
}

} // namespace hvx::platform::sim
