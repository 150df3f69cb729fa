// The fixed-function counter block of every GDDR6 memory channel.
#include "controls/mc/McCounterGroup.h"

#include <cstring>

#include "access/RegAccessSeq.h"
#include "controls/RegControl.h"

void CMcCounterGroup::Init(CDevice* device, CRegControl* regControl, const std::uint32_t* registers,
                           std::uint32_t umcCount, std::uint32_t channelsPerUmc, const std::uint8_t* umcEnabled)
{
    m_pDevice = device;
    std::memcpy(m_aReg, registers, sizeof m_aReg);
    m_nUmcCount = umcCount;
    m_nChannelsPerUmc = channelsPerUmc;
    m_pUmcEnabled = umcEnabled;
    m_pRegControl = regControl;
}

CRegAccessSeq* CMcCounterGroup::window(std::uint32_t channel) const
{
    CRegAccessSeq* seq = nullptr;
    if (m_pRegControl == nullptr || channel > 255 ||
        !m_pRegControl->GetRegAccessSeq(kChannelAccess, seq, static_cast<std::uint8_t>(channel)))
        return nullptr;
    return seq;
}

bool CMcCounterGroup::Start(std::uint32_t channel)
{
    CRegAccessSeq* s = window(channel);
    if (s == nullptr)
        return false;
    s->WriteRegister32(m_aReg[0], 0, false);
    s->WriteRegister32(m_aReg[0] + 1, 0, false);
    s->WriteRegister32(m_aReg[1], 0, false);
    s->WriteRegister32(m_aReg[1] + 1, 0x45, false);
    s->WriteRegister32(m_aReg[2], 0x3F, false);
    s->WriteRegister32(m_aReg[2] + 1, 0, false);
    s->WriteRegister32(m_aReg[3], 1, false);
    s->WriteRegister32(m_aReg[3] + 1, 0, false);
    std::uint32_t r4 = 0;
    s->ReadRegister32(m_aReg[4], &r4, false);
    s->WriteRegister32(m_aReg[4], r4 | 0x8000u, false);
    return true;
}

bool CMcCounterGroup::Stop(std::uint32_t channel)
{
    CRegAccessSeq* s = window(channel);
    if (s == nullptr)
        return false;
    std::uint32_t r4 = 0;
    s->ReadRegister32(m_aReg[4], &r4, false);
    s->WriteRegister32(m_aReg[4], r4 & ~0xFu, false);
    s->WriteRegister32(m_aReg[5], 0, false);
    return true;
}

bool CMcCounterGroup::Read(std::uint32_t channel, std::uint32_t* value)
{
    CRegAccessSeq* s = window(channel);
    if (s == nullptr)
        return false;
    std::uint32_t r4 = 0, r5 = 0;
    s->ReadRegister32(m_aReg[4], &r4, false);
    s->WriteRegister32(m_aReg[4], r4 & ~0xFu, false);
    s->ReadRegister32(m_aReg[5], &r5, false);
    if (value != nullptr)
        *value = r5 & 0xFFFF;
    return true;
}

bool CMcCounterGroup::ReadAll(std::uint32_t channelMask, std::uint32_t* words)
{
    if (words == nullptr)
        return false;
    for (std::uint32_t c = 0; c < m_nUmcCount * m_nChannelsPerUmc; ++c) {
        if (!(channelMask >> (c % 32) & 1))
            continue;
        if (CRegAccessSeq* s = window(c)) {
            s->ReadRegister32(m_aReg[0], &words[2 * c], false);
            s->ReadRegister32(m_aReg[0] + 1, &words[2 * c + 1], false);
        }
    }
    return true;
}

bool CMcCounterGroup::Rearm(std::uint32_t channel)
{
    CRegAccessSeq* s = window(channel);
    if (s == nullptr)
        return false;
    s->WriteRegister32(m_aReg[1] + 1, 0x45, false);
    std::uint32_t r3 = 0, r0 = 0;
    s->ReadRegister32(m_aReg[3], &r3, false);
    s->WriteRegister32(m_aReg[3], r3 | 1u, false);
    s->WriteRegister32(m_aReg[2], 0x3F, false);
    s->ReadRegister32(m_aReg[0], &r0, false);
    s->WriteRegister32(m_aReg[0], r0 & ~0x80000000u, false);
    return true;
}

bool CMcCounterGroup::ReadStatus(std::uint32_t channel, std::uint32_t* state)
{
    CRegAccessSeq* s = window(channel);
    if (s == nullptr)
        return false;
    std::uint32_t r0 = 0, r1 = 0;
    s->ReadRegister32(m_aReg[0], &r0, false);
    s->ReadRegister32(m_aReg[0] + 1, &r1, false);
    if (state == nullptr)
        return true;
    if (!(r1 & 0x80000000u)) {
        *state = 0;
        return true;
    }
    switch (r1 & 0x6000u) {
    case 0x4000: *state = 1; break;
    case 0x2000: *state = 2; break;
    case 0x6000: *state = 3; break;
    default: break;
    }
    return true;
}
