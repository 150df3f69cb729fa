// The Tarsa21 memory controller's memory size detection and address mapping.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <cstdio>
#include <ostream>

#include "access/ToolLog.h"
#include "controls/mc/McOutput.h"
#include "device/Device.h"

namespace {
constexpr std::uint64_t kMB = 1ull << 20;
constexpr std::uint64_t kLowTestStart = 0x4010000;
constexpr std::uint64_t kLowTestEnd = 0x4020000;
} // namespace

void CTarsa21McControl::InitChannelBitPositions()
{
    if (m_bChannelBitPosRead)
        return;
    const std::uint32_t b = (m_pGraphicsDevice->MMRegRead32(0x7044) >> 9) & 7;
    for (unsigned i = 0; i < 5; ++i)
        m_aChannelBitPos[i] = static_cast<std::int8_t>(b + 8 + i);
    m_bChannelBitPosRead = true;
}

std::uint64_t CTarsa21McControl::NormalizeChannelAddress(std::uint64_t a, std::uint64_t orBits, std::uint64_t andMask)
{
    InitChannelBitPositions();
    for (std::uint32_t i = 0; i < m_nChannelBits && i < 5; ++i) {
        const unsigned p = static_cast<unsigned>(m_aChannelBitPos[i]);
        const std::uint64_t low = (1ull << p) - 1;
        a = (a & low) | ((a << 1) & ~low);
    }
    return (a & andMask) | orBits;
}

void CTarsa21McControl::ChannelBits(std::uint32_t index, std::uint64_t& orBits, std::uint64_t& andMask) const
{
    const std::uint32_t s = index < m_aChannelSwizzle.size() ? m_aChannelSwizzle[index] : 0;
    const std::uint32_t n = nTotalActiveChannels;
    std::uint64_t allBits = 0;
    orBits = 0;
    for (std::uint32_t i = 0; i < 5; ++i) {
        if (n < (2u << i))
            break;
        const std::uint64_t bit = 1ull << static_cast<unsigned>(m_aChannelBitPos[i]);
        allBits |= bit;
        if (s >> i & 1)
            orBits |= bit;
    }
    andMask = ~allBits;
}

std::uint32_t CTarsa21McControl::Detect_Memory_Size(int mode)
{
    EnsureSetUp();
    auto& log = CToolLog::Instance();
    SaveMCTileConfig();
    GetCurrentChannelSetting();
    const std::uint64_t fbSize = std::uint64_t(UMCReg_Read(0xDE3)) * kMB;
    log.Info << "CTarsa21McControl FBSize (CONFIG_MEMSIZE) = " << std::hex << fbSize << std::dec << std::endl;

    // Low test: 64 KB above 64 MB, every word saved, patterned, compared and restored.
    std::vector<std::uint32_t> low((kLowTestEnd - kLowTestStart) / 4);
    for (std::uint64_t a = kLowTestStart; a < kLowTestEnd; a += 4) {
        low[(a - kLowTestStart) / 4] = MEM_Read(a);
        MEM_Write(a, (a & 4) ? 0x55555555u : 0xAAAAAAAAu);
    }
    bool lowOk = true;
    for (std::uint64_t a = kLowTestStart; a < kLowTestEnd; a += 4) {
        if (MEM_Read(a) != ((a & 4) ? 0x55555555u : 0xAAAAAAAAu)) {
            log.Error << "CTarsa21McControl failed memory write/read test in low 64MB at offset " << std::hex << a
                      << std::dec << std::endl;
            lowOk = false;
            break;
        }
    }
    for (std::uint64_t a = kLowTestStart; a < kLowTestEnd; a += 4)
        MEM_Write(a, low[(a - kLowTestStart) / 4]);

    std::uint64_t total = 0;
    std::vector<std::uint64_t> perChannel;
    if (lowOk && mode == 0) {
        std::uint64_t n = ChannelSizeMB() * nTotalActiveChannels;
        if (n > m_nMaxMemorySizeMB)
            n = m_nMaxMemorySizeMB;
        if (n > 64) {
            // One saved word per MB step, sized for the run (any frame-buffer size).
            std::vector<std::uint32_t> backup(n + 1, 0);
            for (std::uint64_t j = n; j >= 65; --j) {
                const std::uint64_t address = j * kMB - 256;
                if (address < fbSize) {
                    backup[j] = MEM_Read(address);
                    MEM_Write(address, static_cast<std::uint32_t>(j * 256));
                }
            }
            std::uint64_t j = 65;
            if (fbSize > 0x40FFF00) {
                for (; j <= n; ++j) {
                    const std::uint64_t address = j * kMB - 256;
                    if (address >= fbSize)
                        break;
                    if (MEM_Read(address) != static_cast<std::uint32_t>(j * 256)) {
                        log.Error << "CTarsa21McControl failed memory write/read test at offset " << std::hex
                                  << address << std::dec << std::endl;
                        break;
                    }
                }
            }
            total = j == 65 ? 0 : j - 1;
            for (std::uint64_t k = n; k >= 65; --k) {
                const std::uint64_t address = k * kMB - 256;
                if (address < fbSize)
                    MEM_Write(address, backup[k]);
            }
        }
    } else if (lowOk) {
        InitChannelBitPositions();
        std::uint64_t c = ChannelSizeMB();
        if (nTotalActiveChannels != 0 && c * nTotalActiveChannels > m_nMaxMemorySizeMB)
            c = m_nMaxMemorySizeMB / nTotalActiveChannels;
        log.Info << "CTarsa21McControl size for each channel " << std::hex << c << std::dec << std::endl;
        for (std::uint32_t k = 0; k < nTotalActiveChannels; ++k) {
            std::uint64_t orBits = 0, andMask = 0;
            ChannelBits(k, orBits, andMask);
            std::uint64_t size = 0;
            if (c > 64) {
                std::vector<std::uint32_t> backup(c + 1, 0);
                for (std::uint64_t j = c; j >= 65; --j) {
                    const std::uint64_t address = NormalizeChannelAddress(j * kMB - 256, orBits, andMask);
                    log.Info << "CTarsa21McControl Write Value Normalized Address " << std::hex << address
                             << std::dec << " for j = " << j << std::endl;
                    if (address < fbSize) {
                        backup[j] = MEM_Read(address);
                        MEM_Write(address, static_cast<std::uint32_t>(j * 256));
                        const std::uint32_t back = MEM_Read(address);
                        log.Info << "CTarsa21McControl Value Writted value to addr " << std::hex << address << " = "
                                 << back << std::dec << " for j = " << j << std::endl;
                    }
                }
                std::uint64_t j = 65;
                for (; j <= c; ++j) {
                    const std::uint64_t address = NormalizeChannelAddress(j * kMB - 256, orBits, andMask);
                    log.Info << "CTarsa21McControl Read Value Normalized Address =  " << std::hex << address
                             << std::dec << " for j = " << j << std::endl;
                    if (address >= fbSize)
                        break;
                    const std::uint32_t v = MEM_Read(address);
                    log.Info << "CTarsa21McControl Reading value  MEM_read(nNewAddress) =  " << std::hex << v
                             << std::dec << " for j = " << j << std::endl;
                    if (MEM_Read(address) != static_cast<std::uint32_t>(j * 256)) {
                        log.Error << "CTarsa21McControl failed memory write/read test at offset " << std::hex
                                  << address << std::dec << std::endl;
                        break;
                    }
                }
                size = j == 65 ? 0 : j - 1;
                for (std::uint64_t r = c; r >= 65; --r) {
                    const std::uint64_t address = NormalizeChannelAddress(r * kMB - 256, orBits, andMask);
                    if (address < fbSize)
                        MEM_Write(address, backup[r]);
                }
                }
            perChannel.push_back(size);
            total += size;
        }
    }
    if (mode == -1) {
        std::ostream& out = hvx::mc::Out();
        out << "detected memory size:  " << total << " MB";
        for (std::size_t k = 0; k < perChannel.size(); ++k) {
            if (k % 4 == 0)
                out << "\n" << std::string(23, ' ');
            else
                out << ", ";
            out << perChannel[k] << "MB(" << static_cast<char>('A' + ChannelList[k] / 2)
                << static_cast<char>('0' + (ChannelList[k] & 1)) << ")";
        }
        out << "\n";
        out.flush();
    }
    RestoreMCTileConfig();
    return static_cast<std::uint32_t>(total);
}

bool CTarsa21McControl::GetChannelNumberFromAddress(std::uint64_t address, std::uint32_t* channel, char* text,
                                                    std::uint32_t length)
{
    EnsureSetUp();
    InitChannelBitPositions();
    auto bit = [&](unsigned i) -> std::uint32_t {
        return static_cast<std::uint32_t>((address >> static_cast<unsigned>(m_aChannelBitPos[i])) & 1);
    };
    std::uint32_t n = 0;
    while (n < kMaxChannels && ChannelList[n] != 0xFFFFFFFFu)
        ++n;
    std::uint32_t index = 0;
    if (n == 16)
        index = bit(0) | bit(1) << 1 | bit(2) << 2 | bit(3) << 3;
    else if (n == 8)
        index = bit(0) | bit(1) << 1 | bit(2) << 2;
    else if (n == 4)
        index = bit(0) | bit(1) << 1;
    else if (n == 2)
        index = bit(0);
    if (channel != nullptr)
        *channel = ChannelList[index];
    if (text != nullptr && length > 0) {
        const bool falling = (address >> 1) & 1;
        std::snprintf(text, length, "Address 0x%llx:\nBurst   = %u(%s Strobe)\n",
                      static_cast<unsigned long long>(address), falling ? 1u : 0u, falling ? "Falling" : "Rising");
    }
    return true;
}

bool CTarsa21McControl::DisplayAddressMapping()
{
    EnsureSetUp();
    std::ostream& out = hvx::mc::Out();
    char line[64];
    out << "Address Mapping (logical) for this board:\n";
    for (unsigned j = 0; j <= 4; ++j) {
        std::snprintf(line, sizeof line, j == 2 ? "  A%02d    1BL (32B)\n" : "  A%02d\n", j);
        out << line;
    }
    const unsigned rowsLo = std::min(m_nRowBitsLo, 16u), rowsHi = std::min(m_nRowBitsHi, 16u);
    const unsigned last = 4 + m_nRowBitsLo + m_nRowBitsHi + m_nColBits + m_nBankBits;
    for (unsigned j = 5; j <= last && j < 64; ++j) {
        bool shown = false;
        for (unsigned k = 0; k < 4 && k < m_nBankBits && !shown; ++k)
            if (static_cast<unsigned>(m_aBankBitPos[k]) == j) {
                std::snprintf(line, sizeof line, "  A%02d -- Bank Select %u\n", j, k);
                shown = true;
            }
        for (unsigned c = 0; c < 8 && c < m_nColBits && !shown; ++c)
            if (static_cast<unsigned>(m_aColBitPos[c]) == j) {
                std::snprintf(line, sizeof line, "  A%02d -- Col %u\n", j, c);
                shown = true;
            }
        for (unsigned r = 0; r < rowsLo && !shown; ++r)
            if (static_cast<unsigned>(m_aRowBitPos0[r]) == j) {
                std::snprintf(line, sizeof line, "  A%02d -- Row %u\n", j, r);
                shown = true;
            }
        for (unsigned r = 0; r < rowsHi && !shown; ++r)
            if (static_cast<unsigned>(m_aRowBitPos1[r]) == j) {
                std::snprintf(line, sizeof line, "  A%02d -- Row %u\n", j, m_nRowBitsLo + r);
                shown = true;
            }
        if (shown)
            out << line;
    }
    out << "UMC_CH -> | ";
    for (std::uint32_t i = 0; i < kMaxChannels && ChannelList[i] != 0xFFFFFFFFu; ++i) {
        std::snprintf(line, sizeof line, "%02u | ", ChannelList[i]);
        out << line;
    }
    out << "\nDF_CS  -> | ";
    for (std::uint32_t i = 0; i < kMaxChannels && ChannelList[i] != 0xFFFFFFFFu; ++i) {
        std::snprintf(line, sizeof line, "%02u | ",
                      ChannelList[i] < m_aChannelSwizzle.size() ? m_aChannelSwizzle[ChannelList[i]] : 0);
        out << line;
    }
    out << "\n";
    out.flush();
    return true;
}
