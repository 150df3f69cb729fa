// The data lanes of one simulated GDDR6 UMC.
#include "platform/sim/models/Gddr6PhyLanes.h"

#include <algorithm>

namespace hvx::platform::sim {

namespace {
// The register of a UMC phase or step group: channel, byte and register k (0..2) from its index.
bool decode(std::uint32_t index, std::uint32_t base, unsigned& c, unsigned& b, unsigned& k)
{
    if (index < base || index >= base + 32)
        return false;
    const std::uint32_t offset = index - base;
    c = offset / 16;
    b = (offset % 16) / 4;
    k = offset % 4;
    return b < 2 && k < 3;
}
// Lane of byte position `pos` in register k, or -1.
int laneOf(unsigned k, unsigned pos, unsigned lanes)
{
    const unsigned lane = k < 2 ? 4 * k + pos : 8 + pos;
    return lane < lanes && (k < 2 || pos < 2) ? static_cast<int>(lane) : -1;
}
} // namespace

Gddr6PhyLanes::Gddr6PhyLanes()
{
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned b = 0; b < 2; ++b) {
            for (unsigned l = 0; l < 10; ++l)
                m_rx[c][b][l] = InitialRx(c, b, l);
            for (unsigned l = 0; l < 9; ++l)
                m_tx[c][b][l] = InitialTx(c, b, l);
        }
    for (auto& channel : m_dram)
        for (auto& pin : channel)
            pin = kDramVrefCentre;
}

std::uint8_t Gddr6PhyLanes::InitialRx(unsigned c, unsigned b, unsigned lane)
{
    return static_cast<std::uint8_t>(0x30 + lane + 10 * b + 20 * c);
}

std::uint8_t Gddr6PhyLanes::InitialTx(unsigned c, unsigned b, unsigned lane)
{
    return static_cast<std::uint8_t>(0x60 + lane + 9 * b + 18 * c);
}

bool Gddr6PhyLanes::umcRead(std::uint32_t index, std::uint32_t& value) const
{
    unsigned c = 0, b = 0, k = 0;
    const bool rxSide = decode(index, kRxPhase, c, b, k);
    const bool txSide = !rxSide && decode(index, kTxPhase, c, b, k);
    if (!rxSide && !txSide)
        return false;
    value = 0;
    for (unsigned pos = 0; pos < 4; ++pos) {
        const int lane = laneOf(k, pos, rxSide ? 10 : 9);
        if (lane >= 0)
            value |= Gray(rxSide ? m_rx[c][b][lane] : m_tx[c][b][lane]) << (8 * pos);
    }
    return true;
}

bool Gddr6PhyLanes::umcWrite(std::uint32_t index, std::uint32_t value)
{
    unsigned c = 0, b = 0, k = 0;
    bool rx = false;
    if (decode(index, kRxStep, c, b, k))
        rx = true;
    else if (!decode(index, kTxStep, c, b, k))
        return false;
    bool stepped = false;
    for (unsigned pos = 0; pos < 4; ++pos) {
        const int lane = laneOf(k, pos, rx ? 10 : 9);
        const int step = stepOf((value >> (8 * pos)) & 0xFF);
        if (lane < 0 || step == 0)
            continue;
        std::uint8_t& phase = rx ? m_rx[c][b][lane] : m_tx[c][b][lane];
        phase = static_cast<std::uint8_t>(phase + step);
        stepped = true;
    }
    return stepped;
}

namespace {
int blockOf(std::uint32_t target)
{
    for (int i = 0; i < 4; ++i)
        if (Gddr6PhyLanes::kBlocks[i] == target)
            return i;
    return -1;
}
} // namespace

bool Gddr6PhyLanes::phyRead(std::uint32_t target, std::uint32_t address, std::uint32_t& value) const
{
    const int block = blockOf(target);
    const std::uint32_t lane = address / 0x40, reg = address % 0x40;
    if (block < 0 || (reg != 0x22 && reg != 0x23))
        return false;
    const unsigned c = block / 2, b = block % 2;
    if (reg == 0x22 && lane < 10) {
        value = Gray(m_rx[c][b][lane]);
        return true;
    }
    if (reg == 0x23 && lane < 9) {
        value = Gray(m_tx[c][b][lane]);
        return true;
    }
    return false;
}

bool Gddr6PhyLanes::phyWrite(std::uint32_t target, std::uint32_t address, std::uint32_t value)
{
    const int block = blockOf(target);
    const std::uint32_t lane = address / 0x40, reg = address % 0x40;
    const int step = stepOf(value & 0xFF);
    if (block < 0 || step == 0)
        return false;
    const unsigned c = block / 2, b = block % 2;
    if (reg == 2 && lane < 10)
        m_rx[c][b][lane] = static_cast<std::uint8_t>(m_rx[c][b][lane] + step);
    else if (reg == 3 && lane < 9)
        m_tx[c][b][lane] = static_cast<std::uint8_t>(m_tx[c][b][lane] + step);
    else
        return false;
    return true;
}

std::uint32_t Gddr6PhyLanes::RxSramWord(unsigned c, unsigned b, unsigned lane)
{
    static constexpr std::uint32_t kBase[2][2] = {{0x9F0, 0xA10}, {0xA40, 0xA60}};
    static constexpr std::uint32_t kLane8[2][2] = {{0xA30, 0xA34}, {0xA80, 0xA84}};
    if (lane < 8)
        return kBase[c][b] + 4 * lane;
    return lane == 8 ? kLane8[c][b] : lane == 9 ? kLane8[c][b] + 8 : 0;
}

std::uint32_t Gddr6PhyLanes::TxSramWord(unsigned c, unsigned b, unsigned lane)
{
    static constexpr std::uint32_t kBase[2][2] = {{0xA90, 0xAB0}, {0xAE0, 0xB00}};
    static constexpr std::uint32_t kLane8[2][2] = {{0xAD0, 0xAD4}, {0xB20, 0xB24}};
    if (lane < 8)
        return kBase[c][b] + 4 * lane;
    return lane == 8 ? kLane8[c][b] : 0;
}

void Gddr6PhyLanes::train(const std::function<std::uint32_t(std::uint32_t)>& sram)
{
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned b = 0; b < 2; ++b) {
            for (unsigned l = 0; l < 10; ++l)
                m_rx[c][b][l] = static_cast<std::uint8_t>(sram(RxSramWord(c, b, l)) & 0xFF);
            for (unsigned l = 0; l < 9; ++l)
                m_tx[c][b][l] = static_cast<std::uint8_t>(sram(TxSramWord(c, b, l)) & 0xFF);
        }
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned p = 0; p < 18; ++p)
            m_dram[c][p] = static_cast<std::uint8_t>(sram(0x940 + 8 * p + 4 * c) >> 24);
}

void Gddr6PhyLanes::modeRegisterSet(std::uint32_t word)
{
    if (((word >> 16) & 0xF) != 6)
        return;
    const std::uint32_t select = (word >> 28) & 3; // 2: channel A, 1: channel B, 0: both
    const std::uint32_t address = (word >> 7) & 0x1F;
    const std::uint8_t code = static_cast<std::uint8_t>(word & 0x7F);
    for (unsigned c = 0; c < 2; ++c) {
        if (select == 2 && c != 0)
            continue;
        if (select == 1 && c != 1)
            continue;
        const unsigned first = (address & 0x10) ? 9 : 0;
        const unsigned pin = address & 0xF;
        if (pin == 0xF)
            for (unsigned p = first; p < first + 9; ++p)
                m_dram[c][p] = code;
        else if (pin <= 8)
            m_dram[c][first + pin] = code;
    }
}

namespace {
unsigned beyond(int distance, unsigned margin)
{
    const unsigned d = static_cast<unsigned>(distance < 0 ? -distance : distance);
    return d > margin ? d - margin : 0;
}
int ringDistance(std::uint8_t value, std::uint8_t centre)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(value - centre));
}
} // namespace

unsigned Gddr6PhyLanes::beyondRead(unsigned c, unsigned rxMargin, unsigned vrefMargin,
                                   const std::uint32_t (&gpuVref)[2][3]) const
{
    unsigned phase = 0, vref = 0;
    for (unsigned b = 0; b < 2; ++b) {
        for (unsigned l = 0; l < 10; ++l)
            phase = std::max(phase, beyond(ringDistance(m_rx[c][b][l], InitialRx(c, b, l)), rxMargin));
        for (unsigned l = 0; l < 9; ++l) {
            const int code = static_cast<int>((gpuVref[b][l / 4] >> (8 * (l % 4))) & 0x7F);
            vref = std::max(vref, beyond(code - kGpuVrefCentre, vrefMargin));
        }
    }
    return phase + vref;
}

unsigned Gddr6PhyLanes::beyondWrite(unsigned c, unsigned txMargin, unsigned vrefMargin) const
{
    unsigned phase = 0, vref = 0;
    for (unsigned b = 0; b < 2; ++b)
        for (unsigned l = 0; l < 9; ++l)
            phase = std::max(phase, beyond(ringDistance(m_tx[c][b][l], InitialTx(c, b, l)), txMargin));
    for (unsigned p = 0; p < 18; ++p)
        vref = std::max(vref, beyond(static_cast<int>(m_dram[c][p]) - kDramVrefCentre, vrefMargin));
    return phase + vref;
}

} // namespace hvx::platform::sim
