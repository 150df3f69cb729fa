// The platform service through which every configuration access of the PCI device tree passes.
#pragma once

#include <atomic>
#include <cstdint>

namespace vestrel {

// Configuration access and delays by function address. Reads answer true with the value in the
// out-parameter, or false with the out-parameter all ones.
class CPlatformService {
public:
    virtual bool PCIConfigRead32(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                 std::uint16_t offset, std::uint32_t& value) = 0;
    virtual bool PCIConfigWrite32(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                  std::uint16_t offset, std::uint32_t value) = 0;
    virtual bool PCIConfigRead16(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                 std::uint16_t offset, std::uint16_t& value) = 0;
    virtual bool PCIConfigWrite16(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                  std::uint16_t offset, std::uint16_t value) = 0;
    virtual bool PCIConfigRead8(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                std::uint16_t offset, std::uint8_t& value) = 0;
    virtual bool PCIConfigWrite8(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                 std::uint16_t offset, std::uint8_t value) = 0;
    // Sleeps that many milliseconds on the platform clock.
    virtual void Delay(std::int32_t milliseconds) = 0;
    virtual ~CPlatformService() = default;
};

} // namespace vestrel

// The process-wide platform service over the hardware service's PCI access object.
class CPlatformServiceHWService : public vestrel::CPlatformService {
public:
    static CPlatformServiceHWService& Instance();

    bool PCIConfigRead32(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                         std::uint16_t offset, std::uint32_t& value) override;
    bool PCIConfigWrite32(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                          std::uint16_t offset, std::uint32_t value) override;
    bool PCIConfigRead16(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                         std::uint16_t offset, std::uint16_t& value) override;
    bool PCIConfigWrite16(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                          std::uint16_t offset, std::uint16_t value) override;
    bool PCIConfigRead8(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                        std::uint16_t offset, std::uint8_t& value) override;
    bool PCIConfigWrite8(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                         std::uint16_t offset, std::uint8_t value) override;
    void Delay(std::int32_t milliseconds) override;

    // Failures counted per operation since start (or since the last reset).
    enum Operation { Read8, Write8, Read16, Write16, Read32, Write32, OperationCount };
    std::uint32_t FailureCount(Operation operation) const { return m_failures[operation].load(); }
    // Counts a failure; the first of each operation since start is written to the Error stream.
    void ReportFailure(Operation operation, const char* text);
    // Tests only: forgets the failure counts, so the next failure of each operation is logged again.
    void ResetForTests();

private:
    CPlatformServiceHWService() = default;

    std::atomic<std::uint32_t> m_failures[OperationCount] = {};
};
