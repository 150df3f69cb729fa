// The command record and ring frame the security processor (OSK) reads from frame-buffer memory, kept
// as little-endian byte images so they go to the device exactly as laid out.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace osk {

// Byte offsets inside GfxCmd.
constexpr std::uint32_t kCmdId = 8;
constexpr std::uint32_t kPayload = 28;
constexpr std::uint32_t kRespStatus = 864;
constexpr std::uint32_t kRespSessionId = 868;
constexpr std::uint32_t kRespFwAddrLo = 872;
constexpr std::uint32_t kRespFwAddrHi = 876;
constexpr std::uint32_t kRespTmrSize = 880;
constexpr std::uint32_t kRespPbapiSize = 928;

// Command ids.
enum GfxCmdId : std::uint32_t {
    GFX_CMD_LOAD_TA = 1,
    GFX_CMD_UNLOAD_TA = 2,
    GFX_CMD_INVOKE_CMD = 3,
    GFX_CMD_LOAD_ASD = 4,
    GFX_CMD_SETUP_TMR = 5,
    GFX_CMD_LOAD_IP_FW = 6,
    GFX_CMD_PROG_REG = 11,
    GFX_CMD_NUM_VFS = 14,
    GFX_CMD_LOAD_TOC = 32,
    GFX_CMD_AUTOLOAD_RLC = 33,
    GFX_CMD_BOOT_CFG = 34,
    GFX_CMD_SRIOV_SPATIAL_PART = 39,
    GFX_CMD_COPY_VF_CHIPLET_REGS = 41,
    GFX_CMD_PBAPI = 52,
    GFX_CMD_NPS_MODE = 72,
    GFX_CMD_QOLT_SPEED = 73,
    GFX_CMD_ULDO_VOLTAGE = 74,
};

// Fence values the callers pass with their commands.
constexpr std::uint32_t kFenceService = 0xFEE7600D;
constexpr std::uint32_t kFenceAutoLoad = 0xFB70C;
constexpr std::uint32_t kFenceSetupTmr = 0xDEADBEEF;
constexpr std::uint32_t kFenceLoadTa = 0xDEADFACE;
constexpr std::uint32_t kFenceUnloadTa = 0xBABEFACE;
constexpr std::uint32_t kFenceInvokeBase = 0xDEADBABE;

// A status a physical function accepts as success for an image load.
constexpr std::uint32_t kStatusAlreadyLoaded = 0x80000101;

template <std::size_t N> struct ByteRecord {
    std::array<std::uint8_t, N> bytes{};
    std::uint32_t word(std::uint32_t offset) const
    {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    }
    void setWord(std::uint32_t offset, std::uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }
};

// 1024 bytes: id at 8, payload from 28, reply from 864.
struct GfxCmd : ByteRecord<1024> {
    std::uint32_t cmdId() const { return word(kCmdId); }
    void setCmdId(std::uint32_t id) { setWord(kCmdId, id); }
    // Payload word at its byte offset inside the record (28, 32, ...).
    void setPayload(std::uint32_t offset, std::uint32_t value) { setWord(offset, value); }
    std::uint32_t status() const { return word(kRespStatus); }
};

// 64 bytes: command buffer address, fence address and fence value.
struct OskRingFrame : ByteRecord<64> {
    static constexpr std::uint32_t kCmdBufLo = 0, kCmdBufHi = 4, kFenceLo = 12, kFenceHi = 16, kFenceValue = 20;
};

constexpr std::uint32_t kRingBytes = 4096;
constexpr std::uint32_t kRingDwords = kRingBytes / 4;
constexpr std::uint32_t kFrameDwords = 16;

} // namespace osk
