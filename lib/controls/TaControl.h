// Bases of the trusted-application controls (applications run on the security processor). Every
// operation of the bases answers false.
#pragma once

#include <cstdint>

class CGraphicsDevice;

class CTaControl {
public:
    explicit CTaControl(CGraphicsDevice* device) : m_pDevice(device) {}
    virtual ~CTaControl() = default;
    CTaControl(const CTaControl&) = delete;
    CTaControl& operator=(const CTaControl&) = delete;

    virtual bool OSKInvokeCommand(std::uint32_t /*command*/) { return false; }
    virtual bool LoadOSKNPTa() { return false; }
    virtual bool UnloadOSKNPTa() { return false; }
    virtual bool OSKNPTaRegUnroll() { return false; }

    CGraphicsDevice* GetDevice() const { return m_pDevice; }

protected:
    CGraphicsDevice* m_pDevice;
};

// The inter-chip link's trusted-application base; nothing derives from it yet.
class CQolt2TaControl {
public:
    explicit CQolt2TaControl(CGraphicsDevice* device) : m_pDevice(device) {}
    virtual ~CQolt2TaControl() = default;
    CQolt2TaControl(const CQolt2TaControl&) = delete;
    CQolt2TaControl& operator=(const CQolt2TaControl&) = delete;

    virtual bool OSKInvokeCommand(std::uint32_t /*command*/) { return false; }
    virtual bool LoadOSKQolt2Ta() { return false; }
    virtual bool UnloadOSKQolt2Ta() { return false; }
    virtual bool OSKQolt2TaInitialize() { return false; }
    virtual bool OSKQolt2TaCommand(std::uint32_t /*command*/) { return false; }

protected:
    CGraphicsDevice* m_pDevice;
};
