// The device context of the bring-up library: one per GPU function, owner of every companion object.
#pragma once

#include "kmd/KmdTypes.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

class CRegAccessor;
class CMemAccess;
class CMemManager;
class CVbiosService;
class CMicrocodeLoader;
class CKMDDevRegInfo;
class CKMDDevState;
class CKMDInterface;
class HwIpTable;

class CKMDDev {
public:
    CKMDDev(vestrel::CPCIDevice* function, const KmdDeviceContext& context);
    virtual ~CKMDDev();
    CKMDDev(const CKMDDev&) = delete;
    CKMDDev& operator=(const CKMDDev&) = delete;

    virtual std::uint64_t GetRegBaseAddress() { return m_context.regBaseAddress; }
    virtual std::uint32_t GetRegApertureSize() { return m_context.regApertureSize; }
    virtual std::uint64_t GetMemBaseAddress() { return m_context.memBaseAddress; }
    virtual std::uint64_t GetMemAperSize() { return m_context.memAperSize; }
    virtual CRegAccessor* GetRegAccessor() { return m_pRegAccessor; }
    virtual CMemAccess* GetMemAccess() { return m_pMemAccess; }
    virtual CMemManager* GetMemManager() { return m_pMemManager; }
    virtual CVbiosService* GetVbiosService() { return m_pVbiosService; }
    virtual void* GetCallerDevice() { return m_context.callerDevice; }
    virtual int GetFamilyCode() { return m_nFamilyCode; }
    virtual CMicrocodeLoader* GetMicrocodeLoader() { return m_pLoader; }
    virtual HwIpTable* GetHwIpTable() { return m_pHwIpTable; }

    // False when the memory manager cannot be set up; the other parts log their own failures.
    bool Initialize();

    vestrel::CPCIDevice* GetPCIDevice() { return m_pPCIDevice; }
    const KmdDeviceContext& GetContext() const { return m_context; }
    std::uint8_t GetExternalRev() const { return m_context.externalRev; }
    std::uint8_t GetInternalRev() const { return m_context.internalRev; }
    std::uint64_t GetDieId() const { return m_context.dieId; }
    bool IsVirtualFunction() const { return m_bVirtualFunction; }
    void SetVirtualFunction(bool vf) { m_bVirtualFunction = vf; }
    bool IsNativeMemoryMode() const { return m_bNativeMemory; }
    std::uint32_t GetLockIndex() const { return m_nLockIndex; }

    bool IsTarsa3xFamily() const { return m_nFamilyCode == 11 || m_nFamilyCode == 12 || m_nFamilyCode == 18; }
    bool IsTarsa4xFamily() const { return m_nFamilyCode == 21 || m_nFamilyCode == 22; }
    bool IsXerrinFamily() const { return m_nFamilyCode == 14 || m_nFamilyCode == 19; }
    bool IsKZ300Family() const { return m_nFamilyCode >= 15 && m_nFamilyCode <= 17; }
    bool IsKZ400Family() const { return m_nFamilyCode == 26; }
    bool IsZorvatFamily() const { return m_nFamilyCode == 20 || (m_nFamilyCode >= 23 && m_nFamilyCode <= 25); }

    // Families with an image above 0x80000 stage through a 5 MiB block 2 (0x680000 below the top),
    // block 13 at 0x780000 and a reserve (device-state item 7) of 0x800000.
    bool UsesLargeStaging() const
    {
        return IsZorvatFamily() || m_nFamilyCode == 3 || m_nFamilyCode == 6 || m_nFamilyCode == 7 || m_nFamilyCode == 9 ||
               m_nFamilyCode == 10 || IsXerrinFamily();
    }

    // A new CKMDInterfaceLin for codes 8, 15, 16, 17, 26, else a CKMDInterfaceWin; the caller keeps it.
    CKMDInterface* CreateKMDInterface();

    std::uint32_t GetAidCount();
    void UpdateXcdPresence();
    bool IsXcdPresent(std::uint32_t die, std::uint32_t xcd) const;
    bool IsSecureAsic();
    // Reads the id-6 word of the SCPM table 1 MiB below the frame-buffer end.
    bool ReadScpmWord(std::uint32_t& word, bool& found);
    std::uint32_t GetControlCode();

    // Attached by the factory before Initialize; owned from then on.
    void SetFamilyCode(int code) { m_nFamilyCode = code; }
    void SetMicrocodeLoader(CMicrocodeLoader* loader) { m_pLoader = loader; }
    void SetRegInfo(CKMDDevRegInfo* regInfo) { m_pRegInfo = regInfo; }
    void SetDevState(CKMDDevState* state) { m_pDevState = state; }
    CKMDDevRegInfo* GetRegInfo() { return m_pRegInfo; }
    CKMDDevState* GetDevState() { return m_pDevState; }

    // Held around the device interface's entry points: pages drive a device from worker threads.
    std::recursive_mutex& GetMutex() { return m_mutex; }

private:
    bool ReadSmn(std::uint32_t address, std::uint32_t& value);
    bool ReadSmnInstance(std::uint32_t address, std::uint32_t& value, std::uint32_t instance);

    vestrel::CPCIDevice* m_pPCIDevice;
    KmdDeviceContext m_context;
    CRegAccessor* m_pRegAccessor = nullptr;
    CMemAccess* m_pMemAccess = nullptr;
    CMemManager* m_pMemManager = nullptr;
    CVbiosService* m_pVbiosService = nullptr;
    int m_nFamilyCode = 0;
    CMicrocodeLoader* m_pLoader = nullptr;
    CKMDDevRegInfo* m_pRegInfo = nullptr;
    CKMDDevState* m_pDevState = nullptr;
    bool m_bNativeMemory = false;
    HwIpTable* m_pHwIpTable = nullptr;
    std::uint32_t m_nLockIndex = 0;
    bool m_bVirtualFunction = false;
    bool m_xcdPresent[4][2] = {};
    std::recursive_mutex m_mutex;
};
