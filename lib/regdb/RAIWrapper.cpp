// Register-description file choice through RAIPATH, register lookups and the process-wide wrapper owner.
#include "regdb/RAIWrapper.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "access/ASICDetect.h"
#include "access/ToolLog.h"
#include "regdb/Chip.h"
#include "regdb/RaiParser.h"

namespace {

std::atomic<CRAIWrapper::ChipTypeDetector> g_detector{nullptr};

bool debugWritten()
{
    std::int32_t level = CToolLog::Instance().GetLevel();
    return level >= 3 && level != 5;
}

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool equals(const char* a, const std::string& b)
{
    return a != nullptr && b == a;
}

std::int32_t kindOf(std::uint32_t spaceType)
{
    switch (spaceType) {
    case 0:
        return REG_SPACE_NONE;
    case 1:
        return REG_SPACE_CFG;
    case 2:
        return REG_SPACE_IO;
    case 3:
        return REG_SPACE_MM;
    default:
        return REG_SPACE_INDIRECT;
    }
}

bool isGpuIndirectBlock(const std::string& name)
{
    static const char* const names[] = {"SAMIND",   "SMCIND",        "PCIEIND",       "PCIEIND_P",
                                        "PCIEBIND", "PIF_PHY_0_IND", "PIF_PHY_1_IND", "JOQCTXIND"};
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

// ---- CRAIWrapper ----

void CRAIWrapper::SetChipTypeDetector(ChipTypeDetector detector)
{
    g_detector.store(detector);
}

std::string CRAIWrapper::ChooseFileName(std::uint32_t chipType, std::uint32_t deviceId)
{
    struct Row {
        std::uint32_t types[3];
        const char* file;
    };
    static const Row rows[] = {
        {{6}, "j600.rai"},
        {{7}, "jm630.rai"},
        {{8}, "jm610.rai"},
        {{9, 12}, "jm670.rai"},
        {{10}, "jm620.rai"},
        {{11}, "jm635.rai"},
        {{13}, "jm770.rai"},
        {{14}, "jm730.rai"},
        {{15}, "jm710.rai"},
        {{16}, "jm740.rai"},
        {{17}, "jm790.rai"},
        {{18}, "holvat.rai"},
        {{19}, "ostrel.rai"},
        {{20}, "crennik.rai"},
        {{21}, "dulvar.rai"},
        {{40, 44}, "kw780.rai"},
        {{48, 50}, "rimvel.rai"},
        {{51, 53}, "tovrin.rai"},
        {{55}, "wintrel.rai"},
        {{56, 64}, "fossam.rai"},
        {{57}, "gremla.rai"},
        {{58}, "pardell.rai"},
        {{59, 61, 62}, "kalvost.rai"},
        {{65}, "kolvane.rai"},
        {{66}, "salvek.rai"},
        {{67}, "mirrot.rai"},
        {{71}, "drommel.rai"},
        {{72}, "yoskel.rai"},
        {{73}, "estrav.rai"},
        {{74}, "nalvor.rai"},
        {{75, 78}, "nimbrel.rai"},
        {{79, 82}, "thessra.rai"},
        {{83}, "wistmar.rai"},
        {{87, 90}, "jeltra.rai"},
        {{91}, "helvorn.rai"},
        {{92}, "brisel.rai"},
        {{93, 96}, "lurvane.rai"},
        {{97}, "zarnet.rai"},
        {{111}, "morrek.rai"},
        {{112}, "quorlin.rai"},
        {{113}, "pendrow.rai"},
        {{115}, "morvane.rai"},
        {{116}, "vomra.rai"},
        {{117}, "borvane.rai"},
        {{118, 119, 122}, "nestrial.rai"},
        {{123}, "dravo.rai"},
        {{124, 127}, "plumvex.rai"},
        {{128}, "pelm12.rai"},
        {{129}, "pelm20.rai"},
        {{131}, "yennick.rai"},
        {{132}, "arvonne.rai"},
        {{133}, "tarsa10.rai"},
        {{134}, "tarsa14.rai"},
        {{135}, "tarsa12.rai"},
        {{147}, "tolmira.rai"},
        {{149}, "tarsa21.rai"},
        {{150}, "tarsa22.rai"},
        {{151}, "tarsa23.rai"},
        {{152}, "tarsa24.rai"},
        {{154}, "kz200.rai"},
        {{155, 158}, "vessar.rai"},
        {{165, 168}, "corvel.rai"},
        {{170, 173}, "wyndral.rai"},
        {{175, 178}, "xerrin.rai"},
        {{189}, "tarsa31.rai"},
        {{190}, "tarsa33.rai"},
        {{191}, "tarsa32.rai"},
        {{192}, "tarsa48.rai"},
        {{193}, "tarsa44.rai"},
        {{194, 195}, "kz300.rai"},
    };
    if (chipType == 144)
        return deviceId == 0x1435 ? "bextor.rai" : "tolmira.rai";
    if (chipType != 0)
        for (const Row& row : rows)
            for (std::uint32_t t : row.types)
                if (t != 0 && t == chipType)
                    return row.file;
    if (deviceId == 0x9930 || deviceId == 0x154C)
        return "nollet.rai";
    return std::string();
}

std::string CRAIWrapper::BuildPath(const std::string& fileName)
{
    const char* raiPath = std::getenv("RAIPATH");
    if (raiPath == nullptr || raiPath[0] == '\0')
        return fileName;
    std::string path = raiPath;
    if (path.back() != '/' && path.back() != '\\')
        path += '/';
    return path + fileName;
}

CRAIWrapper::CRAIWrapper() = default;

CRAIWrapper::~CRAIWrapper()
{
    delete m_pChip;
}

void CRAIWrapper::ClearCache()
{
    m_sCachedSpace.clear();
    m_sCachedName.clear();
    m_pCachedRegister = nullptr;
    m_index.clear();
    m_bIndexed = false;
}

bool CRAIWrapper::OpenRAIFile(std::string path)
{
    delete m_pChip;
    m_pChip = nullptr;
    ClearCache();
    cCHIP* chip = new cCHIP;
    if (!ar_openChip(chip, path.c_str(), kParseAll)) {
        delete chip;
        return false;
    }
    m_pChip = chip;
    m_sPath = path;
    return true;
}

bool CRAIWrapper::OpenRAIByDeviceID(std::uint32_t vendorId, std::uint32_t deviceId)
{
    ChipTypeDetector detector = g_detector.load();
    std::uint32_t chipType = 0;
    if (detector != nullptr)
        chipType = detector(static_cast<std::uint16_t>(vendorId), static_cast<std::uint16_t>(deviceId), 0xFFFF);
    else
        chipType = CDVASICDetect(vendorId & 0xFFFF, deviceId & 0xFFFF, 0xFFFF).GetType();
    std::string fileName = ChooseFileName(chipType, deviceId);
    if (fileName.empty())
        return false;
    std::string path = BuildPath(fileName);
    m_nVendorId = vendorId;
    m_nDeviceId = deviceId;
    return OpenRAIFile(path);
}

bool CRAIWrapper::IsMatch(std::uint32_t vendorId, std::uint32_t deviceId) const
{
    return vendorId == m_nVendorId && deviceId == m_nDeviceId;
}

std::string CRAIWrapper::SafeString(const char* text)
{
    return text != nullptr ? std::string(text) : std::string("BAD_STRING");
}

void CRAIWrapper::BuildIndex()
{
    m_index.clear();
    if (m_pChip != nullptr)
        for (cBLOCK* b = m_pChip->getFirstBlock(); b != nullptr; b = b->getNext())
            for (cREGISTER* r = b->getFirstRegister(); r != nullptr; r = r->getNext())
                if (r->getName() != nullptr)
                    m_index[r->getName()].push_back(r);
    m_bIndexed = true;
}

cREGISTER* CRAIWrapper::FindRegister(std::string space, std::string name)
{
    if (space == m_sCachedSpace && name == m_sCachedName)
        return m_pCachedRegister;
    if (name == "BAD_STRING" || m_pChip == nullptr)
        return nullptr;
    if (!m_bIndexed)
        BuildIndex();
    auto it = m_index.find(name);
    if (it == m_index.end())
        return nullptr;
    bool debug = debugWritten();
    for (cREGISTER* reg : it->second) {
        for (cOFFSET* o = reg->getFirstOffset(); o != nullptr; o = o->getNext()) {
            if (debug) {
                char address[32];
                std::snprintf(address, sizeof address, "%p", static_cast<const void*>(o));
                CToolLog::Instance().Debug << "pOffset = " << address << std::endl;
                CToolLog::Instance().Debug << "pOffset->getDecode() = " << SafeString(o->getDecode()) << std::endl;
            }
            if (equals(o->getDecode(), space)) {
                m_sCachedSpace = space;
                m_sCachedName = name;
                m_pCachedRegister = reg;
                return reg;
            }
        }
    }
    return nullptr;
}

bool CRAIWrapper::GetRegisterOffset(std::string space, std::string name, std::uint32_t& offset, int instance)
{
    cREGISTER* reg = FindRegister(space, name);
    if (reg != nullptr) {
        int count = 0;
        for (cOFFSET* o = reg->getFirstOffset(); o != nullptr; o = o->getNext()) {
            if (!equals(o->getDecode(), space))
                continue;
            if (count == instance) {
                offset = o->getOffset();
                return true;
            }
            ++count;
        }
    }
    CToolLog::Instance().Warning << "CRAIWrapper::GetRegisterOffset() - register in reg space \"" << space
                                 << "\" and register name \"" << name << "\" could not be identified" << std::endl;
    return false;
}

bool CRAIWrapper::GetFieldBitRange(std::string space, std::string name, std::string field, std::uint32_t& start,
                                   std::uint32_t& end)
{
    cREGISTER* reg = FindRegister(space, name);
    if (reg == nullptr)
        return false;
    for (cFIELD* f = reg->getFirstField(); f != nullptr; f = f->getNext()) {
        if (equals(f->getName(), field)) {
            start = f->getLowBit();
            end = f->getHighBit();
            return true;
        }
    }
    return false;
}

bool CRAIWrapper::GetFieldAlphaList(std::string space, std::string name, std::string field,
                                    std::vector<FieldAlphaEntry>& list)
{
    list.clear();
    cREGISTER* reg = FindRegister(space, name);
    if (reg == nullptr)
        return false;
    for (cFIELD* f = reg->getFirstField(); f != nullptr; f = f->getNext()) {
        if (!equals(f->getName(), field) || f->getType() != 2)
            continue;
        const cALPHA* alpha = f->getAlphaTable();
        // Only values the table has slots for can carry a name.
        std::uint64_t count = std::uint64_t(1) << alpha->getWidth();
        if (alpha->aAlpha == nullptr)
            count = 0;
        if (count > alpha->slotCount())
            count = alpha->slotCount();
        for (std::uint64_t i = 0; i < count; ++i) {
            const char* text = alpha->getAlpha(static_cast<std::uint32_t>(i));
            if (text == nullptr)
                break;
            list.push_back({text, static_cast<std::int32_t>(i)});
        }
        return true;
    }
    return false;
}

bool CRAIWrapper::GetRegisterFieldNames(std::string space, std::string name, std::vector<std::string>& list)
{
    list.clear();
    cREGISTER* reg = FindRegister(space, name);
    if (reg == nullptr)
        return false;
    for (cFIELD* f = reg->getFirstField(); f != nullptr; f = f->getNext())
        list.push_back(SafeString(f->getName()));
    return true;
}

bool CRAIWrapper::GetAddressSpaceList(std::vector<RegSpaceInfo>& list)
{
    list.clear();
    if (m_pChip == nullptr)
        return false;
    for (cADDRSPACE* s = m_pChip->getFirstSpace(); s != nullptr; s = s->getNext()) {
        if (SafeString(s->getDocToken()) == "none")
            continue;
        RegSpaceInfo info;
        info.name = upper(SafeString(s->getName()));
        info.kind = kindOf(s->getSpaceType());
        if (info.kind == REG_SPACE_INDIRECT) {
            info.indexSpace = SafeString(s->getIndexBlockName());
            if (isGpuIndirectBlock(info.indexSpace))
                info.indexSpace = "GPUF0REG";
            info.indexRegName = SafeString(s->getIndexRegName());
            info.indexFieldName = SafeString(s->getIndexFieldName());
            info.dataSpace = SafeString(s->getDataBlockName());
            if (isGpuIndirectBlock(info.dataSpace) || info.dataSpace == "BIF_IND")
                info.dataSpace = "GPUF0REG";
            info.dataRegName = SafeString(s->getDataRegName());
            info.dataFieldName = SafeString(s->getDataFieldName());
            CToolLog::Instance().Debug << "INDIRECT SPACE REGISTERS : " << info.indexSpace << std::endl;
            CToolLog::Instance().Debug << "               INDEX : " << info.indexRegName << std::endl;
            CToolLog::Instance().Debug << "               DATA  : " << info.dataRegName << std::endl;
        }
        list.push_back(info);
    }
    return !list.empty();
}

bool CRAIWrapper::GetAddressSpaceInfo(std::string name, RegSpaceInfo& info)
{
    if (m_pChip == nullptr)
        return false;
    for (cADDRSPACE* s = m_pChip->getFirstSpace(); s != nullptr; s = s->getNext()) {
        if (!equals(s->getName(), name) || SafeString(s->getDocToken()) == "none")
            continue;
        info.kind = kindOf(s->getSpaceType());
        if (info.kind == REG_SPACE_INDIRECT) {
            info.indexRegName = SafeString(s->getIndexRegName());
            info.indexFieldName = SafeString(s->getIndexFieldName());
            info.dataRegName = SafeString(s->getDataRegName());
            info.dataFieldName = SafeString(s->getDataFieldName());
            info.indexSpace = "GPUF0REG";
            info.dataSpace = "GPUF0REG";
        }
        return true;
    }
    return false;
}

bool CRAIWrapper::GetBlockList(std::vector<std::string>& list)
{
    list.clear();
    if (m_pChip == nullptr)
        return false;
    for (cBLOCK* b = m_pChip->getFirstBlock(); b != nullptr; b = b->getNext())
        list.push_back(SafeString(b->getName()) + " : " + SafeString(b->getDescription()));
    return !list.empty();
}

bool CRAIWrapper::GetBlockRegisterList(std::string block, std::vector<std::string>& list)
{
    list.clear();
    if (m_pChip == nullptr)
        return false;
    cBLOCK* found = nullptr;
    for (cBLOCK* b = m_pChip->getFirstBlock(); b != nullptr && found == nullptr; b = b->getNext())
        if (equals(b->getName(), block))
            found = b;
    if (found == nullptr)
        return false;
    for (cREGISTER* r = found->getFirstRegister(); r != nullptr; r = r->getNext()) {
        std::unordered_map<std::string, int> perSpace;
        for (cOFFSET* o = r->getFirstOffset(); o != nullptr; o = o->getNext()) {
            std::string space = SafeString(o->getDecode());
            std::string entry = space + ":" + SafeString(r->getName());
            int n = perSpace[space]++;
            if (n > 0) {
                entry += '(';
                entry += std::to_string(n);
                entry += ')';
            }
            list.push_back(entry);
        }
    }
    return !list.empty();
}

bool CRAIWrapper::GetRegistersInSpace(std::string space, std::vector<std::string>& list)
{
    list.clear();
    if (m_pChip == nullptr)
        return false;
    for (cBLOCK* b = m_pChip->getFirstBlock(); b != nullptr; b = b->getNext())
        for (cREGISTER* r = b->getFirstRegister(); r != nullptr; r = r->getNext())
            for (cOFFSET* o = r->getFirstOffset(); o != nullptr; o = o->getNext())
                if (equals(o->getDecode(), space)) {
                    list.push_back(SafeString(r->getName()));
                    break;
                }
    return !list.empty();
}

bool CRAIWrapper::FindRegistersByText(std::string text, std::vector<std::pair<std::string, std::string>>& list)
{
    list.clear();
    if (m_pChip == nullptr)
        return false;
    for (cBLOCK* b = m_pChip->getFirstBlock(); b != nullptr; b = b->getNext())
        for (cREGISTER* r = b->getFirstRegister(); r != nullptr; r = r->getNext()) {
            std::string name = SafeString(r->getName());
            if (name.find(text) == std::string::npos)
                continue;
            for (cOFFSET* o = r->getFirstOffset(); o != nullptr; o = o->getNext())
                list.emplace_back(SafeString(o->getDecode()), name);
        }
    return !list.empty();
}

bool CRAIWrapper::FindFieldsByText(std::string text, std::vector<std::pair<std::string, std::string>>& list)
{
    list.clear();
    if (m_pChip == nullptr)
        return false;
    for (cBLOCK* b = m_pChip->getFirstBlock(); b != nullptr; b = b->getNext())
        for (cREGISTER* r = b->getFirstRegister(); r != nullptr; r = r->getNext())
            for (cOFFSET* o = r->getFirstOffset(); o != nullptr; o = o->getNext())
                for (cFIELD* f = r->getFirstField(); f != nullptr; f = f->getNext())
                    if (SafeString(f->getName()).find(text) != std::string::npos)
                        list.emplace_back(SafeString(o->getDecode()), SafeString(r->getName()));
    return !list.empty();
}

// ---- CRAIManager ----

namespace {
std::mutex g_managerMutex;
CRAIManager* g_manager = nullptr;
} // namespace

CRAIManager* CRAIManager::GetInstance()
{
    std::lock_guard<std::mutex> lock(g_managerMutex);
    if (g_manager == nullptr) {
        g_manager = new CRAIManager;
        std::atexit([] { ResetForTests(); });
    }
    return g_manager;
}

void CRAIManager::ResetForTests()
{
    CRAIManager* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_managerMutex);
        old = g_manager;
        g_manager = nullptr;
    }
    delete old;
}

CRAIManager::~CRAIManager() = default;

CRAIWrapper* CRAIManager::GetRAIWrapper(std::uint32_t vendorId, std::uint32_t deviceId, std::string fileName)
{
    for (auto& wrapper : m_wrappers)
        if (wrapper->IsMatch(vendorId, deviceId))
            return wrapper.get();
    auto wrapper = std::make_unique<CRAIWrapper>();
    if (!fileName.empty()) {
        if (!wrapper->OpenRAIFile(fileName))
            throw std::runtime_error("failed to open RAI file : " + fileName);
    } else if (!wrapper->OpenRAIByDeviceID(vendorId, deviceId)) {
        throw std::runtime_error("failed to open RAI by PCI vendor/device ID (not recongized)");
    }
    m_wrappers.push_back(std::move(wrapper));
    return m_wrappers.back().get();
}
