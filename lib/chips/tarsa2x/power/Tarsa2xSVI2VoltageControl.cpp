// The Tarsa2x SVI2 voltage controls: construction, the one-time rail and regulator set-up per board, the
// SVI2 code list, the video BIOS plane lookup, the lookup files and the EVV answers.
#include "chips/tarsa2x/power/Tarsa2xSVI2VoltageControl.h"

#include "access/RegAccessSeq.h"
#include "access/ToolLog.h"
#include "chips/tarsa2x/power/Tarsa2xSVI2Boards.h"
#include "controls/BoardIDControl.h"
#include "controls/GavrelControl.h"
#include "controls/I2CVoltageControl.h"
#include "controls/RegControl.h"
#include "controls/SmcControl.h"
#include "controls/i2c/AD5272.h"
#include "controls/i2c/IR35217.h"
#include "controls/i2c/POTConfig.h"
#include "controls/i2c/PmBusRegulators.h"
#include "controls/i2c/VIDRegulators.h"
#include "controls/i2c/VoltageLookupFile.h"
#include "device/Device.h"
#include "vbios/BranoxCmdDataControl.h"
#include "vbios/BranoxDataControls.h"

#include <cstdio>
#include <memory>

using namespace hvx::chips::tarsa2x;

CTarsa2xSVI2VoltageControl::CTarsa2xSVI2VoltageControl(CGraphicsDevice* device, const char* className,
                                                       const char* model, const SVI2BoardTable& boards)
    : CGraphicsVoltageControl(device), m_pGraphicsDevice(device), m_className(className), m_model(model),
      m_boards(boards)
{
    CRegControl* reg = device != nullptr ? device->GetRegControl() : nullptr;
    CRegAccessSeq* sequence = nullptr;
    if (reg == nullptr || !reg->GetRegAccessSeq(CRegControl::ACCESS_GFX, sequence) || sequence == nullptr) {
        CToolLog::Instance().Error << m_className << "::" << m_className
                                   << "() - could not get the GFX register access sequence" << std::endl;
        sequence = nullptr;
    }
    m_pGfxAccessSeq = sequence;
}

// Members go in the declared order's reverse; the lookup file first, as the potentiometers only borrow it.
CTarsa2xSVI2VoltageControl::~CTarsa2xSVI2VoltageControl()
{
    m_pRail47Pot.reset();
    m_pRail48Pot.reset();
    m_pLookupFile.reset();
}

CTarsa21SVI2VoltageControl::CTarsa21SVI2VoltageControl(CGraphicsDevice* device)
    : CTarsa2xSVI2VoltageControl(device, "CTarsa21SVI2VoltageControl", "QN21", Tarsa21SVI2Boards())
{
}
CTarsa22SVI2VoltageControl::CTarsa22SVI2VoltageControl(CGraphicsDevice* device)
    : CTarsa2xSVI2VoltageControl(device, "CTarsa22SVI2VoltageControl", "QN22", Tarsa22SVI2Boards())
{
}
CTarsa23SVI2VoltageControl::CTarsa23SVI2VoltageControl(CGraphicsDevice* device)
    : CTarsa2xSVI2VoltageControl(device, "CTarsa23SVI2VoltageControl", "QN23", Tarsa23SVI2Boards())
{
}
CTarsa24SVI2VoltageControl::CTarsa24SVI2VoltageControl(CGraphicsDevice* device)
    : CTarsa2xSVI2VoltageControl(device, "CTarsa24SVI2VoltageControl", "QN24", Tarsa24SVI2Boards())
{
}

bool CTarsa2xSVI2VoltageControl::IsSVI2ControlUsable()
{
    InitializeVoltageControl();
    return m_bSVI2Usable;
}

CTarsa2xSVI2VoltageControl* CTarsa2xSVI2VoltageControl::Clone()
{
    CToolLog::Instance().Error << m_className << "::Clone() - not supported" << std::endl;
    return nullptr;
}

CBranoxVoltageDataControl* CTarsa2xSVI2VoltageControl::VoltageData()
{
    CBranoxCmdDataControl* cmd = m_pGraphicsDevice != nullptr ? m_pGraphicsDevice->GetBranoxCmdDataControl() : nullptr;
    return cmd != nullptr ? cmd->GetVoltageDataControl() : nullptr;
}

namespace {

std::unique_ptr<CGenericVoltageControl> makeDriver(const SVI2BoardPart& row, CI2CControl* i2c)
{
    constexpr std::int32_t line = 8;
    switch (row.driver) {
    case SVI2Driver::XDPE132G5A:
        return std::make_unique<CI2CVoltageControlXDPE132G5A>(i2c, line, row.address, row.loop, 1);
    case SVI2Driver::XDPE132G5D:
        return std::make_unique<CI2CVoltageControlXDPE132G5D>(i2c, line, row.address, row.loop, 1);
    case SVI2Driver::XDPE14286:
        return std::make_unique<CI2CVoltageControlXDPE14286>(i2c, line, row.address, row.loop, 1);
    case SVI2Driver::IR35217:
        return std::make_unique<CI2CVoltageControlIR35217>(i2c, line, row.address, row.loop, 0, 500);
    case SVI2Driver::NCP81022:
        return std::make_unique<CI2CVoltageControlNCP81022>(i2c, line, row.address, row.loop);
    case SVI2Driver::ISL69147:
        return std::make_unique<CI2CVoltageControlISL69147>(i2c, line, row.address, row.loop);
    case SVI2Driver::IR3567:
        return std::make_unique<CI2CVoltageControlIR3567>(i2c, line, row.address, row.loop);
    case SVI2Driver::ISL68301:
        return std::make_unique<CI2CVoltageControlISL68301>(i2c, line, row.address);
    }
    return nullptr;
}

// A detected driver stays; one that does not answer is dropped.
bool detectOrDrop(std::unique_ptr<CGenericVoltageControl>& member)
{
    if (member && member->Detect())
        return true;
    member.reset();
    return false;
}

} // namespace

void CTarsa2xSVI2VoltageControl::InitializeVoltageControl()
{
    if (m_bInitialized)
        return;
    auto& log = CToolLog::Instance();
    log.Debug << m_className << "::InitializeVoltageControl()" << std::endl;
    m_bSVI2Usable = true;

    CBranoxVoltageDataControl* data = VoltageData();
    if (data != nullptr) {
        data->ReadVoltageObjects();
        struct Svi2Row {
            std::int32_t kind;
            std::int32_t rail, measured;
            bool* flag;
        };
        const Svi2Row rows[] = {
            {BRANOX_RAIL_VDDGFX, 4, 28, &m_bVDDGfx_SVI2Supported},
            {BRANOX_RAIL_VDDC, 13, 30, &m_bVDDC_SVI2Supported},
            {BRANOX_RAIL_MVDDC, 18, 37, &m_bMVDDC_SVI2Supported},
            {BRANOX_RAIL_MVDDQ, 19, 36, &m_bMVDDQ_SVI2Supported},
            {BRANOX_RAIL_VDDCI, 1, 27, &m_bVDDCI_SVI2Supported},
        };
        for (const Svi2Row& row : rows)
            if (data->IsRailControlMode(row.kind, 2)) {
                PutRail(row.rail);
                PutRail(row.measured);
                *row.flag = true;
            }
    }
    m_bSVI2Telemetry = m_bVDDC_SVI2Supported || m_bVDDCI_SVI2Supported || m_bMVDDC_SVI2Supported ||
                       m_bVDDGfx_SVI2Supported;
    m_pLookupFile = std::make_unique<CVoltageLookupFile>();

    m_BoardId = "UNKNOWN";
    if (CBoardIDControl* board = m_pGraphicsDevice != nullptr ? m_pGraphicsDevice->GetBoardIDControl() : nullptr)
        m_BoardId = board->GetBoardName();
    log.Debug << "BoardID = " << m_BoardId << std::endl;
    m_BoardId = m_BoardId.substr(0, 4);

    CI2CControl* i2c = m_pGraphicsDevice != nullptr ? m_pGraphicsDevice->GetI2CControl() : nullptr;
    struct MainRail {
        SVI2Member member;
        std::unique_ptr<CGenericVoltageControl>* regulator;
        bool svi2;
        std::int32_t rails[2];
    };
    const MainRail mains[] = {
        {SVI2Member::VDDGfx, &m_pVDDGfxRegulator, m_bVDDGfx_SVI2Supported, {4, -1}},
        {SVI2Member::VDDC, &m_pVDDCRegulator, m_bVDDC_SVI2Supported, {0, 13}},
        {SVI2Member::MVDDC, &m_pMVDDCRegulator, m_bMVDDC_SVI2Supported, {18, -1}},
        {SVI2Member::VDDCI, &m_pVDDCIRegulator, m_bVDDCI_SVI2Supported, {1, -1}},
    };
    const SVI2BoardPart* gfxRow = nullptr;
    const SVI2BoardPart* socRow = nullptr;
    for (const MainRail& rail : mains) {
        if (*rail.regulator || rail.svi2)
            continue;
        for (std::size_t i = 0; i < m_boards.partCount; ++i) {
            const SVI2BoardPart& row = m_boards.parts[i];
            if (row.member == rail.member && BoardNamed(row.boards, m_BoardId.c_str())) {
                *rail.regulator = makeDriver(row, i2c);
                if (rail.member == SVI2Member::VDDGfx)
                    gfxRow = &row;
                if (rail.member == SVI2Member::VDDC)
                    socRow = &row;
                break;
            }
        }
        if (*rail.regulator && detectOrDrop(*rail.regulator))
            for (std::int32_t id : rail.rails)
                if (id >= 0)
                    PutRail(id);
    }
    m_bGfxSocShareLoop = m_pVDDGfxRegulator && m_pVDDCRegulator && gfxRow != nullptr && socRow != nullptr &&
                         gfxRow->address == socRow->address && gfxRow->loop == socRow->loop;

    for (std::size_t r = 0; r < m_boards.auxiliaryCount; ++r) {
        const SVI2AuxiliaryRun& run = m_boards.auxiliary[r];
        if (!BoardNamed(run.boards, m_BoardId.c_str()))
            continue;
        for (std::size_t i = 0; i < run.count; ++i) {
            std::unique_ptr<CGenericVoltageControl>* member = nullptr;
            std::int32_t id = 0;
            switch (run.members[i]) {
            case SVI2Member::VPP:
                member = &m_pVPPRegulator, id = 7;
                break;
            case SVI2Member::VDD075:
                member = &m_pVDD075Regulator, id = 46;
                break;
            case SVI2Member::Rail49:
                member = &m_pRail49Regulator, id = 49;
                break;
            case SVI2Member::VDD18:
                member = &m_pVDD18Regulator, id = 8;
                break;
            default:
                continue;
            }
            if (*member)
                continue;
            *member = std::make_unique<CI2CVoltageControlISL68301>(i2c, 8, AuxiliaryAddress(run.members[i]));
            if (detectOrDrop(*member))
                PutRail(id);
        }
    }

    if (BoardNamed(m_boards.potBoards, m_BoardId.c_str())) {
        struct Pot {
            std::unique_ptr<CGenericVoltageControl>* member;
            std::int32_t address, network, rail;
        };
        const Pot pots[] = {{&m_pRail47Pot, 0x2C, 1, 47}, {&m_pRail48Pot, 0x2E, 2, 48}};
        for (const Pot& pot : pots) {
            if (*pot.member)
                continue;
            CPOTConfig* network = m_boards.p655Network ? static_cast<CPOTConfig*>(new CPOTConfigP655(pot.network, 0.6))
                                                       : new CPOTConfigP678(pot.network, 0.6);
            *pot.member = std::make_unique<CI2CVoltageControlAD5272>(m_pGraphicsDevice, i2c, 8, pot.address,
                                                                     m_pLookupFile.get(), network, 2);
            if (detectOrDrop(*pot.member))
                PutRail(pot.rail);
        }
    }

    m_bMVDDQFollowsMVDDC = true;
    // The memory rails are one supply: an SVI2 MVDDC makes MVDDQ SVI2 too, and the other way round.
    if (m_bMVDDC_SVI2Supported) {
        PutRail(3);
        m_bMVDDQ_SVI2Supported = true;
    } else if (m_bMVDDQ_SVI2Supported) {
        m_bMVDDC_SVI2Supported = true;
        PutRail(2);
        PutRail(38);
    }
    for (const auto& [rail, supported] : m_RailMap)
        if (supported)
            m_RailRatio[rail] = 1.0f;
    if (data != nullptr) {
        float divider = 0.0f;
        if (data->GetDivider(BRANOX_RAIL_MVDDC, &divider)) {
            m_RailRatio[2] = divider;
            if (m_bMVDDQFollowsMVDDC)
                m_RailRatio[3] = divider;
            log.Debug << "MVDD New ratio: " << divider << std::endl;
        }
    }
    m_bInitialized = true;
    log.Debug << "m_bVDDC_SVI2Supported = " << m_bVDDC_SVI2Supported << std::endl;
    log.Debug << "m_bVDDCI_SVI2Supported = " << m_bVDDCI_SVI2Supported << std::endl;
    log.Debug << "m_bMVDDC_SVI2Supported = " << m_bMVDDC_SVI2Supported << std::endl;
    log.Debug << "m_bMVDDQ_SVI2Supported = " << m_bMVDDQ_SVI2Supported << std::endl;
    log.Debug << "m_bVDDGfx_SVI2Supported = " << m_bVDDGfx_SVI2Supported << std::endl;
    log.Debug << "VDDCSupported = " << m_bVDDCSupported << std::endl;
    log.Debug << "VDDCISupported = " << m_bVDDCISupported << std::endl;
    log.Debug << "MVDDCSupported = " << m_bMVDDCSupported << std::endl;
    log.Debug << "MVDDQSupported = " << m_bMVDDQSupported << std::endl;
    log.Debug << "VDDGfxSupported = " << m_bVDDGfxSupported << std::endl;
}

bool CTarsa2xSVI2VoltageControl::IsSVI2Rail(std::uint32_t rail) const
{
    switch (rail) {
    case SVI2_VDDGFX:
        return m_bVDDGfx_SVI2Supported;
    case SVI2_VDDC:
        return m_bVDDC_SVI2Supported;
    case SVI2_MVDDQ:
        return m_bMVDDQ_SVI2Supported;
    case SVI2_VDDCI:
        return m_bVDDCI_SVI2Supported;
    case SVI2_MVDDC:
        return m_bMVDDC_SVI2Supported;
    default:
        return false;
    }
}

CGenericVoltageControl* CTarsa2xSVI2VoltageControl::GetRegulator(std::int32_t railId) const
{
    switch (railId) {
    case 0:
        return m_pVDDCRegulator.get();
    case 1:
        return m_pVDDCIRegulator.get();
    case 2:
        return m_pMVDDCRegulator.get();
    case 3:
        return m_pMVDDQRegulator.get();
    case 4:
        return m_pVDDGfxRegulator.get();
    case 7:
        return m_pVPPRegulator.get();
    case 8:
        return m_pVDD18Regulator.get();
    case 46:
        return m_pVDD075Regulator.get();
    case 47:
        return m_pRail47Pot.get();
    case 48:
        return m_pRail48Pot.get();
    case 49:
        return m_pRail49Regulator.get();
    default:
        return nullptr;
    }
}

bool CTarsa2xSVI2VoltageControl::GetVoltagelist(std::int32_t* values, std::uint32_t capacity, std::int32_t* count,
                                                std::int32_t rail)
{
    if (values == nullptr || count == nullptr || capacity < static_cast<std::uint32_t>(kSvi2ListEntries)) {
        CToolLog::Instance().Error << m_className << "::GetVoltagelist() - the list holds " << capacity
                                   << " entries, " << kSvi2ListEntries << " are needed" << std::endl;
        return false;
    }
    for (std::int32_t i = 0; i < kSvi2ListEntries; ++i)
        values[i] = static_cast<std::int32_t>((i * 0.00625 + 0.55) * 1000);
    *count = kSvi2ListEntries;
    // A regulator's own list is taken only when it fits the caller's array.
    auto regulatorList = [&](CGenericVoltageControl* regulator) {
        return regulator != nullptr && regulator->GetVoltageList(values, capacity, count);
    };
    switch (rail) {
    case 0:
        return m_bVDDC_SVI2Supported;
    case 4:
        return m_bVDDGfx_SVI2Supported;
    case 1:
        if (m_bVDDCI_SVI2Supported)
            return true;
        return m_bVDDCISupported && regulatorList(m_pVDDCIRegulator.get());
    case 3:
        if (m_bMVDDQ_SVI2Supported)
            return true;
        return m_bMVDDQSupported && regulatorList(m_pMVDDQRegulator.get());
    default:
        return false;
    }
}

bool CTarsa2xSVI2VoltageControl::GetVBIOSSVIPlane(std::uint32_t rail, std::uint32_t* loop, std::uint32_t* plane)
{
    std::int32_t kind = 0;
    const char* name = nullptr;
    switch (rail) {
    case SVI2_VDDGFX:
        kind = BRANOX_RAIL_VDDGFX, name = "VDDGFX";
        break;
    case SVI2_VDDC:
        kind = BRANOX_RAIL_VDDC, name = "VDDC";
        break;
    case SVI2_VDDCI:
        kind = BRANOX_RAIL_VDDCI, name = "VDDCI";
        break;
    case SVI2_MVDDC:
        kind = BRANOX_RAIL_MVDDC, name = "MVDDC";
        break;
    default:
        return false;
    }
    CToolLog::Instance().Debug << m_className << "::GetVBIOSSVIPlane(), Getting SVI details of " << name << std::endl;
    CBranoxVoltageDataControl* data = VoltageData();
    SVI2RailInfo info;
    if (data == nullptr || !data->GetSVI2RailInfo(kind, &info) || info.vrPlane == 0xFF)
        return false;
    if (loop != nullptr)
        *loop = info.vrPlane >> 4;
    if (plane != nullptr)
        *plane = info.vrPlane & 0x0F;
    return true;
}

bool CTarsa2xSVI2VoltageControl::IsFirmwareVoltageForcingAvailable()
{
    if (m_pGraphicsDevice == nullptr)
        return false;
    CGpuSmcControl* smc = m_pGraphicsDevice->GetSmcControl();
    if (smc == nullptr || !smc->is_smc_active())
        return false;
    CGavrelControl* gavrel = m_pGraphicsDevice->GetGavrelControl();
    return gavrel != nullptr && gavrel->IsDPMEnabled(0);
}

namespace {
bool opensForReading(const char* path)
{
    if (path == nullptr)
        return false;
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}
} // namespace

bool CTarsa2xSVI2VoltageControl::SetMVDDCLookupFile(const char* path)
{
    if (!opensForReading(path)) {
        m_MVDDCLookupPath.clear();
        m_bMVDDCLookupPathSet = false;
        return false;
    }
    m_MVDDCLookupPath = path;
    m_bMVDDCLookupPathSet = true;
    if (m_pLookupFile)
        m_pLookupFile->SetPath(path);
    return true;
}

bool CTarsa2xSVI2VoltageControl::SetVDDCILookupFile(const char* path)
{
    if (!opensForReading(path)) {
        m_VDDCILookupPath.clear();
        m_bVDDCILookupPathSet = false;
        return false;
    }
    m_VDDCILookupPath = path;
    m_bVDDCILookupPathSet = true;
    return true;
}

bool CTarsa2xSVI2VoltageControl::GetVoltageTable(std::uint32_t*, std::uint32_t, std::uint32_t*, std::int32_t)
{
    CToolLog::Instance().Error << m_className << "::GetVoltageTable() - EVV not supported in " << m_model << std::endl;
    return false;
}

double CTarsa2xSVI2VoltageControl::GetLeakageVDDCI()
{
    CToolLog::Instance().Error << m_className << "::GetLeakageVDDCI() - EVV not supported in " << m_model << std::endl;
    return 0.0;
}

double CTarsa2xSVI2VoltageControl::GetLeakageVDDC()
{
    CToolLog::Instance().Error << m_className << "::GetLeakageVDDC() - EVV not supported in " << m_model << "."
                               << std::endl;
    return 0.0;
}
