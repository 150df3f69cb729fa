// Test chip classes of the lane margining core: a root port whose link details come from its Link
// Control/Status, PMCSR and an LTSSM register of the inline machine, and a Gen4 port margin whose steps
// send the standard Step Margin payloads, dwell on virtual time and read the receiver's answer.
#pragma once

#include "controls/margin/PcieGen4PortMargin.h"
#include "controls/margin/PcieGen5PortMargin.h"
#include "platform/Platform.h"

#include <cstdint>
#include <map>

namespace hvx::test {

// Register layout of the test port: PCI Express capability at 0x58, power management at 0x50, the
// port's LTSSM state in bits 5:0 of configuration register 0xF0.
class TestRCPort : public CPCIERCPort {
public:
    static constexpr std::uint16_t kPmCapability = 0x50;
    static constexpr std::uint16_t kLtssm = 0xF0;

    TestRCPort(std::uint8_t bus, std::uint8_t device, std::uint8_t function)
        : CPCIERCPort(nullptr, vestrel::CPCIDeviceType1(0, bus, device, function), 0)
    {
    }
    bool Init() override
    {
        m_Core = 0;
        m_Port = 1;
        return true;
    }
    void GetLinkDetails(LinkDetails& d, std::uint8_t selector) override
    {
        if (selector & DETAIL_ASPM)
            d.aspm = std::uint8_t(ReadPCIReg16(0x68) & 3);
        if (selector & DETAIL_POWER_STATE)
            d.powerState = std::uint8_t(ReadPCIReg16(kPmCapability + 4) & 3);
        if (selector & (DETAIL_LINK_SPEED | DETAIL_LINK_WIDTH)) {
            const std::uint16_t status = ReadPCIReg16(0x6A);
            d.linkSpeed = std::uint8_t(status & 0xF);
            d.linkWidth = std::uint8_t((status >> 4) & 0x3F);
        }
        if (selector & DETAIL_LINK_STATE)
            d.linkState = std::uint8_t(ReadPCIReg8(kLtssm) & 0x3F);
    }
    void GetPortDetails(std::uint8_t& nbio, std::uint8_t& core, std::uint8_t& port) override
    {
        nbio = m_Nbio;
        core = m_Core;
        port = m_Port;
    }
    std::uint32_t GetPCSBase() override { return 0; }
};

// Dwell, step payloads and the reading of an answer shared by the Gen4 and Gen5 test margins.
// Step results: 0 passed, 1 error limit exceeded, 2 NAK, 3 no answer, or the link check's code.
template <class Base>
class TestMarginSteps : public Base {
public:
    using Base::Base;
    using typename Base::Lanes;
    using typename Base::StatusTable;

    bool initCheck = true;
    std::uint32_t errorLimit = 5;
    // A chip step limit: timing steps at or beyond it fail with the exit reason "Reached step limit".
    unsigned stepLimit = 0xFFFF;
    using Base::m_leftFirst;
    using Base::m_marginBothSides;
    using Base::m_marginLeftOnly;
    using Base::m_marginRightOnly;

    std::int32_t StepMarginUI(std::uint8_t lane, std::uint8_t receiver, std::uint8_t step, std::uint8_t,
                              int direction, std::uint32_t& errorCount) override
    {
        if (step >= stepLimit) {
            this->GetResultRecord().AddLaneTextPair(lane, {"NA", "Reached step limit"});
            return 1;
        }
        const std::uint8_t payload = std::uint8_t((direction == 0 ? 0x40 : 0) | (step & 0x3F));
        return stepOne(CPCIEGen4MarginCommand::STEP_TIMING, lane, receiver, payload, errorCount);
    }
    std::int32_t StepMarginUIParallel(Lanes lanes, std::uint8_t receiver, std::uint8_t step, std::uint8_t,
                                      int direction, std::uint32_t& errorCount, StatusTable& status) override
    {
        const std::uint8_t payload = std::uint8_t((direction == 0 ? 0x40 : 0) | (step & 0x3F));
        CPCIEGen4MarginCommand* command = this->GetCommand(CPCIEGen4MarginCommand::STEP_TIMING);
        for (std::uint8_t lane : lanes)
            command->WriteCommand(receiver, payload, lane);
        if (const std::int32_t link = dwell(); link != 0) {
            for (std::uint8_t lane : lanes)
                status[lane] = link;
            return link;
        }
        for (std::uint8_t lane : lanes)
            status[lane] = readAnswer(*command, lane, receiver, errorCount);
        return 0;
    }
    std::int32_t RestoreLinkSpeed() override { return 0; }
    std::int32_t ApplyBIOSPatch() override { return 0; }
    std::int32_t ApplyPhyPatch() override { return 0; }
    bool InitCheck() override { return initCheck; }

protected:
    // Waits the time the target error rate needs at the link's rate; then checks the link.
    std::int32_t dwell()
    {
        const int exponent = this->m_waitTime >= 1 && this->m_waitTime <= 15 ? this->m_waitTime : 10;
        double bits = 0;
        CPcieGen4PortMargin::GetRequiredBitCount(errorLimit, std::uint32_t(exponent), bits);
        const double seconds = bits / this->GetLinkBitRate();
        hvx::platform::Platform::current().clock().sleepNanoseconds(std::uint64_t(seconds * 1e9));
        LinkDetails details;
        return this->CheckLinkStatus(details, 100);
    }
    std::int32_t readAnswer(CPCIEGen4MarginCommand& command, std::uint8_t lane, std::uint8_t receiver,
                            std::uint32_t& errorCount)
    {
        std::uint8_t r = 0, type = 0, payload = 0;
        if (!command.ReadStatus(lane, receiver, r, type, payload))
            return 3;
        errorCount = payload & 0x3F;
        switch (payload >> 6) {
        case 2: return errorCount <= errorLimit ? 0 : 1;
        case 3: return 2;
        case 0: return 1;
        default: return 3; // still setting up after the dwell
        }
    }
    std::int32_t stepOne(std::int32_t id, std::uint8_t lane, std::uint8_t receiver, std::uint8_t payload,
                         std::uint32_t& errorCount)
    {
        CPCIEGen4MarginCommand* command = this->GetCommand(id);
        if (!command || command->WriteCommand(receiver, payload, lane) != 0)
            return 3;
        if (const std::int32_t link = dwell(); link != 0)
            return link;
        return readAnswer(*command, lane, receiver, errorCount);
    }
};

class TestGen4PortMargin : public TestMarginSteps<CPcieGen4PortMargin> {
public:
    using TestMarginSteps::TestMarginSteps;
};

// Voltage steps: "Step Volt" with the down direction in bit 7 and the step in bits 6:0.
class TestGen5PortMargin : public TestMarginSteps<CPcieGen5PortMargin> {
public:
    using TestMarginSteps::TestMarginSteps;
    using CPcieGen5PortMargin::m_ehPassFail;
    using CPcieGen5PortMargin::m_ewPassFail;
    using CPcieGen5PortMargin::m_marginVoltBoth;
    using CPcieGen5PortMargin::m_marginVoltDownOnly;
    using CPcieGen5PortMargin::m_marginVoltUpOnly;
    using CPcieGen5PortMargin::m_skipVoltage;

    std::map<unsigned, unsigned> upStepCalls; // by step, upward steps of every lane

    std::int32_t StepMarginMV(std::uint8_t lane, std::uint8_t receiver, std::uint8_t step, std::uint8_t, int direction,
                              std::uint32_t& errorCount) override
    {
        if (direction == 2)
            ++upStepCalls[step];
        const std::uint8_t payload = std::uint8_t((direction == 3 ? 0x80 : 0) | (step & 0x7F));
        return stepOne(CPCIEGen4MarginCommand::STEP_VOLT, lane, receiver, payload, errorCount);
    }
    std::int32_t StepVoltageParallel(Lanes lanes, std::uint8_t receiver, std::uint8_t step, std::uint8_t,
                                     int direction, std::uint32_t& errorCount, StatusTable& status) override
    {
        const std::uint8_t payload = std::uint8_t((direction == 3 ? 0x80 : 0) | (step & 0x7F));
        CPCIEGen4MarginCommand* command = GetCommand(CPCIEGen4MarginCommand::STEP_VOLT);
        for (std::uint8_t lane : lanes)
            command->WriteCommand(receiver, payload, lane);
        if (const std::int32_t link = dwell(); link != 0) {
            for (std::uint8_t lane : lanes)
                status[lane] = link;
            return link;
        }
        for (std::uint8_t lane : lanes)
            status[lane] = readAnswer(*command, lane, receiver, errorCount);
        return 0;
    }
};

} // namespace hvx::test
