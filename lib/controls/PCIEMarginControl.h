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
    // A port query (kind 0..5; the transmitter equalisation of a lane on some chips); base: false.
    virtual bool QueryPort(std::uint32_t kind, std::uint32_t port, std::uint32_t* value);
    // Base: 0.
    virtual std::int32_t PCIELinkRetrain(std::uint32_t port, std::uint32_t target);
    // Margins the lanes of the mask at one receiver; -1 not supported.
    virtual std::int32_t MarginPort(std::uint32_t port, std::uint32_t receiver, std::uint64_t laneMask, std::uint32_t a,
                                    std::uint32_t b) = 0;
    virtual std::int32_t MarginPort2D(std::uint32_t port, std::uint32_t receiver, std::uint64_t laneMask,
                                      std::uint32_t a, std::uint32_t b);
    virtual std::int32_t MarginPort2DParallel(std::uint32_t port, std::uint32_t receiver, std::uint64_t laneMask,
                                              std::uint32_t a, std::uint32_t b);
    virtual std::int32_t MarginPort2DSliced(std::uint32_t port, std::uint32_t receiver, std::uint64_t laneMask,
                                            std::uint32_t a, std::uint32_t b);
    // Base: false.
    virtual bool PCIEMarginSetParameter(std::uint32_t id, double* value, std::uint32_t c);
    virtual ~CPCIEMarginControl();
    // Port test check (kind 0..3) and port setting (kind 0..8); base: false.
    virtual bool PortTestCheck(std::uint32_t kind, std::uint32_t port, std::uint32_t* value);
    virtual bool PortSetting(std::uint32_t kind, std::uint32_t port, std::uint32_t value);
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
