// The CXL control interface that a CPU device offers for its CXL ports, with default answers.
#pragma once

#include <cstdint>
#include <list>

namespace vestrel {
class CPCIDevice;
}

// A chip family with CXL ports implements the four pure operations and overrides the others it supports;
// the rest answer 0 (false) and WriteRegister does nothing.
class CCXLControl {
public:
    virtual ~CCXLControl() = default;

    // True when the control can serve its ports; a device keeps the control only then.
    virtual bool Initialize() = 0;
    virtual std::uint64_t GetPortCount(std::uint64_t& count) = 0;
    // Side 2 selects the endpoint side and hands the request to GetEPDevDetails. False for a port index
    // beyond the ports. Information id 0: bus number in bits 23..16; id 2: link speed as text and number.
    virtual bool GetPortDetails(std::uint32_t infoId, std::uint32_t side, std::uint8_t port, std::uint32_t& value,
                                char* text) = 0;
    virtual bool GetEPDevDetails(std::uint32_t infoId, std::uint32_t side, std::uint8_t port, std::uint32_t& value,
                                 char* text) = 0;

    virtual std::int32_t CollectCXLDevices() { return 0; }
    // Appends the CXL device objects behind every port to the caller's list.
    virtual bool GetCXLDevices(std::list<vestrel::CPCIDevice*>& /*devices*/) { return false; }
    virtual bool DumpPortRegisters(std::uint32_t /*mode*/, std::uint32_t /*port*/) { return false; }
    virtual bool CXLGetStatus(std::uint32_t /*statusId*/, std::uint32_t /*lane*/) { return false; }
    virtual std::int32_t ReservedOperation1() { return 0; }
    virtual std::uint32_t ReadRegister(std::uint64_t /*address*/, std::uint32_t /*access*/) { return 0; }
    virtual void WriteRegister(std::uint64_t /*address*/, std::uint32_t /*value*/, std::uint32_t /*access*/) {}
    virtual std::int32_t ReservedOperation2() { return 0; }
    virtual std::int32_t ReservedOperation3() { return 0; }
    virtual std::int32_t ReservedOperation4() { return 0; }
    virtual std::int32_t ReservedOperation5() { return 0; }
};
