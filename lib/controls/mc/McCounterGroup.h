// The fixed-function counter block of every GDDR6 memory channel: start, stop, read and re-arm through six
// registers of the channel's window.
#pragma once

#include <cstdint>

class CDevice;
class CRegControl;
class CRegAccessSeq;

class CMcCounterGroup {
public:
    static constexpr std::uint32_t kChannelAccess = 6;

    CMcCounterGroup() = default;
    virtual ~CMcCounterGroup() = default;
    // The construction step: registers R0..R5 (copied); umcEnabled is kept, not consulted.
    void Init(CDevice* device, CRegControl* regControl, const std::uint32_t* registers, std::uint32_t umcCount,
              std::uint32_t channelsPerUmc, const std::uint8_t* umcEnabled);
    // Run by the owner right before it frees the group; nothing to do.
    void Reset() {}

    // False without the channel's window (nothing touched).
    bool Start(std::uint32_t channel);
    bool Stop(std::uint32_t channel);
    bool Read(std::uint32_t channel, std::uint32_t* value);
    // words[2c], words[2c + 1] for every channel c of the mask; others left as they were.
    bool ReadAll(std::uint32_t channelMask, std::uint32_t* words);
    bool Rearm(std::uint32_t channel);
    bool ReadStatus(std::uint32_t channel, std::uint32_t* state);

private:
    CRegAccessSeq* window(std::uint32_t channel) const;

    CDevice* m_pDevice = nullptr;
    std::uint32_t m_aReg[6] = {};
    std::uint32_t m_nUmcCount = 0;
    std::uint32_t m_nChannelsPerUmc = 0;
    const std::uint8_t* m_pUmcEnabled = nullptr;
    CRegControl* m_pRegControl = nullptr;
};
