// ASPM entries of root ports: the chipset root port with its timers behind its own index/data pair and
// the classes built on it, and the processor root ports whose timers sit in their SMN port block.
#pragma once

#include "links/ASPMBase.h"

class CVendralPortAccess;

// Chipset root port: timers in port index register 0xA0 through the bridge's 0xE0/0xE4 pair.
class CASPM_ELN_RC : public CASPMGeneric {
public:
    explicit CASPM_ELN_RC(vestrel::CPCIDevice* device);
    bool SetASPML1InactivityTimer(unsigned index) override;
    bool SetASPML0sInactivityTimer(unsigned index) override;
    bool GetASPML1InactivityTimer(int* index, std::int32_t* value) override;
    bool GetASPML0sInactivityTimer(int* index, std::int32_t* value) override;
    bool IsInactivityTimerSupported() override { return true; }
    void GetName(char* buffer, std::size_t capacity) override;

protected:
    virtual std::uint32_t ReadTimerRegister();
    virtual void WriteTimerRegister(std::uint32_t value);
    void UseTableSetA();
};

// Runs an operation with a hidden link function made visible, then restores its visibility.
#define HVX_ASPM_VISIBILITY_WRAPPED                                                                                    \
    bool IsASPML0sSupported() override;                                                                                \
    bool IsASPML1Supported() override;                                                                                 \
    void SetASPML0sEnable(bool enable) override;                                                                       \
    void SetASPML1Enable(bool enable) override;                                                                        \
    bool IsASPML1Enabled() override;                                                                                   \
    bool IsASPML0sEnabled() override;                                                                                  \
    bool SetASPML1InactivityTimer(unsigned index) override;                                                            \
    bool SetASPML0sInactivityTimer(unsigned index) override;                                                           \
    bool GetASPML1InactivityTimer(int* index, std::int32_t* value) override;                                           \
    bool GetASPML0sInactivityTimer(int* index, std::int32_t* value) override;                                          \
    void GetName(char* buffer, std::size_t capacity) override;                                                         \
    void SaveVisibility();                                                                                             \
    void SetVisible(bool on);                                                                                          \
    void RestoreVisibility();                                                                                          \
    bool m_bWasVisible = false;

// North end of the north/south-bridge link: show bit 6 of north-bridge misc register 0.
class CASPM_ELN_RC_NBSB : public CASPM_ELN_RC {
public:
    explicit CASPM_ELN_RC_NBSB(vestrel::CPCIDevice* device);
    HVX_ASPM_VISIBILITY_WRAPPED
};

// The same on the hosts whose hide bits sit in host-bridge indirect register (devfn << 16) + 1.
class CASPM_ELN_RC_NBSB1 : public CASPM_ELN_RC {
public:
    explicit CASPM_ELN_RC_NBSB1(vestrel::CPCIDevice* device);
    HVX_ASPM_VISIBILITY_WRAPPED
};
#undef HVX_ASPM_VISIBILITY_WRAPPED

class CASPM_ELN_RC_KT790 : public CASPM_ELN_RC {
public:
    explicit CASPM_ELN_RC_KT790(vestrel::CPCIDevice* device);
    void SetASPML0sEnable(bool enable) override;
    void GetName(char* buffer, std::size_t capacity) override;
};

class CASPM_ELN_RC_KT890 : public CASPM_ELN_RC_KT790 {
public:
    using CASPM_ELN_RC_KT790::CASPM_ELN_RC_KT790;
    void GetName(char* buffer, std::size_t capacity) override;
};

class CASPM_ELN_RC_KW780 : public CASPM_ELN_RC_KT790 {
public:
    explicit CASPM_ELN_RC_KW780(vestrel::CPCIDevice* device);
    void SetASPML0sEnable(bool enable) override;
    bool m_bSavedCompanionBit = false;
};

// South-bridge root ports: timers in the A-Link root-complex port space.
class CASPM_ELN_RC_JH800 : public CASPM_ELN_RC {
public:
    explicit CASPM_ELN_RC_JH800(vestrel::CPCIDevice* device);
    void GetName(char* buffer, std::size_t capacity) override;
    std::uint32_t m_nPort = 0;

protected:
    std::uint32_t ReadTimerRegister() override;
    void WriteTimerRegister(std::uint32_t value) override;
    virtual const char* ChipName() const { return "JH800"; }
};

class CASPM_ELN_RC_JH900 : public CASPM_ELN_RC_JH800 {
public:
    using CASPM_ELN_RC_JH800::CASPM_ELN_RC_JH800;

protected:
    const char* ChipName() const override { return "JH900"; }
};

// Processor root ports: timers in port register 0x280 and the companion bit of L0s enable (bit 11 of
// 0x284) in the port's register block; one class per register path.
#define HVX_ASPM_CPU_PORT(Name, Extra)                                                                                 \
    class Name : public CASPMGeneric {                                                                                 \
    public:                                                                                                            \
        explicit Name(vestrel::CPCIDevice* device);                                                                    \
        void SetASPML0sEnable(bool enable) override;                                                                   \
        bool SetASPML1InactivityTimer(unsigned index) override;                                                        \
        bool SetASPML0sInactivityTimer(unsigned index) override;                                                       \
        bool GetASPML1InactivityTimer(int* index, std::int32_t* value) override;                                       \
        bool GetASPML0sInactivityTimer(int* index, std::int32_t* value) override;                                      \
        bool IsInactivityTimerSupported() override { return true; }                                                    \
        void GetName(char* buffer, std::size_t capacity) override;                                                     \
        ~Name() override = default;                                                                                    \
        virtual void SaveL0sCompanionBit();                                                                            \
        virtual void RestoreL0sCompanionBit();                                                                         \
        virtual void SetL0sCompanionBit(bool on);                                                                      \
        bool m_bSavedCompanionBit = false;                                                                             \
        Extra                                                                                                          \
                                                                                                                       \
    private:                                                                                                           \
        bool HasPath() const;                                                                                          \
        std::uint32_t PortRead(std::uint32_t offset);                                                                  \
        void PortWrite(std::uint32_t offset, std::uint32_t value);                                                     \
    };
HVX_ASPM_CPU_PORT(CASPM_ELN_RC_XALVOR, )
HVX_ASPM_CPU_PORT(CASPM_ELN_RC_YENNICK, )
HVX_ASPM_CPU_PORT(CASPM_ELN_RC_MORVANE, )
HVX_ASPM_CPU_PORT(CASPM_ELN_RC_VENDRAL, CVendralPortAccess* m_pPortAccess = nullptr;)
#undef HVX_ASPM_CPU_PORT
