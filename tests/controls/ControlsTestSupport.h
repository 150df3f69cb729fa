// Fixtures of the control tests: a captured tool log and a graphics device on an in-memory register file.
#pragma once

#include "access/DeviceAccess.h"
#include "access/ToolLog.h"
#include "device/Device.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace hvx::test {

// A register file behind a device access object; everything else fails.
class MemoryDeviceAccess : public CDeviceAccess {
public:
    explicit MemoryDeviceAccess(std::map<std::uint32_t, std::uint32_t>& regs) : m_regs(regs) {}
    bool ReadMMIO32(std::uint32_t offset, std::uint32_t* value) override
    {
        auto found = m_regs.find(offset);
        *value = found == m_regs.end() ? 0 : found->second;
        return true;
    }
    bool WriteMMIO32(std::uint32_t offset, std::uint32_t value) override
    {
        m_regs[offset] = value;
        return true;
    }
    bool ReadIO32(std::uint32_t, std::uint32_t*) override { return false; }
    bool ReadIO16(std::uint32_t, std::uint16_t*) override { return false; }
    bool ReadIO8(std::uint32_t, std::uint8_t*) override { return false; }
    bool WriteIO32(std::uint32_t, std::uint32_t) override { return false; }
    bool WriteIO16(std::uint32_t, std::uint32_t) override { return false; }
    bool WriteIO8(std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPCI32(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    bool ReadPCI16(std::uint32_t, std::uint32_t, std::uint32_t, std::uint16_t*) override { return false; }
    bool ReadPCI8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t*) override { return false; }
    bool WritePCI32(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool WritePCI16(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool WritePCI8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPCIEx32(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    bool WritePCIEx32(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPCIEx16(std::uint32_t, std::uint32_t, std::uint32_t, std::uint16_t*) override { return false; }
    bool WritePCIEx16(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPCIEx8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t*) override { return false; }
    bool WritePCIEx8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPhysicalMemory(std::uint64_t, std::uint32_t, void*) override { return false; }
    bool WritePhysicalMemory(std::uint64_t, std::uint32_t, const void*) override { return false; }
    std::int32_t MapPhysicalMemory(std::uint64_t, std::uint32_t, hvx::platform::Mapping** mapping) override
    {
        *mapping = nullptr;
        return -1;
    }
    bool UnmapPhysicalMemory(std::int32_t) override { return false; }

private:
    std::map<std::uint32_t, std::uint32_t>& m_regs;
};

// A graphics device without a PCI function whose scratch register index a test can choose.
class TestGraphicsDevice : public CGraphicsDevice {
public:
    explicit TestGraphicsDevice(std::map<std::uint32_t, std::uint32_t>& regs)
        : CGraphicsDevice(0xE0000000, 0, std::make_unique<MemoryDeviceAccess>(regs))
    {
    }
    void SetScratchRegIndex(std::uint32_t index) { m_nScratchRegIndex = index; }
};

// Sends the tool log to a scratch directory at the most verbose level for the test's duration.
class ControlLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_logDir.path() + "/");
        CToolLog::Instance().SetLevel(4);
    }
    void TearDown() override { CToolLog::ResetForTests(); }
    std::string log()
    {
        CToolLog::Instance().Flush();
        return readFile(m_logDir.file("TOOL.LOG"));
    }
    bool logHas(const std::string& text) { return log().find(text) != std::string::npos; }

    TempDir m_logDir;
};

} // namespace hvx::test
