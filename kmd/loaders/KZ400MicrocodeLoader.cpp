// The KZ400 loader: the KZ300-class load paths on the KZ400's dies, maps and helper.
#include "kmd/loaders/KZ400MicrocodeLoader.h"

#include "kmd/FirmwareDescriptor.h"
#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"

#include <memory>

using kmd::Debug;
using kmd::Error;

namespace KZ450 {

void BuildFirmwareList(std::vector<FirmwareDescriptor>&) {}

LoadPairs BuildDefaultLoadMap()
{
    LoadPairs pairs;
    for (osk_firmware_id id : {5, 7, 9, 10, 11, 32, 33, 21, 22, 23, 97, 98})
        pairs.emplace_back(id, true);
    return pairs;
}

LoadPairs BuildVfLoadMap()
{
    return {{5, true}, {7, true}};
}

LoadPairs BuildSriovLoadMap()
{
    LoadPairs pairs;
    for (osk_firmware_id id : {5, 7, 9, 10, 11, 32, 33, 21, 22, 23, 19, 20})
        pairs.emplace_back(id, true);
    return pairs;
}

} // namespace KZ450

namespace {

CKZ300MicrocodeLoader::DieTraits kz400Dies()
{
    CKZ300MicrocodeLoader::DieTraits dies;
    dies.sdmaAndRlcV = false;
    dies.mec = 0x2A008;
    dies.registerSettings = false;
    dies.tableBufferOnEveryChip = true;
    dies.unhaltEntryLine = 1106;
    dies.unhaltExitLine = 1198;
    dies.finishLine = 400;
    return dies;
}

} // namespace

CKZ400MicrocodeLoader::CKZ400MicrocodeLoader(CKMDDev* device)
    : CKZ300MicrocodeLoader(device, "CKZ400MicrocodeLoader", kz400Dies())
{
}

CMicrocodeLoader* MakeKZ400MicrocodeLoader(CKMDDev* device)
{
    return new CKZ400MicrocodeLoader(device);
}

CKZ400MicrocodeLoadHelper* CKZ400MicrocodeLoader::KZ400Helper()
{
    return dynamic_cast<CKZ400MicrocodeLoadHelper*>(Helper());
}

bool CKZ400MicrocodeLoader::Initialize()
{
    const int family = m_pDevice->GetFamilyCode();
    // Without its helper the loader has nothing to boot the security processor with: refused.
    if (family != 26) {
        Error() << "Unsupported family " << family << std::endl;
        return false;
    }
    auto helper = std::make_unique<CKZ400MicrocodeLoadHelper>(m_pDevice);
    helper->m_bProductionKeys = m_bProductionKeys;
    const bool ok = InitializeOsk(std::move(helper), false);
    if (!ok || !m_pDevice->GetRegAccessor())
        return ok;
    Debug() << " KZ450: Initializing A0 microcodes " << std::endl;
    std::vector<FirmwareDescriptor> list;
    KZ450::BuildFirmwareList(list);
    AddFirmwareListToImageTable(list, m_imageTable, false);
    AssignLoadMap(m_defaultLoadMap, KZ450::BuildDefaultLoadMap());
    AssignLoadMap(m_vfLoadMap, KZ450::BuildVfLoadMap());
    AssignLoadMap(m_sriovLoadMap, KZ450::BuildSriovLoadMap());
    SetNumberOfVfs(1);
    LoadFirmwareConfig("firmware.ucfg");
    return ok;
}

void CKZ400MicrocodeLoader::SetProductionKeys(bool production)
{
    CKZ300MicrocodeLoader::SetProductionKeys(production);
    if (KZ400Helper())
        KZ400Helper()->m_bProductionKeys = production;
}
