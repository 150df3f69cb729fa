// Family records, the family lookup and the factory per family code.
#include "kmd/loaders/DeviceTopology.h"

#include "kmd/loaders/DevFactory.h"
#include "pci/PCIDevice.h"
#include "pci/VendorIds.h"

#include <algorithm>

namespace {

struct FamilyRangeRow {
    std::uint16_t devLo, revLo, devHi, revHi;
};
constexpr std::uint16_t A = CDeviceFamilyDetails::kAnyRevision;
constexpr std::uint16_t S = 0xFFFF; // single device id

struct FamilyRow {
    int code;
    const char* name;
    std::vector<FamilyRangeRow> ranges;
};

// Registration order is the search order: the families with revision-specific ranges come first.
const std::vector<FamilyRow>& familyTable()
{
    static const std::vector<FamilyRow> table = {
        {22, "TARSA44", {{0x748F, 0xF0, S, 0xF4}, {0x748F, 0x30, S, 0x32}, {0x7580, A, 0x759F, A}}},
        {21,
         "TARSA48",
         {{0x746F, 0xF0, S, 0xF6},
          {0x746F, 0x30, S, 0x32},
          {0x0094, A, S, A},
          {0x0097, A, S, A},
          {0x009B, A, S, A},
          {0x00A7, A, S, A},
          {0x00AC, A, 0x00AD, A},
          {0x7540, A, 0x755F, A}}},
        {11,
         "TARSA31",
         {{0x73BF, 0x18, S, 0x19},
          {0x73BF, 0xD2, S, 0xD2},
          {0x73BF, 0xD4, S, 0xD6},
          {0x73BF, 0xD8, S, 0xDB},
          {0x7440, A, 0x745F, A}}},
        {12, "TARSA33", {{0x73F0, A, S, A}, {0x7480, A, 0x749F, A}}},
        {18,
         "TARSA32",
         {{0x73C8, 0x00, S, 0x00},
          {0x73C8, 0x02, S, 0x03},
          {0x73C4, 0x00, S, 0x00},
          {0x73DF, 0x80, S, 0x80},
          {0x73DF, 0x88, S, 0x89},
          {0x73DF, 0xBF, S, 0xBF},
          {0x73DF, 0x98, S, 0x99},
          {0x73DF, 0x9B, S, 0x9B},
          {0x73DF, 0x9F, S, 0x9F},
          {0x7460, A, 0x747F, A}}},
        {3, "TARSA21", {{0x73A0, A, 0x73BF, A}}},
        {4, "TARSA22", {{0x73C0, A, 0x73DF, A}, {0x73FF, 0xDF, S, 0xDF}}},
        {5, "TARSA23", {{0x73E0, A, 0x73FF, A}}},
        {6, "TARSA24", {{0x7420, A, 0x743F, A}}},
        {7, "Tolmira", {{0x163F, A, S, A}, {0x1435, A, S, A}}},
        {8, "KZ200", {{0x7400, A, 0x741F, A}}},
        {9, "Vessar", {{0x164D, A, S, A}, {0x1681, A, S, A}}},
        {10, "Corvel", {{0x164E, A, S, A}, {0x13C0, A, S, A}}},
        {13, "Wyndral", {{0x1506, A, S, A}}},
        {14, "Xerrin", {{0x15BF, A, S, A}, {0x15C6, A, S, A}, {0x1900, A, S, A}}},
        {19, "Xerrin2", {{0x15C8, A, S, A}, {0x1901, A, S, A}}},
        {16, "KZ308", {{0x74A2, A, 0x74A3, A}, {0x74A8, A, S, A}, {0x74B6, A, 0x74B7, A}, {0x74BC, A, S, A}}},
        {15,
         "KZ300",
         {{0x74A0, A, 0x74A1, A},
          {0x74A4, A, 0x74A7, A},
          {0x74A9, A, 0x74B5, A},
          {0x74B8, A, 0x74BB, A},
          {0x74BD, A, 0x74BF, A}}},
        {17, "KZ350", {{0x0070, A, S, A}, {0x0072, A, S, A}, {0x75A0, A, 0x75BF, A}}},
        {26, "KZ450", {{0x75C0, A, 0x75DF, A}}},
        {20, "Zorvat1", {{0x150E, A, S, A}}},
        {23, "Cendril", {{0x1586, A, S, A}}},
        {24, "Fraskel", {{0x1114, A, S, A}}},
        {25, "Fraskel2e", {{0x1902, A, S, A}}},
    };
    return table;
}

std::unique_ptr<CDeviceTopology>& topologySlot()
{
    static std::unique_ptr<CDeviceTopology> topology;
    return topology;
}

} // namespace

std::recursive_mutex& BrundleMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

const char* FamilyName(int familyCode)
{
    for (const auto& row : familyTable())
        if (row.code == familyCode)
            return row.name;
    return "";
}

void CDeviceFamilyDetails::AddDeviceRange(std::uint16_t devLo, std::uint16_t revLo, std::uint16_t devHi,
                                          std::uint16_t revHi)
{
    DeviceRange range;
    range.devLo = devLo;
    range.revLo = revLo;
    range.devHi = devHi == 0xFFFF ? devLo : devHi;
    range.revHi = (revHi == kAnyRevision && revLo != kAnyRevision) ? revLo : revHi;
    m_ranges.push_back(range);
}

bool CDeviceFamilyDetails::MatchesIds(std::uint16_t vendor, std::uint16_t device, std::uint8_t revision) const
{
    if (vendor != hvx::KYV_GFX_VENDOR_ID && vendor != hvx::KYV_CPU_VENDOR_ID)
        return false;
    return std::any_of(m_ranges.begin(), m_ranges.end(), [&](const DeviceRange& r) {
        return r.devLo <= device && device <= r.devHi &&
               (r.revLo == kAnyRevision || (r.revLo <= revision && revision <= r.revHi));
    });
}

bool CDeviceFamilyDetails::Matches(vestrel::CPCIDevice* function) const
{
    if (!function)
        return false;
    return MatchesIds(function->GetVendorID(), function->GetDeviceID(),
                      static_cast<std::uint8_t>(function->GetClassCodeRevision() & 0xFF));
}

bool CDeviceFamilyDetails::AddDevice(vestrel::CPCIDevice* function)
{
    if (std::find(m_devices.begin(), m_devices.end(), function) == m_devices.end())
        m_devices.push_back(function);
    return true;
}

CDeviceTopology& CDeviceTopology::GetInstance()
{
    std::lock_guard<std::recursive_mutex> lock(BrundleMutex());
    auto& slot = topologySlot();
    if (!slot)
        slot = std::make_unique<CDeviceTopology>();
    return *slot;
}

void CDeviceTopology::ResetForTests()
{
    std::lock_guard<std::recursive_mutex> lock(BrundleMutex());
    topologySlot().reset();
}

CDeviceTopology::CDeviceTopology()
{
    RegisterFamilies();
}

CDeviceTopology::~CDeviceTopology()
{
    for (auto& [code, factory] : m_factories)
        delete factory;
    m_factories.clear();
    m_families.clear();
    m_registrationList.clear();
    m_matchedList.clear();
}

void CDeviceTopology::RegisterFamilies()
{
    for (const auto& row : familyTable()) {
        CDeviceFamilyDetails family(row.code);
        for (const auto& r : row.ranges)
            family.AddDeviceRange(r.devLo, r.revLo, r.devHi, r.revHi);
        RegisterFamily(family);
    }
}

void CDeviceTopology::RegisterFamily(const CDeviceFamilyDetails& family)
{
    m_families.emplace(family.familyCode(), family);
    m_registrationList.push_back(family.familyCode());
}

bool CDeviceTopology::FindFamilyByIds(std::uint16_t vendor, std::uint16_t device, std::uint8_t revision,
                                      int& familyCode)
{
    std::lock_guard<std::recursive_mutex> lock(BrundleMutex());
    if (vendor != hvx::KYV_GFX_VENDOR_ID && vendor != hvx::KYV_CPU_VENDOR_ID)
        return false;
    const auto key = std::make_pair(device, revision);
    auto cached = m_matchCache.find(key);
    if (cached != m_matchCache.end()) {
        familyCode = cached->second;
        return true;
    }
    for (int code : m_registrationList) {
        if (m_families.at(code).MatchesIds(vendor, device, revision)) {
            m_matchCache.emplace(key, code);
            if (std::find(m_matchedList.begin(), m_matchedList.end(), code) == m_matchedList.end())
                m_matchedList.push_back(code);
            familyCode = code;
            return true;
        }
    }
    return false;
}

bool CDeviceTopology::FindFamily(vestrel::CPCIDevice* function, int& familyCode)
{
    if (!function)
        return false;
    std::lock_guard<std::recursive_mutex> lock(BrundleMutex());
    int code = 0;
    if (!FindFamilyByIds(function->GetVendorID(), function->GetDeviceID(),
                         static_cast<std::uint8_t>(function->GetClassCodeRevision() & 0xFF), code))
        return false;
    m_families.at(code).AddDevice(function);
    familyCode = code;
    return true;
}

CDeviceFamilyDetails& CDeviceTopology::GetFamily(int familyCode)
{
    return m_families.at(familyCode);
}

bool CDeviceTopology::CreateFactory(int familyCode)
{
    std::lock_guard<std::recursive_mutex> lock(BrundleMutex());
    if (m_factories.count(familyCode))
        return true;
    CDevFactory* factory = MakeDeviceFactory(familyCode);
    if (!factory)
        return false;
    factory->Initialize();
    m_factories[familyCode] = factory;
    return true;
}

CDevFactory* CDeviceTopology::GetFactory(int familyCode)
{
    return m_factories.at(familyCode);
}

bool CDeviceTopology::CreateDevice(vestrel::CPCIDevice* function, const KmdDeviceContext& context, CKMDDev*& device)
{
    std::lock_guard<std::recursive_mutex> lock(BrundleMutex());
    int code = 0;
    if (!FindFamily(function, code))
        return false;
    if (!CreateFactory(code))
        return false;
    return GetFactory(code)->CreateDevice(function, context, device);
}
