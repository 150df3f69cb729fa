// ASPM entries whose registers are not in the bridge function: the upstream switch port on a graphics
// card (timers in the GPU behind it) and the south-bridge end of the north/south-bridge link.
#pragma once

#include <memory>

#include "links/ASPMBase.h"

class CELNDG_DeviceList;
class CELNDG_ResourceAccess;

class CASPM_ELN_SW_GFX : public CASPMGeneric {
public:
    // Throws std::runtime_error "CASPM_ELN_SW_GFX class cannot find GFX resource" when no graphics
    // device lies on the bridge's buses.
    explicit CASPM_ELN_SW_GFX(vestrel::CPCIDevice* device);
    void SetASPML0sEnable(bool enable) override;
    bool SetASPML1InactivityTimer(unsigned index) override;
    bool SetASPML0sInactivityTimer(unsigned index) override;
    bool GetASPML1InactivityTimer(int* index, std::int32_t* value) override;
    bool GetASPML0sInactivityTimer(int* index, std::int32_t* value) override;
    bool IsInactivityTimerSupported() override { return true; }
    void GetName(char* buffer, std::size_t capacity) override;
    bool IsASPMSupported() override;
    ~CASPM_ELN_SW_GFX() override;
    virtual void SaveL0sCompanionBit();
    virtual void RestoreL0sCompanionBit();
    virtual void SetL0sCompanionBit(bool on);

    bool m_bSavedCompanionBit = false;
    std::unique_ptr<CELNDG_ResourceAccess> m_pGfxAccess;
    bool m_bGfxFound = false;

private:
    // Kept for the object's life so that the library stays started while m_pGfxAccess is used.
    std::unique_ptr<CELNDG_DeviceList> m_pDeviceList;
};

class CASPM_ELN_SB : public CASPMBase {
public:
    CASPM_ELN_SB();
    bool IsASPML0sSupported() override { return true; }
    bool IsASPML1Supported() override { return true; }
    bool IsASPML11Supported() override { return false; }
    bool IsASPML12Supported() override { return false; }
    void SetASPML0sEnable(bool enable) override;
    void SetASPML1Enable(bool enable) override;
    bool SetASPML11Enable(bool) override { return false; }
    bool SetASPML12Enable(bool) override { return false; }
    bool IsASPML1Enabled() override;
    bool IsASPML0sEnabled() override;
    bool IsASPML11Enabled() override { return false; }
    bool IsASPML12Enabled() override { return false; }
    bool SetASPML1InactivityTimer(unsigned index) override;
    bool SetASPML0sInactivityTimer(unsigned index) override;
    bool GetASPML1InactivityTimer(int* index, std::int32_t* value) override;
    bool GetASPML0sInactivityTimer(int* index, std::int32_t* value) override;
    bool IsInactivityTimerSupported() override { return true; }
    void GetName(char* buffer, std::size_t capacity) override;
    bool IsASPMSupported() override;
};

class CASPM_ELN_JH800 : public CASPM_ELN_SB {
public:
    CASPM_ELN_JH800();
    void GetName(char* buffer, std::size_t capacity) override;
};

class CASPM_ELN_JH900 : public CASPM_ELN_JH800 {
public:
    CASPM_ELN_JH900() = default;
    void GetName(char* buffer, std::size_t capacity) override;
};
