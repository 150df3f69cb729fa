// The Tarsa21 memory controller's numbered configuration queries and changes.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "chips/tarsa2x/mc/ParamSettingLog.h"
#include "device/Device.h"
#include "platform/Platform.h"
#include "vbios/BranoxCmdDataControl.h"

namespace {

// Texts copied into callers' buffers that carry no length are cut to this, terminator included.
constexpr std::size_t kConfigTextBytes = 64;

void copyText(void* out, const std::string& text)
{
    std::snprintf(static_cast<char*>(out), kConfigTextBytes, "%s", text.c_str());
}

std::string hexText(std::uint32_t value)
{
    std::ostringstream s;
    s << std::hex << value;
    return s.str();
}

} // namespace

void CTarsa21McControl::GetMemoryVendorName(std::uint32_t vendor, char* text)
{
    const char* name = vendor == 1 ? "SAMSUNG" : vendor == 6 ? "SK HYNIX" : vendor == 15 ? "MICRON" : "UNKNOWN";
    if (text != nullptr)
        std::strcpy(text, name);
}

bool CTarsa21McControl::GetConfig(std::uint32_t id, void* value)
{
    EnsureSetUp();
    if (value == nullptr)
        return false;
    auto* out = static_cast<std::uint32_t*>(value);
    const auto put = [&](std::uint32_t v) {
        *out = v;
        return true;
    };
    switch (id) {
    case 1: return put(UMCReg_Read(0xDE3));
    case 2: return put(Detect_Memory_Size(0));
    case 3: return put(static_cast<std::uint32_t>(ChannelSizeMB() * nTotalActiveChannels));
    case 4: return put(UMCReg_Read(0x1A86C));
    case 5: return put(m_pGraphicsDevice->MMRegRead32(0x1A86D));
    case 6: return put(((UMCReg_Read(0x1400C) >> 16) & 0xF) + 5);
    case 7: {
        const std::uint32_t a = UMCReg_Read(0x1400C);
        return put(((a >> 8) & 0xF) + ((a >> 12) & 0xF) + 10);
    }
    case 8: return put(nTotalActiveChannels);
    case 9: return put(((UMCReg_Read(0x1400C) >> 20) & 3) + 3);
    case 10: *out = 0; return false;
    case 11: return put(((UMCCHReg_Read(0x14040) >> 8) & 3) + 1);
    case 12: return put(16);
    case 13: case 14: case 15: case 16: case 17:
        InitChannelBitPositions();
        return put(static_cast<std::uint32_t>(m_aChannelBitPos[id - 13]));
    case 18: case 19: case 20: case 21: return put(static_cast<std::uint32_t>(m_aBankBitPos[id - 18]));
    case 23: return put(m_pGraphicsDevice->MMRegRead32(0x50) & 0xF);
    case 24: return put(7);
    case 26: return put(Detect_Memory_Size(-2));
    case 27: return put(Detect_Memory_Size(-1));
    case 28:
        copyText(value, std::to_string((m_pGraphicsDevice->MMRegRead32(0x50) >> 4) & 0xF));
        return true;
    case 29: {
        char name[16];
        GetMemoryVendorName(m_pGraphicsDevice->MMRegRead32(0x50) & 0xF, name);
        copyText(value, name);
        return true;
    }
    case 30: {
        // The memory module's name lives in the video BIOS data tables; without a name query there the
        // answer is "not available".
        CBranoxCmdDataControl* tables = m_pGraphicsDevice->GetBranoxCmdDataControl();
        if (tables == nullptr || tables->GetMemoryDataControl() == nullptr)
            return false;
        return false;
    }
    case 31: return put(2);
    case 34: return put((UMCReg_Read(0x1400C) >> 2) & 3);
    case 35: return put((UMCReg_Read(0x1504F) >> 13) & 1);
    case 36: return *out >= 0x50000 && *out <= 0x50DF4;
    case 37: {
        const std::uint32_t v = ApbPhyCsrRead(0x50E, 255, kDphy);
        hvx::mc::ParamSettingLog::Line("CDR : 0x" + hexText(v));
        return put(v);
    }
    case 38: return put(m_nUmcCount * 2);
    default: return false;
    }
}

bool CTarsa21McControl::SetConfig(std::uint32_t id, std::uint32_t value)
{
    EnsureSetUp();
    switch (id) {
    case 6:
    case 7:
    case 9: {
        if ((id == 6 && (value < 5 || value > 10)) || (id == 9 && (value < 3 || value > 5)) ||
            (id == 7 && (value < 10 || value > 18 || value <= m_nRowBitsLo)))
            return false;
        GetCurrentChannelSetting();
        const std::uint32_t m = UMCReg_Read(0xDE3);
        // Every enabled channel by its number, so a disabled channel in between is skipped.
        for (std::uint32_t i = 0; i < nTotalActiveChannels && i < kMaxChannels; ++i) {
            const std::uint32_t c = ChannelList[i];
            if (id == 6)
                UMCCHReg_Write_CH(0x1400C, (UMCCHReg_Read_CH(0x1400C, 0) & ~0xF0000u) | ((value - 5) & 0xF) << 16, c);
            else if (id == 7)
                UMCCHReg_Write_CH(0x1400C,
                                  (UMCReg_Read(0x1400C) & ~0xF000u) | ((value - m_nRowBitsLo) & 0xF) << 12, c);
            else
                UMCCHReg_Write_CH(0x1400C, (UMCReg_Read(0x1400C) & ~0x300000u) | ((value - 3) & 3) << 20, c);
        }
        const std::uint32_t old = id == 6 ? m_nColBits : id == 7 ? m_nRowBitsLo + m_nRowBitsHi : m_nBankBits;
        UMCReg_Write(0xDE3, old < 32 && value < 32 ? (m >> old) << value : m);
        // The geometry changed: read it again so a second change scales from the new one.
        m_aChannelSwizzle.clear();
        InitMemoryConfig();
        return true;
    }
    case 35:
        for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u) {
            if (!IsUmcActive(u))
                continue;
            const std::uint32_t t = UMCCHReg_Read(0x14054);
            const std::uint32_t r = UMCReg_Read_UMC(0x1504F, u);
            UMCCHReg_Write(0x14054, (t & ~7u) | (value ? 6u : 0u));
            UMCReg_Write_UMC(0x1504F, value ? r | 0x2000u : r & ~0x2000u, u);
        }
        return true;
    case 37:
        ApbPhyCsrWrite(0x50E, value, 255, kDphy);
        hvx::mc::ParamSettingLog::Line("Set CDR : 0x" + hexText(value));
        return true;
    case 4: {
        const std::uint32_t top = UMCReg_Read(0x1A86D), base = UMCReg_Read(0x1A86C);
        const std::uint32_t newTop = top + value - base;
        CGraphicsDevice& d = *m_pGraphicsDevice;
        const std::uint32_t saved = d.MMRegRead32(0x1160);
        UMCReg_Write(0x1160, 0);
        UMCReg_Write(0x1A86C, 0);
        UMCReg_Write(0x1A86D, 0xFFFFFF);
        // The location's bits 31:24 are a field of the low register: replaced, never ORed into.
        auto pairs = [&](const std::uint32_t (*list)[2], std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) {
                d.MMRegWrite32(list[i][0], value >> 8);
                d.MMRegWrite32(list[i][1], (d.MMRegRead32(list[i][1]) & 0x00FFFFFFu) | value << 24);
            }
        };
        static constexpr std::uint32_t kFirst[][2] = {
            {0x3ACB, 0x3ACA}, {0x3BA7, 0x3BA6}, {0x3C83, 0x3C82}, {0x3D5F, 0x3D5E}, {0x3E3B, 0x3E3A},
            {0x3F17, 0x3F16}, {0x3ACF, 0x3ACE}, {0x3BAB, 0x3BAA}, {0x3C87, 0x3C86}, {0x3D63, 0x3D62},
            {0x3E3F, 0x3E3E}, {0x3F1B, 0x3F1A}, {0xC9, 0xC4}};
        static constexpr std::uint32_t kSecond[][2] = {{0x3B3A, 0x3B39}, {0x3C16, 0x3C15}, {0x3CF2, 0x3CF1},
                                                       {0x3DCE, 0x3DCD}, {0x3EAA, 0x3EA9}, {0x3F86, 0x3F85}};
        pairs(kFirst, sizeof kFirst / sizeof kFirst[0]);
        d.MMRegWrite32(0xF60, value << 16);
        d.MMRegWrite32(0xF66, value << 16);
        d.MMRegWrite32(0xF6C, value << 16);
        pairs(kSecond, sizeof kSecond / sizeof kSecond[0]);
        d.MMRegWrite32(0x1A86C, value);
        d.MMRegWrite32(0x1A86D, newTop);
        hvx::platform::Platform::current().clock().sleepMicroseconds(5000);
        d.MMRegWrite32(0x1160, saved);
        return true;
    }
    default:
        return false;
    }
}
