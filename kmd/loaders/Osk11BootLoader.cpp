// The OSK loader's boot-loader mailbox: boot items, the secure OS, memory training and the root key.
#include "kmd/loaders/Osk11AutoLoad.h"

#include "kmd/FirmwareConfig.h"
#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MemManager.h"
#include "kmd/MicrocodeLoadHelper.h"
#include "kmd/Poll.h"
#include "kmd/VbiosService.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/RegAccess.h"

#include <cstring>

using kmd::Debug;
using kmd::Error;
using kmd::hex;
using namespace osk;

namespace {

struct BootItemType {
    std::uint32_t type;
    const char* logName;
    std::uint32_t command;
};

constexpr BootItemType kBootItems[] = {
    {40000, "OSK_Key_DB", 0x80000},     {80000, "OSK_SPL_Table", 0x10000000}, {1, "OSK_SysDrv", 0x10000},
    {80001, "OSK_SocDrv", 0xB0000},     {80002, "OSK_IntfDrv", 0xD0000},      {80004, "OSK_Ras_Drv", 0xE0000},
    {80003, "OSK_DbgDrv", 0xC0000},     {80005, "OSK_HadDrv", 0xC0000},       {80006, "OSK_IPKeyMgrDrv", 0xF0000},
    {80007, "OSK_SPDMDRV", 0x20000000}, {2, "OSK_SOS", 0x20000},
};

const BootItemType* findItem(std::uint32_t type)
{
    for (const auto& item : kBootItems)
        if (item.type == type)
            return &item;
    return nullptr;
}

constexpr std::uint32_t kBootLoaderReady = 0x80000000u;

} // namespace

bool COSK11AutoLoad::WaitForSecureOsSignOfLife(std::uint32_t seconds)
{
    if (m_bNoTimeouts) {
        std::uint32_t alive = 0;
        return StateItem(kStateSosAlive, alive) && alive != 0;
    }
    const std::uint32_t reference = ReadOskRegister(C2PMSG(81), 0);
    auto changed = [&] { return ReadOskRegister(C2PMSG(81), 0) != reference; };
    if (WaitFor(changed, seconds == 0xFFFFFFFF ? 0 : seconds))
        return true;
    Debug() << "COSK11AutoLoad::WaitForSecureOsSignOfLife() - Timeout waiting for sign of life from Secure OS."
            << std::endl;
    return false;
}

bool COSK11AutoLoad::OskBootloaderLoadSw(std::uint32_t type, const std::uint8_t* image, std::uint32_t size)
{
    const BootItemType* item = findItem(type);
    if (!item) {
        Error() << "COSK11AutoLoad::OskBootloaderLoadSw() - Invalid software type." << std::endl;
        return false;
    }
    if (type == 40000) {
        std::uint32_t loaded = 0;
        if (StateItem(kStateKeyDbLoaded, loaded) && loaded == 1) {
            Debug() << "OskBootloaderLoadSw" << __LINE__
                    << " COSK11AutoLoad::OskBootloaderLoadSw() - KeyDB already loaded." << std::endl;
            return true;
        }
    }
    std::uint64_t fb = 0, mc = 0;
    if (!Allocation(kAllocBootLoader, fb, mc))
        return false;
    if (!image) {
        Error() << "COSK11AutoLoad::OskBootloaderLoadSw() - no image for " << item->logName << "." << std::endl;
        return false;
    }
    auto ready = [this] { return ReadOskRegister(C2PMSG(35), 0) == kBootLoaderReady; };
    if (!WaitFor(ready, 10)) {
        Error() << "OskBootloaderLoadSw" << " COSK11AutoLoad::OskBootloaderLoadSw() - Timeout waiting for bootloader ready."
                << std::endl;
        return false;
    }
    // The checked copy refuses an item larger than the boot-loader block; nothing is sent then.
    if (!m_pMemManager->CopyToStaticBlock(kAllocBootLoader, 0, image, size)) {
        Error() << "COSK11AutoLoad::OskBootloaderLoadSw() - " << item->logName << " does not fit its block." << std::endl;
        return false;
    }
    std::uint32_t first = 0;
    std::memcpy(&first, image, std::min<std::uint32_t>(size, 4));
    Debug() << "OskBootloaderLoadSw" << __LINE__ << " - type = " << item->logName << "   item_size  " << hex(size)
            << "    item_size[0] " << hex(first) << std::endl;
    WriteOskRegister(C2PMSG(36), 0, static_cast<std::uint32_t>(mc >> 20));
    WriteOskRegister(C2PMSG(35), 0, item->command);
    if (type != 2) {
        Debug() << "OskBootloaderLoadSw" << __LINE__ << " Waiting for " << item->logName << " load to complete."
                << std::endl;
        if (!WaitFor(ready, Limit(10))) {
            Error() << "OskBootloaderLoadSw" << " -Timeout waiting for " << item->logName << " load complete."
                    << std::endl;
            kmd::StdOut() << "OskBootloaderLoadSw" << " Wait: " << item->logName << " load complete FAILED." << std::endl;
            Debug() << "MP0_FW_STATUS : 0x" << hex(ReadOskRegister(kMp0FwStatus, 0)) << std::endl;
            return false;
        }
        Debug() << "COSK11AutoLoad::OskBootloaderLoadSw() - " << item->logName << " load success." << std::endl;
        if (type == 40000)
            SetStateItem(kStateKeyDbLoaded, 1);
        return true;
    }
    if (m_bNoTimeouts)
        SetStateItem(kStateSosAlive, 1);
    if (WaitForSecureOsSignOfLife(30)) {
        Debug() << "COSK11AutoLoad::OskBootloaderLoadSw() - Secure OS load success." << std::endl;
        return true;
    }
    Error() << "COSK11AutoLoad::OskBootloaderLoadSw() - Timeout waiting for Secure OS load complete." << std::endl;
    Debug() << "MP0_FW_STATUS : 0x" << hex(ReadOskRegister(kMp0FwStatus, 0)) << std::endl;
    kmd::StdOut() << "Wait: Secure OS load." << std::endl;
    return false;
}

void COSK11AutoLoad::CallLoadSdmaLite()
{
    if (m_pHelper)
        m_pHelper->LoadSdmaLite();
}

bool COSK11AutoLoad::IsMemoryTrainingNeeded(std::uint8_t* type)
{
    if (m_bSkipMemoryTraining)
        return false;
    *type = 1;
    std::uint32_t skip = 0;
    if (StateItem(kStateSkipTraining, skip) && skip != 0)
        return false;
    CVbiosService* vbios = m_pDevice->GetVbiosService();
    return vbios && vbios->TestFirmwareCapabilityBit10();
}

bool COSK11AutoLoad::OskTrainMemory(std::uint8_t)
{
    if (m_pHelper)
        m_pHelper->SaveDisplayState();
    auto ready = [this] { return ReadOskRegister(C2PMSG(35), 0) == kBootLoaderReady; };
    if (!WaitFor(ready, 10)) {
        Error() << "OskTrainMemory" << "COSK11AutoLoad::OskTrainMemory() - Timeout waiting for bootloader ready."
                << std::endl;
        return false;
    }
    WriteOskRegister(C2PMSG(35), 0, 0x100000);
    Debug() << "OskTrainMemory" << __LINE__ << "Waiting for " << " long training" << " to complete." << std::endl;
    if (!WaitFor(ready, 60)) {
        Error() << " COSK11AutoLoad::OskTrainMemory() - Timeout waiting for " << " long training" << " to complete."
                << std::endl;
        return false;
    }
    Debug() << "COSK11AutoLoad::OskTrainMemory() - " << " long training" << " success." << std::endl;
    if (m_pHelper)
        m_pHelper->RestoreDisplayState();
    return true;
}

namespace {

using Getter = int (CMicrocodeLoadHelper::*)(const std::uint8_t**, std::uint32_t*);

struct OptionalItem {
    std::uint32_t type;
    Getter getter;
    const char* missing;
};

// Loads the key database and the SPL table; false ends the boot.
bool loadKeyDbAndSpl(COSK11AutoLoad& osk, CMicrocodeLoadHelper* helper, const char* splMissing)
{
    const std::uint8_t* image = nullptr;
    std::uint32_t size = 0;
    if (helper->GetKeyDatabaseImage(&image, &size) && !osk.OskBootloaderLoadSw(40000, image, size))
        return false;
    image = nullptr;
    size = 0;
    const int spl = helper->GetSplTableImage(&image, &size);
    if (spl == 0)
        return osk.OskBootloaderLoadSw(80000, image, size);
    if (spl != -2) {
        Error() << splMissing << std::endl;
        return false;
    }
    return true;
}

} // namespace

bool COSK11AutoLoad::BootSecureOs()
{
    if (!m_pHelper)
        return false;
    if (m_bNoTimeouts) {
        Debug() << "Waiting for initialization to complete.." << std::endl;
        kmd::PollUntil(
            [this] {
                std::uint32_t v = 0;
                return m_pRegAccess && m_pRegAccess->ReadRegister32(0xDE3, v, false) == 0 && v != 0;
            },
            std::chrono::nanoseconds(0), std::chrono::milliseconds(10));
        Debug() << "Initialization done.." << std::endl;
        kmd::SleepForMicroseconds(1000000);
    }
    if (!WaitForSecureOsSignOfLife(1)) {
        Debug() << "MP0_FW_STATUS : 0x" << hex(ReadOskRegister(kMp0FwStatus, 0)) << std::endl;
        CallLoadSdmaLite();
        std::uint8_t trainingType = 0;
        if (IsMemoryTrainingNeeded(&trainingType))
            OskTrainMemory(trainingType);
        if (!loadKeyDbAndSpl(*this, m_pHelper, "Spl Table not available.."))
            return false;
        const std::uint8_t* image = nullptr;
        std::uint32_t size = 0;
        m_pHelper->GetSysDrvImage(&image, &size);
        if (!OskBootloaderLoadSw(1, image, size))
            return false;
        static const OptionalItem kDrivers[] = {
            {80001, &CMicrocodeLoadHelper::GetSocDrvImage, "SOC Drv not available.."},
            {80002, &CMicrocodeLoadHelper::GetIntfDrvImage, "Intf Drv not available.."},
            {80004, &CMicrocodeLoadHelper::GetRasDrvImage, "RAS Drv not available.."},
            {80003, &CMicrocodeLoadHelper::GetDbgDrvImage, "Dbg Drv not available.."},
            {80005, &CMicrocodeLoadHelper::GetHadDrvImage, "Had Drv not available.."},
            {80006, &CMicrocodeLoadHelper::GetIpKeyMgrDrvImage, "IP KeyMgr Drv not available.."},
            {80007, &CMicrocodeLoadHelper::GetSpdmDrvImage, "SPDM Drv not available.."},
        };
        for (const auto& driver : kDrivers) {
            image = nullptr;
            size = 0;
            const int answer = (m_pHelper->*driver.getter)(&image, &size);
            if (answer == -2)
                continue;
            if (answer != 0) {
                Error() << driver.missing << std::endl;
                return false;
            }
            if (!OskBootloaderLoadSw(driver.type, image, size))
                return false;
        }
        image = nullptr;
        size = 0;
        m_pHelper->GetSosImage(&image, &size);
        if (!OskBootloaderLoadSw(2, image, size))
            return false;
    }
    kmd::SleepForMicroseconds(50000);
    return true;
}

bool COSK11AutoLoad::LoadOSKSoSDrv(const std::string& sosFile, const std::string& drvFile)
{
    if (sosFile.empty() || drvFile.empty())
        return BootSecureOs();
    if (!m_pHelper)
        return false;
    Debug() << "COSK11AutoLoad::LoadOSKSoSDrv: Entry: " << "sos_filename: " << sosFile << "   drv_filename: " << drvFile
            << std::endl;
    CallLoadSdmaLite();
    if (WaitForSecureOsSignOfLife(1))
        return true;
    if (!loadKeyDbAndSpl(*this, m_pHelper, "COSK11AutoLoad::LoadOSKSoSDrv: Spl Table not available.."))
        return false;
    FbBlockRecord block;
    const std::uint64_t limit = m_pMemManager && m_pMemManager->GetAllocationInfo(kAllocBootLoader, block) ? block.size : 0;
    struct FileItem {
        const std::string& path;
        std::uint32_t type;
        const char* sizeText;
    };
    const FileItem files[] = {{drvFile, 1, "COSK11AutoLoad::LoadOSKSoSDrv: osk_drv size "},
                              {sosFile, 2, "COSK11AutoLoad::LoadOSKSoSDrv: osk_sos size "}};
    for (const auto& file : files) {
        // The file checks of every replacement image; a file too short to hold its trailer words is
        // refused before anything is read from it.
        std::vector<std::uint8_t> bytes;
        if (!kmd::ReadReplacementFile(file.path, limit, bytes))
            return false;
        if (bytes.size() < 8) {
            Error() << "COSK11AutoLoad::LoadOSKSoSDrv: \"" << file.path << "\" holds " << bytes.size()
                    << " bytes, fewer than a boot item's 8; refused." << std::endl;
            return false;
        }
        const auto size = static_cast<std::uint32_t>(bytes.size());
        auto word = [&](std::uint32_t at) {
            std::uint32_t v = 0;
            std::memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        Debug() << file.sizeText << hex(size) << "   " << hex(word(size - 8)) << std::endl;
        Debug() << hex(word(size - 4)) << std::endl;
        Debug() << hex(word(0)) << std::endl;
        if (!OskBootloaderLoadSw(file.type, bytes.data(), size))
            return false;
    }
    return true;
}

bool COSK11AutoLoad::OskBootloaderLoadRootkey(const void* image, std::uint32_t size)
{
    std::uint64_t fb = 0, mc = 0;
    if (!Allocation(kAllocBootLoader, fb, mc))
        return false;
    auto ready = [this] { return ReadOskRegister(C2PMSG(73), 0) == kBootLoaderReady; };
    const char* timeout = "COSK11AutoLoad::OskBootloaderLoadRootkey() - Timeout waiting for bootloader ready.";
    if (!WaitFor(ready, 10)) {
        Error() << "OskBootloaderLoadRootkey" << timeout << std::endl;
        return false;
    }
    if (!m_pMemManager->CopyToStaticBlock(kAllocBootLoader, 0, image, size))
        return false;
    WriteOskRegister(C2PMSG(74), 0, static_cast<std::uint32_t>(mc));
    WriteOskRegister(C2PMSG(75), 0, static_cast<std::uint32_t>(mc >> 32));
    WriteOskRegister(C2PMSG(73), 0, 0x10000);
    Debug() << "OskBootloaderLoadRootkey" << __LINE__ << "Waiting Root key load to complete." << std::endl;
    if (!WaitFor(ready, 10)) {
        Error() << "OskBootloaderLoadRootkey" << timeout << std::endl;
        return false;
    }
    Debug() << "OskBootloaderLoadRootkey" << __LINE__ << "COSK11AutoLoad::OskBootloaderLoadRootkey() - Error code : "
            << 0 << std::endl;
    Debug() << "COSK11AutoLoad::OskBootloaderLoadRootkey() - Root Key load exit." << std::endl;
    return true;
}
