// ASPM entries of the graphics endpoints: inactivity timers in a PCIe port register of the GPU.
#pragma once

#include "links/ASPMBase.h"

class CELNDG_ResourceAccess;

class CASPM_ELN_TORVIK1_EP : public CASPMGeneric {
public:
    CASPM_ELN_TORVIK1_EP(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access);
    bool SetASPML1InactivityTimer(unsigned index) override;
    bool SetASPML0sInactivityTimer(unsigned index) override;
    bool GetASPML1InactivityTimer(int* index, std::int32_t* value) override;
    bool GetASPML0sInactivityTimer(int* index, std::int32_t* value) override;
    bool IsInactivityTimerSupported() override { return true; }
    void GetName(char* buffer, std::size_t capacity) override;

    CELNDG_ResourceAccess* m_pGfxAccess = nullptr;

protected:
    virtual std::uint32_t ReadTimerRegister();
    virtual void WriteTimerRegister(std::uint32_t value);
};

class CASPM_ELN_TORVIK3_EP : public CASPM_ELN_TORVIK1_EP {
public:
    using CASPM_ELN_TORVIK1_EP::CASPM_ELN_TORVIK1_EP;

protected:
    std::uint32_t ReadTimerRegister() override;
    void WriteTimerRegister(std::uint32_t value) override;
};

class CASPM_ELN_ULROW_EP : public CASPM_ELN_TORVIK3_EP {
public:
    CASPM_ELN_ULROW_EP(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access);
};

class CASPM_ELN_DZ_EP : public CASPM_ELN_ULROW_EP {
public:
    using CASPM_ELN_ULROW_EP::CASPM_ELN_ULROW_EP;

protected:
    std::uint32_t ReadTimerRegister() override;
    void WriteTimerRegister(std::uint32_t value) override;
};

class CASPM_ELN_INTERNAL_EP : public CASPMGeneric {
public:
    CASPM_ELN_INTERNAL_EP(vestrel::CPCIDevice* device, CELNDG_ResourceAccess*) : CASPMGeneric(device) {}
    void GetName(char* buffer, std::size_t capacity) override;
    bool IsASPMSupported() override { return false; }
};
