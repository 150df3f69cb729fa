// Data tables, command tables and firmware-information answers of the device's video BIOS image.
#include "kmd/VbiosService.h"

#include "kmd/HwAccess.h"
#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/loaders/BranoxParserService.h"
#include "kmd/loaders/RegAccess.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {
// Data-table id -> entry in the master data list.
const std::map<std::uint32_t, std::uint32_t> kDataEntries = {{0, 0},   {2, 4},   {3, 6},   {4, 8},   {5, 11},  {6, 12},
                                                             {8, 15},  {9, 22},  {10, 23}, {11, 24}, {12, 27}, {13, 28},
                                                             {14, 30}, {15, 31}, {16, 32}, {17, 2}};
// Command-table id -> index in the master command list.
constexpr std::uint32_t kCommandIndex[] = {0,  4,  10, 11, 12, 13, 34, 35, 41, 42, 46, 47, 48,
                                           49, 50, 54, 60, 61, 63, 64, 67, 69, 76, 78, 80};
} // namespace

void StoreHolderValue(void** holder, void* value)
{
    if (holder)
        *holder = value;
}

CVbiosService::~CVbiosService()
{
    delete m_pParser;
}

std::uint16_t CVbiosService::u16(std::uint32_t offset) const
{
    if (!m_pImage || offset + 2 > kImageSize)
        return 0;
    return static_cast<std::uint16_t>(m_pImage[offset] | (m_pImage[offset + 1] << 8));
}

bool CVbiosService::Initialize()
{
    if (!m_pImage)
        return false;
    const std::uint32_t header = u16(0x48);
    if (header + 34 > kImageSize) {
        kmd::Error() << "CVbiosService: ROM header offset 0x" << kmd::hex(header) << " lies outside the image"
                     << std::endl;
        return false;
    }
    kmd::Debug() << "CVbiosService: BranoxHeader content_revision = " << unsigned(m_pImage[header + 3]) << std::endl;
    kmd::Debug() << "CVbiosService: BranoxHeader format_revision = " << unsigned(m_pImage[header + 2]) << std::endl;
    m_nMasterDataList = u16(header + 32) + 4u;
    delete m_pParser;
    m_pParser = new CKmdBranoxParserService(m_pDevice, m_pImage);
    return m_pParser->Initialize();
}

const std::uint8_t* CVbiosService::GetDataTableAddress(std::uint32_t id)
{
    if (!m_pImage || m_nMasterDataList == 0)
        return nullptr;
    auto entry = kDataEntries.find(id);
    if (entry == kDataEntries.end())
        return nullptr;
    const std::uint16_t offset = u16(m_nMasterDataList + entry->second * 2);
    return offset ? m_pImage + offset : nullptr;
}

bool CVbiosService::ReadDataTable(std::uint32_t id, void* destination, std::uint32_t length)
{
    if (!destination || length == 0)
        return false;
    if (id == 8 && m_pGavrelOverride) {
        const std::uint32_t n = std::min(length, m_nOverrideSize);
        std::memcpy(destination, m_pGavrelOverride, n);
        return n != 0;
    }
    const std::uint8_t* table = GetDataTableAddress(id);
    if (!table)
        return false;
    const auto available = static_cast<std::uint32_t>(m_pImage + kImageSize - table);
    const std::uint32_t n = std::min(length, available);
    std::memcpy(destination, table, n);
    return n != 0;
}

bool CVbiosService::ExecuteCmdTable(std::uint32_t id, void* parameterSpace)
{
    kmd::Debug() << " Execute VBIOS CmdTable - Table Id: " << id << std::endl;
    if (id >= sizeof kCommandIndex / sizeof kCommandIndex[0])
        return false;
    BranoxParamBlock block;
    block.parameterSpace = parameterSpace;
    return ExecuteBranoxCommand(block, kCommandIndex[id]);
}

bool CVbiosService::ExecuteBranoxCommand(BranoxParamBlock& block, std::uint32_t tableIndex)
{
    block.parserService = m_pParser;
    block.tag = kBranoxProviderTag;
    const std::int32_t lockId = kLockSmuIndex + static_cast<std::int32_t>(m_pDevice->GetLockIndex());
    if (!kmd::LockResource(lockId)) {
        kmd::Error() << "BRANOXBIOS_ExecCMD - cannot obtain resource lock on SMC indirect space access." << std::endl;
        return false;
    }
    bool result = false;
    if (!m_pImage) {
        kmd::Error() << "BRANOXBIOS_ExecCMD(), cannot find valid VBIOS ROM image for the target device." << std::endl;
    } else if (BranoxRunCommandTableFn run = GetBranoxRunCommandTable(); !run) {
        kmd::Error() << "BRANOXBIOS_ExecCMD(), no video BIOS interpreter is available." << std::endl;
    } else {
        block.image = m_pImage;
        kmd::Debug() << "CCVbiosService::ExecuteBranoxCommand(), tblIndex = " << tableIndex
                     << ", command table parsing started." << std::endl;
        const std::uint32_t code = run(&block, tableIndex);
        kmd::Debug() << "CCVbiosService::ExecuteBranoxCommand(), tblIndex = " << tableIndex << ", result = 0x"
                     << kmd::hex(code) << std::endl;
        result = code == 0;
    }
    kmd::UnlockResource(lockId);
    return result;
}

bool CVbiosService::ReadFirmwareInfo(std::uint8_t (&info)[108])
{
    std::memset(info, 0, sizeof info);
    return ReadDataTable(2, info, sizeof info);
}

bool CVbiosService::GetReservedSize(std::uint32_t& bytes)
{
    if (m_pDevice && m_pDevice->IsKZ300Family()) {
        bytes = 0x300000;
        return true;
    }
    bytes = 0;
    std::uint8_t info[108];
    if (!ReadFirmwareInfo(info) || info[2] != 3 || info[3] < 4)
        return false;
    auto u32 = [&](int at) {
        std::uint32_t v = 0;
        std::memcpy(&v, info + at, 4);
        return v;
    };
    const std::uint32_t reservedKiB = u32(84);
    bytes = reservedKiB * 1024;
    kmd::Debug() << "VBIOS reserved region size : " << kmd::hex(reservedKiB / 1024) << "MB" << std::endl;
    if (info[3] > 4) {
        const std::uint32_t protectedKiB = u32(20);
        bytes += protectedKiB * 1024;
        kmd::Debug() << "VBIOS protect region size : " << kmd::hex(protectedKiB / 1024) << "MB" << std::endl;
    }
    return true;
}

bool CVbiosService::GetFirmwareInfoValue(std::uint32_t& value)
{
    std::uint8_t info[108];
    if (!ReadFirmwareInfo(info) || info[2] != 3 || info[3] < 3)
        return false;
    std::memcpy(&value, info + 60, 4);
    return true;
}

bool CVbiosService::GetGavrelTableId(std::uint32_t& id)
{
    bool result = false;
    std::uint8_t info[108];
    if (ReadFirmwareInfo(info) && info[2] == 3 && info[3] >= 3) {
        std::memcpy(&id, info + 60, 4);
        result = true;
    }
    const int code = m_pDevice ? m_pDevice->GetFamilyCode() : 0;
    if (code == 8 || (code >= 15 && code <= 17) || code == 26) {
        id = 0;
        result = true;
    }
    return result;
}

bool CVbiosService::TestFirmwareCapabilityBit10()
{
    std::uint8_t info[108];
    if (!ReadFirmwareInfo(info) || info[2] != 3 || info[3] < 3)
        return false;
    std::uint32_t caps = 0;
    std::memcpy(&caps, info + 16, 4);
    return (caps & (1u << 10)) != 0;
}
