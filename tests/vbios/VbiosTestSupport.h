// A recording service provider for interpreter runs without a device, and a fixture with a fresh
// simulated machine (virtual time) and tool log per test.
#pragma once

#include "access/ChipsetTestFixture.h"
#include "access/DevicePorts.h"
#include "platform/Platform.h"
#include "support/VbiosImageBuilder.h"
#include "vbios/BranoxTypes.h"
#include "vbios/Interpreter.h"
#include "vbios/VbiosServices.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace hvx::test {

// Answers register reads from a map, records every operation as a short text.
struct RecordingProvider {
    BranoxServiceProvider table{};
    std::map<std::uint32_t, std::uint32_t> regs;
    std::map<std::uint64_t, std::uint32_t> fb;
    std::vector<std::string> ops;
    std::vector<std::uint8_t> image;
    bool memReadFails = false;
    bool delayAdvancesClock = false;

    RecordingProvider()
    {
        table.context = this;
        table.Delay = [](BranoxServiceProvider* p, std::uint32_t us) {
            auto* self = static_cast<RecordingProvider*>(p->context);
            self->ops.push_back("D " + std::to_string(us));
            if (self->delayAdvancesClock)
                hvx::platform::Platform::current().clock().sleepMicroseconds(us);
        };
        table.ReadRegister = [](BranoxServiceProvider* p, std::uint32_t index) -> std::uint32_t {
            auto* self = static_cast<RecordingProvider*>(p->context);
            self->ops.push_back("R " + hex(index));
            auto found = self->regs.find(index);
            return found == self->regs.end() ? 0 : found->second;
        };
        table.WriteRegister = [](BranoxServiceProvider* p, std::uint32_t index, std::uint32_t value) {
            auto* self = static_cast<RecordingProvider*>(p->context);
            self->ops.push_back("W " + hex(index) + "=" + hex(value));
            self->regs[index] = value;
        };
        table.GetImage = [](BranoxServiceProvider* p) -> const std::uint8_t* {
            return static_cast<RecordingProvider*>(p->context)->image.data();
        };
        table.MemRead = [](BranoxServiceProvider* p, std::uint64_t address, void* buffer, std::uint32_t bytes,
                           std::uint16_t) -> bool {
            auto* self = static_cast<RecordingProvider*>(p->context);
            self->ops.push_back("MR " + hex(address));
            if (self->memReadFails)
                return false;
            const std::uint32_t value = self->fb[address];
            std::memcpy(buffer, &value, bytes < 4 ? bytes : 4);
            return true;
        };
        table.MemWrite = [](BranoxServiceProvider* p, std::uint64_t address, const void* buffer, std::uint32_t,
                            std::uint16_t) -> bool {
            auto* self = static_cast<RecordingProvider*>(p->context);
            std::uint32_t value = 0;
            std::memcpy(&value, buffer, 4);
            self->ops.push_back("MW " + hex(address) + "=" + hex(value));
            self->fb[address] = value;
            return true;
        };
    }
    ~RecordingProvider() { CBranoxVbiosServFactory::Instance().Forget(&table); }
    RecordingProvider(const RecordingProvider&) = delete;
    RecordingProvider& operator=(const RecordingProvider&) = delete;

    static std::string hex(std::uint64_t v)
    {
        std::ostringstream out;
        out << "0x" << std::hex << v;
        return out.str();
    }

    // Runs a table of the image with the given parameter words (changed in place).
    std::int32_t run(std::uint8_t index, std::vector<std::uint32_t>* params = nullptr)
    {
        BranoxExecParams exec{};
        exec.device = &table;
        exec.marker = BRANOX_PROVIDER_MARKER;
        exec.image = image.data();
        exec.imageSize = static_cast<std::uint32_t>(image.size());
        if (params && !params->empty()) {
            exec.parameterSpace = params->data();
            exec.parameterBytes = static_cast<std::uint32_t>(params->size() * 4);
        }
        const std::int32_t result = RunCommandTable(&exec, index);
        if (params && !params->empty())
            lastParamPointerRestored = exec.parameterSpace == params->data();
        return result;
    }
    bool lastParamPointerRestored = true;
};

// A fresh machine, hardware service and tool log per test; the run limits are put back afterwards.
class VbiosTest : public ChipsetTest {
protected:
    void SetUp() override
    {
        ChipsetTest::SetUp();
        hvx::platform::sim::MachineBuilder builder;
        install(builder);
        m_limits = GetBranoxRunLimits();
    }
    void TearDown() override
    {
        SetBranoxRunLimits(m_limits);
        ChipsetTest::TearDown();
    }
    std::size_t count(const std::string& text)
    {
        const std::string all = log();
        std::size_t n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }
    BranoxRunLimits m_limits;
};

// A graphics device as the interpreter sees it: an image, a register map that records writes, and the
// lock count of its "SMC indirect space" lock at every register access.
class FakeVbiosGpu : public hvx::access::VbiosDevicePort {
public:
    explicit FakeVbiosGpu(std::vector<std::uint8_t> image, std::uint32_t index = 0)
        : image(std::move(image)), m_index(index)
    {
    }
    ~FakeVbiosGpu() override { CBranoxVbiosServFactory::Instance().Forget(static_cast<VbiosDevicePort*>(this)); }
    const std::uint8_t* GetVBIOSImage() override { return image.empty() ? nullptr : image.data(); }
    std::uint32_t GetVBIOSImageSize() const override { return static_cast<std::uint32_t>(image.size()); }
    std::uint32_t GetGraphicsIndex() const override { return m_index; }
    std::uint32_t MMRegRead32(std::uint32_t index) override
    {
        noteLock();
        auto found = regs.find(index);
        return found == regs.end() ? 0 : found->second;
    }
    bool MMRegWrite32(std::uint32_t index, std::uint32_t value) override
    {
        noteLock();
        regs[index] = value;
        writes.push_back(index);
        return true;
    }
    std::uint32_t ReadIOReg32(std::uint16_t) override { return 0; }
    bool WriteIOReg32(std::uint16_t, std::uint32_t) override { return true; }
    void MicroSecondDelay(std::uint32_t us) override { delays.push_back(us); }
    bool MemRead(std::uint64_t, void*, std::uint32_t, std::uint32_t) override { return false; }
    bool MemWrite(std::uint64_t, const void*, std::uint32_t, std::uint32_t) override { return false; }

    std::vector<std::uint8_t> image;
    std::map<std::uint32_t, std::uint32_t> regs;
    std::vector<std::uint32_t> writes;
    std::vector<std::uint32_t> delays;
    bool lockHeldAtEveryAccess = true;

private:
    void noteLock()
    {
        CResourceManager* manager = CHWService::GetInstance().m_pResourceManager;
        if (manager && manager->GetLockCount(RESOURCE_LOCK_SMU_INDEX + static_cast<std::int32_t>(m_index)) <= 0)
            lockHeldAtEveryAccess = false;
    }
    std::uint32_t m_index;
};

// Lets the interpreter's services accept fake devices for the life of the object.
class AcceptAnyDevice {
public:
    AcceptAnyDevice() : m_old(GetBranoxDeviceCheck())
    {
        SetBranoxDeviceCheck([](hvx::access::VbiosDevicePort* d) { return d != nullptr; });
    }
    ~AcceptAnyDevice() { SetBranoxDeviceCheck(m_old); }

private:
    BranoxDeviceCheck m_old;
};

// A table that copies its first `words` parameter words to registers 0x100 + i, so a test sees the bytes
// the table was given.
inline VbiosAsm copyParamsToRegisters(std::uint8_t words)
{
    VbiosAsm a;
    for (std::uint8_t i = 0; i < words; ++i)
        a.ins(VbiosAsm::MOVE, kReg, vbiosAttribute(kParam, 0), static_cast<std::uint16_t>(0x100 + i),
              VbiosAsm::src(kParam, i));
    return a;
}

} // namespace hvx::test
