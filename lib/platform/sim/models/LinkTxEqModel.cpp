// The per-lane transmitter equalisation of a simulated GPU link controller, and its description loader.
#include "platform/sim/models/LinkTxEqModel.h"

#include "platform/sim/MachineBuilder.h"
#include "platform/sim/RegisterSpace.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvx::platform::sim {
namespace {

constexpr std::uint64_t kDebugCntl = 0x111804E4;
constexpr std::uint64_t kLaneSelect = 0x11180048;
constexpr std::uint64_t kBestEq = 0x111402E4;
constexpr std::uint64_t kCntl5 = 0x111402DC;

// Field widths of the record words: FOM 8 bits, the coefficients 6, presets 4, local post-cursor 5.
constexpr std::array<std::uint32_t, 9> kMax = {0xFF, 0x3F, 0x3F, 0x3F, 0xF, 0xF, 0x3F, 0x1F, 0xF};

LinkTxEqRecord recordOf(const LinkTxEqModel& m, bool gen4)
{
    LinkTxEqRecord r = gen4 ? m.spec.gen4 : m.spec.gen3;
    unsigned lane = 0;
    while (lane < 16 && !(m.selection & (1u << (16 + lane))))
        ++lane;
    if (lane == 16)
        lane = 0;
    const std::uint32_t step = lane * m.spec.fomStepPerLane;
    r[0] = r[0] > step ? r[0] - step : 0;
    return r;
}

void selectOnWrite(RegisterSpace& smn, std::uint64_t address, const std::shared_ptr<LinkTxEqModel>& model)
{
    LinkTxEqModel* m = model.get();
    RegisterSpace* space = &smn;
    smn.reg(address).onWrite([m, space, address](std::uint64_t at, unsigned width, std::uint64_t value) {
        std::uint64_t v = space->peek(address);
        const unsigned shift = unsigned(at - address) * 8;
        const std::uint64_t mask = (width >= 8 ? ~0ull : ((1ull << (8 * width)) - 1)) << shift;
        v = (v & ~mask) | ((value << shift) & mask);
        space->poke(address, v);
        m->selection = std::uint32_t(v) & 0xFFFF0000u;
    });
}

LinkTxEqRecord recordAt(const nlohmann::json& object, const char* key)
{
    LinkTxEqRecord r{};
    auto it = object.find(key);
    if (it == object.end())
        return r;
    if (!it->is_array() || it->size() != r.size())
        throw std::runtime_error(std::string(key) + ": nine numbers expected");
    for (std::size_t i = 0; i < r.size(); ++i) {
        const nlohmann::json& v = (*it)[i];
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() > kMax[i])
            throw std::runtime_error(std::string(key) + "[" + std::to_string(i) + "]: 0 to " + std::to_string(kMax[i]) +
                                     " expected");
        r[i] = v.get<std::uint32_t>();
    }
    return r;
}

} // namespace

std::shared_ptr<LinkTxEqModel> addLinkTxEqModel(RegisterSpace& smn, LinkTxEqSpec spec)
{
    auto model = std::make_shared<LinkTxEqModel>();
    model->spec = spec;
    for (std::size_t i = 0; i < kMax.size(); ++i) {
        model->spec.gen3[i] &= kMax[i];
        model->spec.gen4[i] &= kMax[i];
    }
    selectOnWrite(smn, kDebugCntl, model);
    selectOnWrite(smn, kLaneSelect, model);
    RegisterSpace* space = &smn;
    smn.reg(kBestEq).onRead([model, space](std::uint64_t, unsigned) -> std::uint64_t {
        const std::uint32_t select = std::uint32_t(space->peek(kBestEq)) & (1u << 30);
        const LinkTxEqRecord r = recordOf(*model, select != 0);
        return select | r[0] << 22 | r[3] << 16 | r[2] << 10 | r[1] << 4 | r[4];
    });
    smn.reg(kCntl5).onRead([model, space](std::uint64_t, unsigned) -> std::uint64_t {
        const std::uint32_t select = std::uint32_t(space->peek(kCntl5)) & 3u;
        const LinkTxEqRecord r = recordOf(*model, select == 1);
        return select | r[7] << 16 | r[6] << 10 | r[5] << 6 | r[8] << 2;
    });
    return model;
}

void loadLinkTxEq(const nlohmann::json& root, MachineBuilder& b)
{
    const nlohmann::json& section = root.at("linkTxEq");
    if (!section.is_object())
        throw std::runtime_error("linkTxEq: an object is expected");
    const std::string name = section.at("smn").get<std::string>();
    RegisterSpace* smn = b.machine().space(name);
    if (smn == nullptr)
        throw std::runtime_error("smn: no register space \"" + name + "\"");
    LinkTxEqSpec spec;
    spec.gen3 = recordAt(section, "gen3");
    spec.gen4 = recordAt(section, "gen4");
    if (auto it = section.find("fomStepPerLane"); it != section.end()) {
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 16)
            throw std::runtime_error("fomStepPerLane: 0 to 16 expected");
        spec.fomStepPerLane = it->get<std::uint32_t>();
    }
    addLinkTxEqModel(*smn, spec);
}

} // namespace hvx::platform::sim
