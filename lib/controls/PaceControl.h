// The PACE data control base: a small firmware table read and written as opaque bytes. Every operation
// of the base answers false.
#pragma once

#include <cstdint>

class CGraphicsDevice;

class CPaceControl {
public:
    explicit CPaceControl(CGraphicsDevice* device) : m_pDevice(device) {}
    virtual ~CPaceControl() = default;
    CPaceControl(const CPaceControl&) = delete;
    CPaceControl& operator=(const CPaceControl&) = delete;

    virtual bool Initialize() { return false; }
    virtual bool IsInitialized() { return false; }
    virtual bool IsSupported() { return false; }
    virtual bool GetPaceDataSize(std::uint32_t* /*entries*/, std::uint32_t* /*bytes*/) { return false; }
    virtual bool GetPaceData(std::uint32_t /*size*/, std::uint8_t* /*buffer*/) { return false; }
    virtual bool SetPaceData(std::uint32_t /*size*/, const std::uint8_t* /*buffer*/) { return false; }
    virtual bool FamilyOperation() { return false; }
    virtual bool GetPaceStartAddress(std::uint64_t* /*offset*/) { return false; }

    CGraphicsDevice* GetDevice() const { return m_pDevice; }

protected:
    CGraphicsDevice* m_pDevice;
};
