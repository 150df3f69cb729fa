// The device interface the front hands to a GPU device class: driver-service tables, reserved regions,
// device-state reset and the micro-engine interface. CKMDInterfaceWin and CKMDInterfaceLin add the
// graphics-core and SMU parts.
#pragma once

#include "kmd/OsServices.h"

#include <cstdint>
#include <vector>

class CKMDDev;
class HwIpTable;
class CMicroEngineInterface;
class CSmuInterface;
struct sdma_instance;

// Identifies a device to the CGS services table.
struct CgsHandle {
    CKMDDev* device = nullptr;
    std::uint64_t memBaseAddress = 0;
};

// 39 8-byte slots of driver-service callbacks.
struct CgsServicesTable {
    std::uint64_t slots[39];
};
static_assert(sizeof(CgsServicesTable) == 312, "the CGS services table is 312 bytes");

class CKMDInterface {
public:
    explicit CKMDInterface(CKMDDev* device) : m_pDevice(device) {}
    virtual ~CKMDInterface();
    CKMDInterface(const CKMDInterface&) = delete;
    CKMDInterface& operator=(const CKMDInterface&) = delete;

    virtual bool Initialize();
    virtual bool PrysInit() = 0;
    virtual bool ControlGcClockGating(bool enable) = 0;
    virtual bool GetReservedRegion(std::uint64_t& fbStart, std::uint32_t& reserveSize);
    virtual bool GetSecondReservedRegion(std::uint64_t& start, std::uint32_t& size);
    virtual bool ResetDeviceState();
    virtual CSmuInterface* GetSmuInterface() = 0;
    virtual CMicroEngineInterface* GetMicroEngineInterface();
    virtual void CreateCgsHandle();
    virtual void CreateOsServices();
    virtual void FetchHwIpTable();

    CKMDDev* GetDevice() { return m_pDevice; }
    CgsHandle* GetCgsHandle() { return m_pCgsHandle; }
    OsServices* GetOsServices() { return m_pOsServices; }
    HwIpTable* GetHwIpTable() { return m_pHwIpTable; }
    KmdCosTable* GetCosTable() { return m_pCosTable; }
    CgsServicesTable* GetCgsTable() { return m_pCgsTable; }

protected:
    CKMDDev* m_pDevice;
    CgsHandle* m_pCgsHandle = nullptr;
    OsServices* m_pOsServices = nullptr;
    HwIpTable* m_pHwIpTable = nullptr;
    KmdCosTable* m_pCosTable = nullptr;
    CgsServicesTable* m_pCgsTable = nullptr;
    CMicroEngineInterface* m_pMicroEngine = nullptr;
};

// The device interface of the graphics families served by the GC and SMU service libraries.
class CKMDInterfaceWin : public CKMDInterface {
public:
    using CKMDInterface::CKMDInterface;
    ~CKMDInterfaceWin() override;
    bool Initialize() override { return CKMDInterface::Initialize(); }
    // Brings the graphics core up once per device-state cycle (item 0); a virtual function answers true.
    bool PrysInit() override { return PrysInit(false); }
    bool PrysInit(bool force);
    // Applies the clock-gating flag word of the PRYS settings through the GC library.
    bool ControlGcClockGating(bool enable) override;
    // Creates the GC context if needed, passes the QoS options and starts the graphics core.
    bool InitGc();
    bool InitSdma() { return true; }
    // The three QoS options of the PRYS settings handed to the GC library.
    void ApplyGcQosOptions();
    // The device's CSmuInterfaceWin, created and initialised on first call; null for a virtual function.
    CSmuInterface* GetSmuInterface() override;
    // The graphics clock-gating flag word from the PRYS settings (bits 0-10 and 12-16).
    std::uint32_t GetClockGatingFlags();

private:
    bool CreateGcContext();

    struct gc_context* m_pGcContext = nullptr;
    CSmuInterface* m_pSmuInterface = nullptr;
};

class CKMDInterfaceLin : public CKMDInterface {
public:
    using CKMDInterface::CKMDInterface;
    ~CKMDInterfaceLin() override;
    bool Initialize() override { return CKMDInterface::Initialize(); }
    // Brings the graphics core, then the SDMA engines, up once per device-state cycle (item 0); a virtual
    // function answers true.
    bool PrysInit() override { return PrysInit(false); }
    bool PrysInit(bool force);
    // Applies the clock-gating flag word of the PRYS settings through the built-in graphics-core backend.
    bool ControlGcClockGating(bool enable) override;
    // The device's CSmuInterfaceLin, created and initialised on first call; null for a virtual function.
    CSmuInterface* GetSmuInterface() override;
    // Creates the graphics-core context if needed and brings the graphics core up.
    bool InitGc();
    // Writes the register defaults of every SDMA engine present (IP indexes 35, 36, 76-81), creating the
    // engine instances on first use; true only when there is one and every engine succeeded.
    bool InitSdma();
    // The graphics clock-gating flag word from the PRYS settings (bits 0-10).
    std::uint32_t GetClockGatingFlags();

private:
    bool CreateGcContext();

    struct lnx_gc_context* m_pGcContext = nullptr;
    std::vector<sdma_instance*> m_sdmaInstances;
    CSmuInterface* m_pSmuInterface = nullptr;
};

// Fills the CGS services table for a handle (driver-service callbacks); false without a handle.
bool CgsFillServicesTable(CgsServicesTable* table, CgsHandle* handle);
