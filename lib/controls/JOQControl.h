// The video decoder (JOQ) and video encoder (JEZ) status control bases.
#pragma once

#include <cstdint>

// Every operation a family does not replace answers false or 0, except the instance count (1) and
// ClearDecodeError (true).
class CJOQControl {
public:
    CJOQControl() = default;
    virtual ~CJOQControl();

    virtual std::uint8_t GetJOQInstanceCount();
    virtual bool IsJOQPoweredOff(std::uint32_t instance);
    virtual bool IsJpegPoweredOff(std::uint32_t instance);
    virtual bool GetJOQStatus(std::uint32_t instance);
    virtual bool IsJOQActive(std::uint32_t instance);
    // The VCPU status word, and the JPEG decoder's busy flag (1 busy); base: false, result untouched.
    virtual bool GetVCPUStatus(std::uint32_t instance, std::uint32_t* result);
    virtual bool GetJpegDecodeStatus(std::uint32_t instance, std::uint32_t* result);
    virtual bool IsDecodeErrorDetected(std::uint32_t instance);
    // Whether the instance offers the decoder queries: base 0, chip controls 1.
    virtual std::uint8_t IsJOQFeatureSupported(std::uint32_t instance);
    virtual bool ClearDecodeError(std::uint32_t instance);
    virtual std::uint8_t IsJOQControlSWCounterEnabled(std::uint32_t instance);
    virtual std::uint32_t GetDecodeErrorSWCounter(std::uint32_t instance, std::uint32_t instanceCount);
    virtual bool RefreshDecodeErrorSWCounter(std::uint32_t instance);
    virtual bool ResetDecodeErrorSWCounter(std::uint32_t instance);
    virtual bool SetJOQControlSWCounterEnabled(bool enable, std::uint32_t instance);

    // Other names callers use for the same operations.
    std::uint8_t GetNumberOfInstances() { return GetJOQInstanceCount(); }
    bool IsJOQEnabled(std::uint32_t instance) { return GetJOQStatus(instance); }
    std::uint8_t GetEnableFlag(std::uint32_t instance) { return IsJOQControlSWCounterEnabled(instance); }
    bool SetEnableFlag(bool enable, std::uint32_t instance) { return SetJOQControlSWCounterEnabled(enable, instance); }
};

class CJEZControl {
public:
    CJEZControl() = default;
    virtual ~CJEZControl();

    virtual std::uint8_t GetJEZInstanceCount();
    virtual bool IsJEZPoweredOff(std::uint32_t instance);
    virtual bool GetJEZStatus(std::uint32_t instance);
    virtual bool IsJEZActive(std::uint32_t instance);
    // Base: true.
    virtual bool IsJEZStatusAvailable(std::uint32_t instance);
    // Base: 0.
    virtual std::uint32_t GetJEZPowerState(std::uint32_t instance);

    std::uint8_t GetNumberOfInstances() { return GetJEZInstanceCount(); }
    bool IsJEZEnabled(std::uint32_t instance) { return GetJEZStatus(instance); }
    bool IsJEZStatusSupported(std::uint32_t instance) { return IsJEZStatusAvailable(instance); }
};
