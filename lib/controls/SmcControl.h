// The firmware (SMC) mailbox control base of a graphics device.
#pragma once

#include <cstdint>
#include <string>

// Send status codes beyond the mailbox's own (1 done ... 5 not ready, 10 lock, 11 prerequisite).
constexpr std::uint32_t SMC_STATUS_PRESET_SEND = 6;
constexpr std::uint32_t SMC_STATUS_NOT_ACTIVE = 7;
constexpr std::uint32_t SMC_STATUS_PRESET_WRAPPER = 8;
constexpr std::uint32_t SMC_STATUS_NOT_ALLOWED = 9;

// A control never owns its device. Every operation answers false (or 0) unless a chip's control overrides it.
class CSmcControl {
public:
    virtual ~CSmcControl() = default;
    // Test mailbox: one optional argument in, one optional result out.
    virtual bool send_cmd_return_value(std::uint32_t, std::uint32_t*, std::uint32_t*, std::uint32_t* status)
    {
        if (status)
            *status = SMC_STATUS_PRESET_WRAPPER;
        return false;
    }
    // Driver mailbox with counted inputs and outputs.
    virtual bool send_ppcmd_return_value(std::uint32_t, std::uint32_t, const std::uint32_t*, std::uint32_t,
                                         std::uint32_t*, std::uint32_t* status)
    {
        if (status)
            *status = SMC_STATUS_PRESET_WRAPPER;
        return false;
    }
    virtual bool is_smc_active() { return false; }
    virtual bool can_cmd_be_sent(std::uint32_t) { return false; }
    virtual bool GetSmuVersion(std::uint32_t&, std::uint32_t&) { return false; }
    // The firmware generation word (high byte generation, low byte second number); 0 when unknown.
    virtual std::uint32_t GetSmcGeneration() { return 0; }
    virtual bool WaitForTestMailbox() { return false; }
    // The BIOS mailbox with counted inputs and outputs; false when the family has none.
    virtual bool send_bios_cmd_return_value(std::uint32_t, std::uint32_t, const std::uint32_t*, std::uint32_t,
                                            std::uint32_t*, std::uint32_t* status)
    {
        if (status)
            *status = SMC_STATUS_PRESET_WRAPPER;
        return false;
    }
    virtual std::uint32_t GetCapabilityFlags() { return 1; }
    // No family offers AVFS items.
    virtual std::uint32_t GetAVFSItemCount() { return 0; }
    virtual bool GetAVFSItemInfo(std::uint32_t, std::uint32_t*, std::uint32_t*) { return false; }
    // Copies the file to the firmware's table buffer and sends the table message; the base has no table.
    virtual bool Smc_Table_Send(const std::string& path, std::uint32_t value);
};
