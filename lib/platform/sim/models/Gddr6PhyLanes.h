// The data lanes of one simulated GDDR6 UMC: the Rx and Tx sampling phase of every lane, seen as Gray
// codes through the UMC phase registers and the D-PHY byte blocks, moved one step per step command
// (0x40 up, 0x80 down in the lane's byte), and loaded from the SRAM training words by a training.
#pragma once

#include <cstdint>
#include <functional>

namespace hvx::platform::sim {

class Gddr6PhyLanes {
public:
    // UMC register numbers (UMC 0 dword indexes) of the step and phase registers; + 16 c + 4 b + k.
    static constexpr std::uint32_t kTxStep = 0x15160, kRxStep = 0x15168, kTxPhase = 0x15180, kRxPhase = 0x15188;
    // D-PHY byte blocks (APB targets) of channel 0 byte 0, byte 1, channel 1 byte 0, byte 1.
    static constexpr std::uint32_t kBlocks[4] = {30, 29, 27, 23};

    Gddr6PhyLanes();

    std::uint8_t rx(unsigned c, unsigned b, unsigned lane) const { return m_rx[c][b][lane]; }
    std::uint8_t tx(unsigned c, unsigned b, unsigned lane) const { return m_tx[c][b][lane]; }
    // The DRAM Vref of a pin (0..17: byte 0 DQ and DBI, byte 1 DQ and DBI) of a channel.
    std::uint8_t dramVref(unsigned c, unsigned pin) const { return m_dram[c][pin]; }
    void setRx(unsigned c, unsigned b, unsigned lane, std::uint8_t phase) { m_rx[c][b][lane] = phase; }
    void setTx(unsigned c, unsigned b, unsigned lane, std::uint8_t phase) { m_tx[c][b][lane] = phase; }

    // A phase register read (true with its value) and a step register write (true when it stepped).
    bool umcRead(std::uint32_t index, std::uint32_t& value) const;
    bool umcWrite(std::uint32_t index, std::uint32_t value);
    // A D-PHY lane register of a byte block: phase reads, step writes.
    bool phyRead(std::uint32_t target, std::uint32_t address, std::uint32_t& value) const;
    bool phyWrite(std::uint32_t target, std::uint32_t address, std::uint32_t value);

    // The SRAM word of a lane's trained phase (bits 7:0), or 0 for a lane the side does not have.
    static std::uint32_t RxSramWord(unsigned c, unsigned b, unsigned lane);
    static std::uint32_t TxSramWord(unsigned c, unsigned b, unsigned lane);
    // The phases as first trained, to seed the SRAM words with.
    static std::uint8_t InitialRx(unsigned c, unsigned b, unsigned lane);
    static std::uint8_t InitialTx(unsigned c, unsigned b, unsigned lane);
    // A mode-register-set command word: MR6 writes set the DRAM Vref of the pins it addresses.
    void modeRegisterSet(std::uint32_t word);
    // A training: every lane takes bits 7:0 of its SRAM phase word, every DRAM pin bits 31:24 of its
    // Vref word (0x940 + 8 pin + 4 channel).
    void train(const std::function<std::uint32_t(std::uint32_t)>& sram);
    // What a training starts from: the DRAM Vref code of every pin, the GPU Vref code of every lane.
    static constexpr std::uint8_t kDramVrefCentre = 0x30, kGpuVrefCentre = 0x40;
    // The steps the lanes of a channel lie beyond a margin, on the read side (Rx phases and the GPU
    // Vref codes given as its three words per byte) and on the write side (Tx phases, DRAM Vref).
    unsigned beyondRead(unsigned c, unsigned rxMargin, unsigned vrefMargin, const std::uint32_t (&gpuVref)[2][3]) const;
    unsigned beyondWrite(unsigned c, unsigned txMargin, unsigned vrefMargin) const;

    static std::uint32_t Gray(std::uint32_t binary) { return binary ^ (binary >> 1); }

private:
    static int stepOf(std::uint32_t byte) { return byte == 0x40 ? 1 : byte == 0x80 ? -1 : 0; }
    std::uint8_t m_rx[2][2][10];
    std::uint8_t m_tx[2][2][9];
    std::uint8_t m_dram[2][18];
};

} // namespace hvx::platform::sim
