// A recording stand-in for a device's sensor I2C bus: byte registers per chip address, the calls as
// short texts, the clock setting at each read, failures on request.
#pragma once

#include "api/ELNDG_I2C.h"

#include <map>
#include <string>
#include <vector>

namespace hvx::test {

// Byte registers per chip address; records the calls as short texts.
class FakeBus : public CELNDG_I2C {
public:
    FakeBus() : CELNDG_I2C(nullptr) {}
    bool Read(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t width) override
    {
        calls.push_back("read " + std::to_string(count) + " w" + std::to_string(width));
        clockAtRead.push_back(clock);
        if (failReads > 0) {
            --failReads;
            return false;
        }
        auto& bytes = regs[address & 0xFE][pointer];
        for (std::uint16_t i = 0; i < count; ++i)
            buffer[i] = i < bytes.size() ? bytes[i] : 0;
        return true;
    }
    bool Write(std::uint16_t count, std::uint8_t* data, std::uint32_t width) override
    {
        calls.push_back("write " + std::to_string(count) + " w" + std::to_string(width));
        if (count > 2)
            writesOutsideLock += lockDepth == 0 ? 1 : 0;
        if (!regs.count(data[0] & 0xFE))
            return false;
        pointer = data[1];
        if (count > 2)
            regs[data[0]][data[1]] = std::vector<std::uint8_t>(data + 2, data + count);
        return true;
    }
    bool SelectLine() override
    {
        calls.push_back("line " + std::to_string(m_nLineId));
        return m_nLineId != 0 && (m_nLineId < 5 || m_nLineId > 8);
    }
    bool SetClock(std::uint32_t c) override
    {
        clock = c;
        return true;
    }
    std::uint32_t GetClock() override { return clock; }
    bool RequestLock() override
    {
        calls.push_back("lock");
        if (failLocks > 0) {
            --failLocks;
            return false;
        }
        ++lockDepth;
        return true;
    }
    bool ReleaseLock() override
    {
        calls.push_back("unlock");
        --lockDepth;
        return true;
    }
    std::map<std::uint8_t, std::map<std::uint8_t, std::vector<std::uint8_t>>> regs;
    std::uint8_t pointer = 0;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> clockAtRead;
    std::uint32_t clock = 100;
    int lockDepth = 0;
    int writesOutsideLock = 0;
    int failReads = 0;
    int failLocks = 0;
};

} // namespace hvx::test
