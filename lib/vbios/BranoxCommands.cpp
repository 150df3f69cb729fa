// The Execute operations of the command objects: parameter layouts of their command tables.
#include "vbios/BranoxCommands.h"

#include <cstring>

#include "access/ToolLog.h"
#include "vbios/BranoxCmdDataControl.h"

bool CBranoxCommand::Execute(const std::vector<std::uint32_t>&, std::vector<std::uint32_t>&)
{
    return false;
}

template <class Fill, class Read> bool CBranoxCommand::RunTable(std::uint32_t bytes, Fill&& fill, Read&& read)
{
    // Every byte the layout does not set is zero: nothing from this process reaches the device by chance.
    std::vector<std::uint32_t> words((bytes + 3) / 4, 0);
    auto* space = reinterpret_cast<std::uint8_t*>(words.data());
    fill(space);
    BranoxExecParams exec{};
    exec.parameterSpace = words.data();
    exec.parameterBytes = bytes;
    const bool ok = m_pControl->ExecuteBranoxCommand(&exec, m_nTableIndex);
    CToolLog::Instance().Debug << m_sName << "::Execute() result = " << (ok ? "SUCCESS" : "FAILED") << std::endl;
    if (ok)
        read(const_cast<const std::uint8_t*>(space));
    return ok;
}

namespace {
void put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}
std::uint32_t get32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint32_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}
std::uint8_t b(std::uint32_t v)
{
    return static_cast<std::uint8_t>(v);
}
} // namespace

bool CAsicInitCommand::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>&)
{
    if (in.size() < 4)
        return false;
    return RunTable(72, [&](std::uint8_t* p) {
        put32(p, in[0] & 0xFFFFFF);
        p[3] = b(in[2]);
        put32(p + 4, in[1] & 0xFFFFFF);
        p[7] = b(in[3]);
    });
}

namespace {
// The layout of the clock-set tables: clock in bits 0-23 of bytes 0-3, flags in byte 3.
bool clockInputs(const std::vector<std::uint32_t>& in)
{
    return in.size() == 1 || in.size() == 2;
}
void fillClock(std::uint8_t* p, const std::vector<std::uint32_t>& in)
{
    put32(p, in[0] & 0xFFFFFF);
    p[3] = in.size() == 2 ? b(in[1]) : 0;
}
} // namespace

bool CSetEngineClock::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out)
{
    if (in.empty())
        return false;
    out.clear();
    return RunTable(96, [&](std::uint8_t* p) {
        if (clockInputs(in))
            fillClock(p, in);
    });
}

bool CSetMemoryClock::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out)
{
    if (in.empty())
        return false;
    out.clear();
    return RunTable(84, [&](std::uint8_t* p) {
        if (clockInputs(in))
            fillClock(p, in);
    });
}

bool CGetEngineClock::Execute(const std::vector<std::uint32_t>&, std::vector<std::uint32_t>& out)
{
    out.clear();
    return RunTable(16, [](std::uint8_t*) {}, [&](const std::uint8_t* p) { out.push_back(get32(p)); });
}

bool CGetMemoryClock::Execute(const std::vector<std::uint32_t>&, std::vector<std::uint32_t>& out)
{
    out.clear();
    return RunTable(16, [](std::uint8_t*) {}, [&](const std::uint8_t* p) { out.push_back(get32(p)); });
}

bool CDynamicMemorySettings::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>&)
{
    if (in.size() < 2)
        return false;
    const std::uint8_t mode = b(in[1]);
    if (mode < 1 || mode > 3 || (mode >= 2 && in.size() < 3))
        return false;
    return RunTable(12, [&](std::uint8_t* p) {
        put32(p, in[0] & 0xFFFFFF);
        p[3] = mode;
        if (mode == 2)
            put32(p + 4, in[2]);
        else if (mode == 3)
            p[4] = b(in[2]);
    });
}

bool CMemoryTraining::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>&)
{
    if (in.empty())
        return false;
    return RunTable(24, [&](std::uint8_t* p) { p[0] = b(in[0]); });
}

bool CSetDceClock::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>&)
{
    if (in.size() < 3)
        return false;
    return RunTable(16, [&](std::uint8_t* p) {
        put32(p, in[0]);
        p[4] = b(in[1]);
        p[5] = b(in[2]);
        if (in.size() >= 5) {
            p[6] = b(in[3]);
            p[7] = b(in[4]);
        }
    });
}

bool CSetVoltage::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>&)
{
    if (in.size() < 3)
        return false;
    return RunTable(24, [&](std::uint8_t* p) {
        p[0] = b(in[0]);
        p[1] = b(in[1]);
        put16(p + 2, in[2]);
    });
}

bool CReadEFuseValue::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out)
{
    if (in.size() < 3)
        return false;
    return RunTable(
        24,
        [&](std::uint8_t* p) {
            put16(p, in[0]);
            p[3] = b(in[1]);
        },
        [&](const std::uint8_t* p) { out.push_back(get32(p)); });
}

bool CEnableCrtc::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>&)
{
    if (in.size() < 2)
        return false;
    return RunTable(24, [&](std::uint8_t* p) {
        p[0] = b(in[0]);
        p[1] = in[1] != 0 ? 1 : 0;
    });
}

bool CEnabledIspPowerGating::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>&)
{
    if (in.size() < 2)
        return false;
    return RunTable(24, [&](std::uint8_t* p) {
        p[0] = b(in[0]);
        p[1] = in[1] != 0 ? 1 : 0;
    });
}

bool CBlankCrtc::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>&)
{
    if (in.size() < 2)
        return false;
    return RunTable(24, [&](std::uint8_t* p) {
        p[0] = b(in[0]);
        p[1] = b(in[1]);
    });
}

bool CSetPixelClock::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>&)
{
    if (in.size() < 4)
        return false;
    return RunTable(24, [&](std::uint8_t* p) {
        put32(p, in[0]);
        p[4] = b(in[1]);
        p[5] = b(in[2]);
        p[6] = b(in[3]);
        p[7] = 1;
        if (in.size() >= 5 && in.size() <= 7)
            p[7] = b(in[4]);
        if (in.size() == 6 || in.size() == 7)
            p[8] = b(in[5]);
        if (in.size() == 7)
            p[9] = b(in[6]);
    });
}

bool CDigxEncoderControl::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>&)
{
    if (in.size() < 2)
        return false;
    const std::uint32_t action = in[1];
    const bool simple = action == 0 || action == 1 || (action >= 8 && action <= 13) || (action >= 18 && action <= 20);
    if (simple)
        return RunTable(24, [&](std::uint8_t* p) {
            p[0] = b(in[0]);
            p[1] = b(action);
        });
    if (action == 16) {
        if (in.size() < 3)
            return false;
        return RunTable(24, [&](std::uint8_t* p) {
            p[0] = b(in[0]);
            p[1] = 16;
            p[2] = b(in[2]);
        });
    }
    if (action == 15 || action == 17) {
        if (in.size() < 7)
            return false;
        return RunTable(24, [&](std::uint8_t* p) {
            p[0] = b(in[0]);
            p[1] = b(action);
            p[2] = b(in[2]);
            p[3] = b(in[3]);
            put32(p + 4, in[4]);
            p[8] = b(in[5]);
            p[9] = b(in[6]);
        });
    }
    return false;
}

bool CExternalEncoderControl::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>&)
{
    if (in.size() == 2)
        return RunTable(24, [&](std::uint8_t* p) {
            p[3] = b(in[0]);
            p[7] = b(in[1]);
        });
    if (in.size() < 7 || (in[2] != 1 && in[2] != 15))
        return false;
    return RunTable(24, [&](std::uint8_t* p) {
        put16(p, in[0]);
        for (int i = 1; i <= 6; ++i)
            p[1 + i] = b(in[i]);
    });
}

bool CSetCrtcUsingDtdTiming::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>&)
{
    if (in.size() < 13)
        return false;
    return RunTable(24, [&](std::uint8_t* p) {
        for (int i = 0; i < 9; ++i)
            put16(p + 2 * i, in[i]);
        for (int i = 9; i < 13; ++i)
            p[18 + (i - 9)] = b(in[i]);
    });
}

bool CSelectCrtcSource::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>&)
{
    if (in.size() < 4)
        return false;
    return RunTable(24, [&](std::uint8_t* p) {
        for (int i = 0; i < 4; ++i)
            p[i] = b(in[i]);
    });
}

bool CProcessI2cChannelTransaction::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out)
{
    if (in.size() < 7)
        return false;
    return RunTable(
        24,
        [&](std::uint8_t* p) {
            p[0] = b(in[0]);
            p[1] = b(in[1]);
            put16(p + 2, in[2]);
            for (int i = 3; i <= 6; ++i)
                p[1 + i] = b(in[i]);
        },
        [&](const std::uint8_t* p) { out.push_back(p[1]); });
}

bool CProcessAuxChannelTransaction::Execute(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out)
{
    if (in.size() < 4)
        return false;
    return RunTable(
        24,
        [&](std::uint8_t* p) {
            put16(p, in[0]);
            p[4] = b(in[1]);
            p[5] = b(in[2]);
            p[7] = b(in[3]);
        },
        [&](const std::uint8_t* p) {
            out.push_back(get16(p + 2));
            out.push_back(p[5]);
            out.push_back(p[6]);
        });
}

bool CComputeGpuClockParam::Execute(const std::vector<std::uint32_t>&, std::vector<std::uint32_t>&)
{
    return false;
}

bool CDig1TransmitterControl::Execute(const std::vector<std::uint32_t>&, std::vector<std::uint32_t>&)
{
    return false;
}

bool CGetVoltageInfo::Execute(const std::vector<std::uint32_t>&, std::vector<std::uint32_t>&)
{
    return false;
}
