// The PCIe margining control base: ports, lane margining runs, link counters and error reports.
#pragma once

#include <cstdint>
#include <string>

// No members. The margining runs answer -1 when the chip does not support them.
class CPCIEMarginControl {
public:
    CPCIEMarginControl() = default;

    virtual bool Init() = 0;
    virtual bool GetPortCount(std::uint64_t* count) = 0;
    // Details of a port; item 0 is bus << 16 | device << 8 | function.
    virtual bool GetPortDetails(std::uint32_t item, std::uint32_t port, std::uint32_t* value) = 0;
    // The port status operation (kind 0..5): on the chips that have it, the transmitter equalisation of a
    // lane at a rate into buffer, or with presets set the port's equalisation phase report; base: false.
    virtual bool QueryPort(std::uint32_t kind, std::uint8_t port, std::uint32_t* buffer, std::uint32_t lane,
                           std::uint32_t rate, bool presets);
    // Base: 0.
    virtual std::int32_t PCIELinkRetrain(std::uint32_t port, std::uint32_t target);
    // Margins the lanes of the mask at one receiver and writes the report under the given name (the margin
    // BER exponent sets the dwell); -1 not supported.
    virtual std::int32_t MarginPort(std::uint8_t port, std::uint8_t receiver, std::uint32_t laneMask,
                                    const char* reportName, std::int32_t marginBer) = 0;
    // The two-dimensional run with the same arguments; the last two are kept for the chips that use them.
    virtual std::int32_t MarginPort2D(std::uint8_t port, std::uint8_t receiver, std::uint32_t laneMask,
                                      const char* reportName, std::int32_t marginBer, std::uint64_t reserved,
                                      std::int32_t reservedFlag);
    // Two-dimensional runs over a list of ports at once, in parallel or PCS by PCS: the port indexes, their
    // count, the lane mask, the chip's data, the BER exponent and, when useParameters is set, the margin
    // parameters; -1 not supported.
    virtual std::int32_t MarginPort2DParallel(const std::int32_t* ports, std::uint8_t count, std::uint32_t laneMask,
                                              std::uint64_t data, std::int32_t marginBer,
                                              const std::int32_t* parameters, std::int32_t useParameters);
    virtual std::int32_t MarginPort2DSliced(const std::int32_t* ports, std::uint8_t count, std::uint32_t laneMask,
                                            std::uint64_t data, std::int32_t marginBer,
                                            const std::int32_t* parameters, std::int32_t useParameters);
    // Base: false.
    virtual bool PCIEMarginSetParameter(std::uint32_t id, double* value, std::uint32_t c);
    virtual ~CPCIEMarginControl();
    // Port test check (kind 0..3; the further arguments are the chip's) and port setting (kind 0..8, e.g. the
    // compliance entry with its preset and speed); base: false.
    virtual bool PortTestCheck(std::uint32_t kind, std::uint8_t port, std::uint64_t c, std::uint64_t d,
                               std::uint32_t a, std::int32_t b, std::uint8_t e);
    virtual bool PortSetting(std::uint32_t kind, std::uint8_t port, std::uint64_t c, std::uint64_t d, std::uint32_t a,
                             std::int32_t b);
    virtual bool GetLinkPerfCount(std::uint32_t kind, std::uint32_t port, std::uint32_t c, std::uint64_t* count);
    virtual bool GetAERError(std::uint32_t port, std::uint32_t b, std::uint32_t c, std::uint32_t a, std::uint32_t* d);
    virtual std::int32_t GetValue32(std::uint32_t a, std::uint32_t b);
    // Restores saved margining data from a file; base: false.
    virtual bool RestoreSavedData(const std::string& fileName);

    bool EnumerateRCDevices(std::uint32_t item, std::uint32_t port, std::uint32_t* value)
    {
        return GetPortDetails(item, port, value);
    }
};
