// The per-device SMU interface through which power-state (Gavrel) controls reach the SMU: Gavrel modes,
// the hardware manager, Gavrel tables, single messages and DPM. CSmuInterfaceWin keeps its context in the
// SMU service library.
#pragma once

#include <cstdint>

class CKMDDev;
class CKMDDevState;
class CKMDInterface;
struct CgsServicesTable;
struct KmdCosTable;
struct smu_service_context;

class CSmuInterface {
public:
    virtual ~CSmuInterface() = default;
    // Mode 0 boot, 1 performance; 2 and above are refused.
    virtual bool SetGavrelMode(std::uint16_t mode) = 0;
    // Device-state item 1; the state object's result.
    virtual bool GetGavrelMode(std::uint32_t* mode) = 0;
    virtual void LoadGavrelTable(const void* data, std::uint32_t size) = 0;
    virtual bool InitializeDpm() = 0;
    // Destroys and re-creates the SMU context; whether one exists afterwards.
    virtual bool ReinitializeSmuContext() = 0;
    virtual bool GetGavrelTable(void** data, std::uint32_t* size, std::uint32_t id) = 0;
    // Sends the low 16 bits of message with its argument; true when the firmware answered success.
    virtual bool SendSmuMessage(std::uint32_t message, std::uint32_t argument) = 0;
};

class CSmuInterfaceWin : public CSmuInterface {
public:
    static constexpr std::uint64_t kPpTableUcodeId = 0x40000000000000ull;

    CSmuInterfaceWin(CKMDDev* device, CKMDInterface* owner) : m_pDevice(device), m_pOwner(owner) {}
    ~CSmuInterfaceWin() override;
    CSmuInterfaceWin(const CSmuInterfaceWin&) = delete;
    CSmuInterfaceWin& operator=(const CSmuInterfaceWin&) = delete;

    bool SetGavrelMode(std::uint16_t mode) override;
    bool GetGavrelMode(std::uint32_t* mode) override;
    void LoadGavrelTable(const void* data, std::uint32_t size) override;
    bool InitializeDpm() override;
    bool ReinitializeSmuContext() override;
    bool GetGavrelTable(void** data, std::uint32_t* size, std::uint32_t id) override;
    bool SendSmuMessage(std::uint32_t message, std::uint32_t argument) override;
    // Stores the tables, the device state, the SCPM flag and the family code, then creates the context.
    virtual bool Initialize(KmdCosTable* os, CgsServicesTable* cgs);
    // True when a context exists afterwards.
    virtual bool CreateSmuContext();
    virtual bool ControlDpm(bool enable);

    // Item 5 set: nothing to do; else PRYS set-up, every microcode, then DPM; item 5 = 1 on success.
    bool InitializeHardwareManager();
    bool DeinitializeHardwareManager();

    smu_service_context* GetSmuContext() { return m_pContext; }
    std::uint32_t GetGavrelTableId() const { return m_nGavrelTableId; }

private:
    bool ReadItem(std::uint32_t item, std::uint32_t& value);
    bool WriteItem(std::uint32_t item, std::uint32_t value);

    CKMDDev* m_pDevice;
    CKMDInterface* m_pOwner;
    smu_service_context* m_pContext = nullptr;
    KmdCosTable* m_pOs = nullptr;
    CgsServicesTable* m_pCgs = nullptr;
    CKMDDevState* m_pState = nullptr;
    std::uint32_t m_nGavrelTableId = 0;
    bool m_bScpm = false;
    int m_nFamilyCode = 0;
};

struct smu_ctx;

// The SMU interface of the accelerator families, driven through the built-in Lin-path SMU core.
class CSmuInterfaceLin : public CSmuInterface {
public:
    CSmuInterfaceLin(CKMDDev* device, CKMDInterface* owner) : m_pDevice(device), m_pOwner(owner) {}
    ~CSmuInterfaceLin() override;
    CSmuInterfaceLin(const CSmuInterfaceLin&) = delete;
    CSmuInterfaceLin& operator=(const CSmuInterfaceLin&) = delete;

    bool SetGavrelMode(std::uint16_t mode) override;
    bool GetGavrelMode(std::uint32_t* mode) override;
    void LoadGavrelTable(const void* data, std::uint32_t size) override;
    bool InitializeDpm() override;
    bool ReinitializeSmuContext() override;
    bool GetGavrelTable(void** data, std::uint32_t* size, std::uint32_t id) override;
    bool SendSmuMessage(std::uint32_t message, std::uint32_t argument) override;
    // Stores the tables and the device state, then creates the context; whether one exists.
    virtual bool Initialize(KmdCosTable* os, CgsServicesTable* cgs);
    virtual bool CreateSmuContext();
    virtual bool ControlDpm(bool enable);

    // Item 5 set: nothing to do; else PRYS set-up, every microcode, then DPM; item 5 = 1 on success.
    bool InitializeHardwareManager();
    bool DeinitializeHardwareManager();

    smu_ctx* GetSmuContext() { return m_pContext; }

private:
    bool ReadItem(std::uint32_t item, std::uint32_t& value);
    bool WriteItem(std::uint32_t item, std::uint32_t value);

    CKMDDev* m_pDevice;
    CKMDInterface* m_pOwner;
    smu_ctx* m_pContext = nullptr;
    KmdCosTable* m_pOs = nullptr;
    CgsServicesTable* m_pCgs = nullptr;
    CKMDDevState* m_pState = nullptr;
};
