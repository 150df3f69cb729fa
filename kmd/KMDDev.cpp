// Construction, initialisation and the device-level queries of a bring-up device.
#include "kmd/KMDDev.h"

#include "kmd/KMDInterface.h"
#include "kmd/KmdLog.h"
#include "kmd/MemAccess.h"
#include "kmd/MemManager.h"
#include "kmd/MicrocodeLoader.h"
#include "kmd/RegAccessor.h"
#include "kmd/VbiosService.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/HwIpTable.h"
#include "kmd/loaders/RegAccess.h"
#include "kmd/loaders/RegInfo.h"

#include <cstring>

CKMDDev::CKMDDev(vestrel::CPCIDevice* function, const KmdDeviceContext& context)
    : m_pPCIDevice(function), m_context(context)
{
    m_pRegAccessor = new CRegAccessor(this);
    m_pMemManager = new CMemManager(this);
    m_pVbiosService = new CVbiosService(this, m_context.vbiosImage);
    kmd::Debug() << "Context.externalRev: 0x" << kmd::hex(m_context.externalRev) << std::endl;
    kmd::Debug() << "Context.internalRev: 0x" << kmd::hex(m_context.internalRev) << std::endl;
    kmd::Debug() << "Context.regApertureSize: 0x" << kmd::hex(m_context.regApertureSize) << std::endl;
    kmd::Debug() << "Context.regBaseAddress: 0x" << kmd::hex(m_context.regBaseAddress) << std::endl;
    kmd::Debug() << "Context.memBaseAddress: 0x" << kmd::hex(m_context.memBaseAddress) << std::endl;
    kmd::Debug() << "Context.memAperSize: 0x" << kmd::hex(m_context.memAperSize) << std::endl;
    kmd::Debug() << "Context.instance: 0x" << kmd::hex(m_context.instance) << std::endl;
    kmd::Debug() << "Context.phyMemAddress: 0x" << kmd::hex(m_context.phyMemAddress) << std::endl;
    kmd::Debug() << "Context.phyMemSize: 0x" << kmd::hex(m_context.phyMemSize) << std::endl;
    kmd::Debug() << "Context.dieId: 0x" << kmd::hex(m_context.dieId) << std::endl;
    kmd::Debug() << "Context.emulationEnabled: 0x" << kmd::hex(m_context.emulationEnabled) << std::endl;
}

CKMDDev::~CKMDDev()
{
    delete m_pVbiosService;
    delete m_pMemManager;
    delete m_pRegAccessor;
    delete m_pMemAccess;
    delete m_pLoader;
    delete m_pRegInfo;
    delete m_pDevState;
    delete m_pHwIpTable;
}

bool CKMDDev::Initialize()
{
    if (m_pRegInfo)
        m_pRegInfo->Initialize();
    delete m_pHwIpTable;
    m_pHwIpTable = new HwIpTable(this);
    m_pHwIpTable->Rebuild();

    auto role = [&](int r) {
        return static_cast<std::uint32_t>(m_pRegInfo ? m_pRegInfo->GetRegister(r) : kAbsentRegister);
    };
    const std::uint32_t mmIndexHi = role(REG_MM_INDEX_HI), mmIndex = role(REG_MM_INDEX), mmData = role(REG_MM_DATA);
    const std::uint32_t hdpHi = role(REG_HDP_NONSURFACE_BASE_HI), hdp = role(REG_HDP_NONSURFACE_BASE);
    const std::uint32_t role9 = role(REG_ROLE_9), memSize = role(REG_MEM_SIZE);

    std::uint32_t sizeMiB = 0;
    m_pRegAccessor->GetMMRegAccess()->ReadRegister32(memSize, sizeMiB, false);
    if (sizeMiB == 0 || m_context.memBaseAddress == 0) {
        kmd::Debug() << "Native memory mode enabled" << std::endl;
        m_bNativeMemory = true;
    }
    delete m_pMemAccess;
    m_pMemAccess = new CMemAccess(this, mmIndexHi, mmIndex, mmData);
    m_pMemAccess->SetUp(m_context.memAperSize, hdpHi, hdp, role9);

    if (!m_pMemManager->Initialize(m_context.phyMemAddress, m_context.phyMemSize))
        return false;
    m_pVbiosService->Initialize();
    if (m_pDevState)
        m_pDevState->Initialize();
    if (m_pLoader)
        m_pLoader->Initialize();
    UpdateXcdPresence();
    return true;
}

CKMDInterface* CKMDDev::CreateKMDInterface()
{
    const int code = m_nFamilyCode;
    if (code == 8 || (code >= 15 && code <= 17) || code == 26)
        return new CKMDInterfaceLin(this);
    return new CKMDInterfaceWin(this);
}

bool CKMDDev::ReadSmn(std::uint32_t address, std::uint32_t& value)
{
    CSMNRegAccess* smn = m_pRegAccessor->GetSMNRegAccess();
    value = 0;
    return smn && smn->ReadRegister32(address, value, false) == KMD_ACCESS_OK;
}

bool CKMDDev::ReadSmnInstance(std::uint32_t address, std::uint32_t& value, std::uint32_t instance)
{
    CSMNRegAccess* smn = m_pRegAccessor->GetSMNRegAccess();
    value = 0;
    return smn && smn->ReadRegister32Die(address, value, instance) == KMD_ACCESS_OK;
}

std::uint32_t CKMDDev::GetAidCount()
{
    std::uint32_t value = 0;
    ReadSmn(0x5A08C, value);
    return (value & 0x1C) ? 4 : 2;
}

void CKMDDev::UpdateXcdPresence()
{
    // The accelerators of the KZ300 class and KZ400 report their XCDs per AID.
    if (!IsKZ300Family() && !IsKZ400Family())
        return;
    const std::uint32_t reg = m_nFamilyCode == 17 ? 0x5D6F0 : 0x5D6EC;
    const std::uint32_t aids = GetAidCount();
    for (std::uint32_t die = 0; die < aids; ++die) {
        std::uint32_t v = 0;
        ReadSmnInstance(reg, v, die);
        m_xcdPresent[die][0] = (v & (1u << 28)) && !(v & (1u << 30));
        m_xcdPresent[die][1] = (v & (1u << 29)) && !(v & (1u << 31));
    }
    if (m_nFamilyCode == 16) {
        // This part's XCD layout is fixed whatever the fuses report.
        for (std::uint32_t die = 0; die < aids; ++die)
            m_xcdPresent[die][0] = m_xcdPresent[die][1] = false;
        m_xcdPresent[0][0] = true;
        m_xcdPresent[1][1] = true;
        m_xcdPresent[2][0] = true;
        m_xcdPresent[3][1] = true;
    }
}

bool CKMDDev::IsXcdPresent(std::uint32_t die, std::uint32_t xcd) const
{
    return die < 4 && xcd < 2 && m_xcdPresent[die][xcd];
}

bool CKMDDev::IsSecureAsic()
{
    bool secure = false;
    std::uint32_t v = 0;
    if (IsTarsa3xFamily()) {
        ReadSmn(0x38101C0, v);
        if (v & (1u << 19)) {
            kmd::Debug() << "Secure ASIC!" << std::endl;
            secure = true;
        }
    } else if (IsTarsa4xFamily()) {
        ReadSmn(0x3810094, v);
        if ((v & 7) == 7) {
            kmd::Debug() << "Secure ASIC!" << std::endl;
            secure = true;
        }
    } else {
        return false;
    }
    bool result = false;
    std::uint32_t word = 0;
    bool found = false;
    if (ReadScpmWord(word, found) && found) {
        if ((word & 0xC0000000u) != 0 && word != 0) {
            kmd::Debug() << "SCPM Enabled!" << std::endl;
            result = true;
        } else {
            kmd::Debug() << "SCPM Disabled!" << std::endl;
        }
    }
    return secure || result;
}

bool CKMDDev::ReadScpmWord(std::uint32_t& word, bool& found)
{
    found = false;
    std::uint64_t top = 0;
    if (!m_pMemAccess || !m_pMemManager->GetFbTop(top) || top < 0x100000)
        return false;
    const std::uint64_t base = top - 0x100000;
    std::uint32_t header = 0;
    if (!m_pMemAccess->ReadFb(base, &header, 4, 4) || (header & 0xFFFF) != 0x0ED5 || (header >> 16) != 0x0100)
        return false;
    std::uint32_t directory[129] = {};
    if (!m_pMemAccess->ReadFb(base + 4, directory, 516, 4))
        return false;
    const std::uint32_t count = directory[0] & 0xFFFF;
    if (count < 1 || count > 63)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t id = directory[1 + i * 2];
        const std::uint32_t offsetSize = directory[2 + i * 2];
        if (id != 6)
            continue;
        found = true;
        const std::uint32_t offset = offsetSize & 0xFFFF, size = offsetSize >> 16;
        if (size < 4)
            return false;
        return m_pMemAccess->ReadFb(base + offset, &word, 4, 4);
    }
    return false;
}

std::uint32_t CKMDDev::GetControlCode()
{
    std::uint32_t v = 0;
    ReadSmn(IsTarsa4xFamily() ? 0x3820944 : 0x5D2EC, v);
    const std::uint32_t code = (v >> 20) & 7;
    kmd::Debug() << "Control code : 0x" << kmd::hex(code) << std::endl;
    return code;
}
