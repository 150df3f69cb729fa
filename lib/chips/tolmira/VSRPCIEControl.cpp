// The Vessar and Wyndral PCIe controls: lane table, register access, power-state check, endpoint
// lookup and the status, control and parameter dispatch.
#include "chips/tolmira/VSRPCIEControl.h"

#include "access/ToolLog.h"
#include "chips/tolmira/TolmiraDieDevice.h"
#include "chips/tolmira/VSRLaneTables.h"
#include "chips/tolmira/VSRPCIMarginControl.h"
#include "device/Device.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <typeinfo>

namespace {

std::ostream& dbg()
{
    return CToolLog::Instance().Debug;
}

std::ostream& err()
{
    return CToolLog::Instance().Error;
}

bool copyText(const std::string& text, char* buffer, std::size_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return false;
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return true;
}

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

CVSRPCIEControl::CVSRPCIEControl(CCPUDevice* device)
    : CVSRPCIEControl(device, Layout{tolmira::VessarLaneTable(), tolmira::kVessarRows, 36, "CVSRPCIEControl"},
                      std::make_unique<CVSRC10PHYControl>(device))
{
}

CVSRPCIEControl::CVSRPCIEControl(CCPUDevice* device, const Layout& layout, std::unique_ptr<CVSRC10PHYControl> c10)
    : CPCIEControl(device), m_pCpuDevice(device), m_layout(layout), m_laneSlots(layout.maxSelection + 1),
      m_pEyeParser(std::make_unique<CPhyEyeParser>()), m_lanes_num(m_laneSlots, 0), m_laneNames(m_laneSlots),
      m_baseaddrs(m_laneSlots, 0), m_lanes(m_laneSlots, 0), m_laneValid(m_laneSlots, 0), virtlinkdef(layout.table),
      m_rowCount(layout.rows), m_pC10PhyControl(std::move(c10)), m_pDieDevice(dynamic_cast<CTolmiraDieDevice*>(device)),
      m_epRecords(m_laneSlots)
{
    for (auto& name : m_laneNames)
        name.fill('\0');
}

CVSRPCIEControl::~CVSRPCIEControl() = default;

CWDLPCIEControl::CWDLPCIEControl(CCPUDevice* device)
    : CVSRPCIEControl(device, Layout{tolmira::WyndralLaneTable(), tolmira::kWyndralRows, 32, "CWDLPCIEControl"},
                      std::make_unique<CWDLC10PHYControl>(device))
{
}

const VirtLinkDef& CVSRPCIEControl::Row(std::uint32_t lane) const
{
    return virtlinkdef[lane < m_rowCount ? lane : m_rowCount - 1];
}

bool CVSRPCIEControl::IsC10Lane(std::uint32_t lane) const
{
    return InTable(lane) && tolmira::IsType(virtlinkdef[lane], "C10");
}

bool CVSRPCIEControl::IsC20Lane(std::uint32_t lane) const
{
    return InTable(lane) && tolmira::IsType(virtlinkdef[lane], "C20");
}

// ---- Register access ----

std::uint32_t CVSRPCIEControl::ReadReg32(std::uint32_t index)
{
    return m_pCpuDevice ? m_pCpuDevice->ReadSMNReg32(index * 4, 1) : 0;
}

void CVSRPCIEControl::WriteReg32(std::uint32_t index, std::uint32_t value)
{
    if (m_pCpuDevice)
        m_pCpuDevice->WriteSMNReg32(index * 4, value, 1);
}

std::uint32_t CVSRPCIEControl::E16RegRead(std::uint32_t base, std::uint32_t r, std::uint32_t width)
{
    return m_eyeScan.E16RegRead(base, r, width);
}

void CVSRPCIEControl::E16RegWrite(std::uint32_t base, std::uint32_t r, std::uint32_t width, std::uint32_t value)
{
    m_eyeScan.E16RegWrite(base, r, width, value);
}

void CVSRPCIEControl::E16RegUpdate(std::uint32_t base, std::uint32_t r, std::uint32_t width, std::uint32_t andMask,
                                   std::uint32_t orValue)
{
    m_eyeScan.E16RegUpdate(base, r, width, andMask, orValue);
}

std::uint32_t CVSRPCIEControl::C20RegRead(std::uint32_t base, std::uint32_t b, std::uint32_t width)
{
    return m_eyeScan.C20RegRead(base, b, width);
}

void CVSRPCIEControl::C20RegWrite(std::uint32_t base, std::uint32_t b, std::uint32_t width, std::uint32_t value)
{
    m_eyeScan.C20RegWrite(base, b, width, value);
}

std::uint32_t CVSRPCIEControl::ReadLaneRegister(std::uint32_t row, std::uint32_t offset)
{
    const VirtLinkDef& def = Row(row);
    if (tolmira::IsType(def, "C20"))
        return C20RegRead(def.phy_base_addr, def.lane * 0x800 + offset, 2);
    if (tolmira::IsType(def, "C10"))
        return m_pC10PhyControl->C10RegRead(def.phy_base_addr, def.lane * 0x100 + offset, 2);
    return E16RegRead(def.phy_base_addr, def.lane * 0x100 + offset, 2);
}

// ---- Lanes ----

bool CVSRPCIEControl::PrintVirtualLanes()
{
    for (std::uint32_t i = 0; i < m_rowCount; ++i)
        std::cout << " Virtual Lane : " << virtlinkdef[i].index << " : " << virtlinkdef[i].name << std::endl;
    return true;
}

void CVSRPCIEControl::SelectUsbCdpPort(std::uint32_t lane)
{
    const std::uint32_t port = std::strstr(Row(lane).name, "PORT1") != nullptr ? 1 : 0;
    const std::uint32_t index = PORT_CONTROL_CNTR0_DATA / 4;
    const std::uint32_t value = (ReadReg32(index) & ~(0xFu << 12)) | (port << 12);
    WriteReg32(index, value);
    dbg() << "lane_num:" << lane << " portNo:" << port << " PORT_CONTROL_CNTR0_DATA:0x" << std::hex << value
          << std::dec << std::endl;
}

bool CVSRPCIEControl::LaneValid(std::uint32_t lane, std::uint32_t* out)
{
    hvx::platform::Platform::current().clock().sleepMilliseconds(10);
    if (!InTable(lane))
        return false;
    const VirtLinkDef& row = virtlinkdef[lane];
    if (tolmira::IsType(row, "C10")) {
        if (startsWith(row.name, "USBCDP_CNTR0_"))
            SelectUsbCdpPort(lane);
        return m_pC10PhyControl->PCIEGetStatus(24, out, lane) != 0;
    }
    const bool c20 = tolmira::IsType(row, "C20");
    const std::uint32_t offset = c20 ? row.lane * 0x800 + 0x4234 : row.lane * 0x200 + 0x2032;
    const std::uint32_t value = c20 ? C20RegRead(row.phy_base_addr, row.lane * 0x800 + 0x4234, 2)
                                    : E16RegRead(row.phy_base_addr, row.lane * 0x100 + 0x1019, 2);
    dbg() << m_layout.className << "::PCIEGetStatus lane " << lane << " type " << row.phy_type << " phy lane "
          << row.lane << " id 24 base 0x" << std::hex << row.phy_base_addr << " offset 0x" << offset
          << " DIG_ASIC_RX_ASIC_IN_0 0x" << value << std::dec << std::endl;
    if ((value & 0x8065) != 0x8004) {
        std::cout << " Not in valid power state. Lane : " << lane << std::endl;
        return false;
    }
    dbg() << "Lane " << lane << " RESET 0, DATA_EN 1, PSTATE 0, CDR_TRACK_EN 1" << std::endl;
    if (lane <= 19) {
        GetPCIePortBDF(lane);
        const EndpointRecord& e = m_epRecords[lane];
        dbg() << "portBN:" << e.portBus << " portDN:" << e.portDevice << " portFN:" << e.portFunction
              << " portVID:" << e.portVendorId << " portDID:" << e.portDeviceId << " epBN:" << e.epBus
              << " epDN:" << e.epDevice << " epFN:" << e.epFunction << " epVID:" << e.epVendorId
              << " epDID:" << e.epDeviceId << std::endl;
    }
    return true;
}

bool CWDLPCIEControl::LaneValid(std::uint32_t lane, std::uint32_t* out)
{
    if (!InTable(lane))
        return false;
    const VirtLinkDef& row = virtlinkdef[lane];
    if (tolmira::IsType(row, "C10")) {
        if (startsWith(row.name, "USBCDP_CNTR0_"))
            SelectUsbCdpPort(lane);
        return m_pC10PhyControl->PCIEGetStatus(24, out, lane) != 0;
    }
    const std::uint32_t value = E16RegRead(row.phy_base_addr, row.lane * 0x100 + 0x1019, 2);
    dbg() << "CWDLPCIEControl::PCIEGetStatus lane " << lane << " type " << row.phy_type << " phy lane " << row.lane
          << " id 24 base 0x" << std::hex << row.phy_base_addr << " offset 0x" << row.lane * 0x200 + 0x2032
          << " DIG_ASIC_RX_ASIC_IN_0 0x" << value << std::dec << std::endl;
    if ((value & 0x8065) != 0x8004)
        return false;
    if (lane <= 5)
        GetPCIePortBDF(lane);
    return true;
}

bool CVSRPCIEControl::GetTXTrainingSettings(std::uint32_t*, std::uint32_t lane)
{
    return PCIEGetStatus(24, nullptr, lane) != 0;
}

CVSRPCIMarginControl* CVSRPCIEControl::MarginControl()
{
    if (m_pDieDevice == nullptr)
        return nullptr;
    CPCIEMarginControl* control = m_pDieDevice->GetPCIEMarginControl();
    return control != nullptr && typeid(*control) == typeid(CVSRPCIMarginControl)
               ? static_cast<CVSRPCIMarginControl*>(control)
               : nullptr;
}

CVSRPCIMarginControl* CWDLPCIEControl::MarginControl()
{
    if (m_pDieDevice == nullptr)
        return nullptr;
    return dynamic_cast<CWDLPCIMarginControl*>(m_pDieDevice->GetPCIEMarginControl());
}

void CVSRPCIEControl::GetPCIePortBDF(std::uint32_t lane)
{
    if (lane > 19 || lane >= m_epRecords.size())
        return;
    const std::uint32_t link = lane >= 12 ? 1 : 0;
    const std::uint32_t index = lane >= 12 ? lane - 12 : lane;
    CVSRPCIMarginControl* margin = MarginControl();
    if (margin == nullptr)
        return;
    std::uint32_t portBdf = 0, portIds = 0, epBdf = 0, epIds = 0;
    std::string vendorClass;
    if (!margin->GetPciePortBDF(link, index, &portBdf, &portIds, &epBdf, &epIds, vendorClass))
        return;
    EndpointRecord& e = m_epRecords[lane];
    e.portBus = static_cast<std::int32_t>((portBdf >> 16) & 0xF);
    e.portDevice = static_cast<std::int32_t>((portBdf >> 8) & 0xF);
    e.portFunction = static_cast<std::int32_t>(portBdf & 0xF);
    e.portVendorId = static_cast<std::int32_t>(portIds >> 16);
    e.portDeviceId = static_cast<std::int32_t>(portIds & 0xFFFF);
    e.epBus = static_cast<std::int32_t>((epBdf >> 16) & 0xF);
    e.epDevice = static_cast<std::int32_t>((epBdf >> 8) & 0xF);
    e.epFunction = static_cast<std::int32_t>(epBdf & 0xF);
    e.epVendorId = static_cast<std::int32_t>(epIds >> 16);
    e.epDeviceId = static_cast<std::int32_t>(epIds & 0xFFFF);
    copyText(vendorClass, e.vendorClass, sizeof e.vendorClass);
    dbg() << "GetPCIePortBDF" << ", lane_num:" << lane << ", portBN:" << e.portBus << ", portDN:" << e.portDevice
          << ", portFN:" << e.portFunction << ", portVID:" << e.portVendorId << ", portDID:" << e.portDeviceId
          << ", epBN :" << e.epBus << ", epDN :" << e.epDevice << ", epFN :" << e.epFunction
          << ", epVID:" << e.epVendorId << ", epDID:" << e.epDeviceId << std::hex << ", portBDF: 0x" << portBdf
          << ", portVIDDID: 0x" << portIds << ", epBDF: 0x" << epBdf << ", epVIDDID: 0x" << epIds << std::dec
          << ", vendorClass: " << vendorClass << ", vendorClass 2 : " << e.vendorClass << std::endl;
}

// ---- Dispatch ----

bool CVSRPCIEControl::GetStatusText(std::uint32_t id, char* text, std::size_t capacity, std::uint32_t lane)
{
    switch (id) {
    case 18:
        return InTable(lane) && copyText(m_filePrefix + virtlinkdef[lane].name + m_fileSuffix, text, capacity);
    case 25:
        return InTable(lane) && copyText(virtlinkdef[lane].name, text, capacity);
    case 26:
        return copyText(m_filePrefix + "phyeyereport" + m_fileSuffix + ".txt", text, capacity);
    default:
        return false;
    }
}

std::uint32_t CVSRPCIEControl::PCIEGetStatus(std::uint32_t id, std::uint32_t* out, std::uint32_t lane)
{
    dbg() << "CVSRPCIEControl::PCIEGetStatus lane " << lane << " id " << id << std::endl;
    auto put = [&](std::uint32_t v) {
        if (out)
            *out = v;
    };
    auto range = [&](std::uint32_t first, std::uint32_t last) {
        if (out) {
            out[0] = first;
            out[1] = last;
        }
        return 1u;
    };
    const bool firstIsC10 = m_lanes_num_size > 0 && IsC10Lane(m_lanes_num[0]);
    switch (id) {
    case 16:
        if (!InTable(lane))
            return 0;
        if (IsC10Lane(lane))
            return m_pC10PhyControl->C10GetRXTrainingSettings(reinterpret_cast<char*>(out), STATUS_TEXT_CAPACITY, lane)
                       ? 1
                       : 0;
        return GetRXTrainingSettings(reinterpret_cast<char*>(out), STATUS_TEXT_CAPACITY, lane) ? 1 : 0;
    case 18:
    case 25:
    case 26:
        return GetStatusText(id, reinterpret_cast<char*>(out), STATUS_TEXT_CAPACITY, lane) ? 1 : 0;
    case 19:
        put(84);
        return 1;
    case 20:
        put(256);
        return 1;
    case 21:
        put(1);
        return 1;
    case 24:
        return LaneValid(lane, out) ? 1 : 0;
    case 27:
        if (firstIsC10)
            return m_pC10PhyControl->PCIEGetStatus(27, out, lane);
        return GetRXEyeStart() ? 1 : 0;
    case 28: {
        if (firstIsC10)
            return m_pC10PhyControl->PCIEGetStatus(28, out, lane);
        // The lane word gives the number of records the buffer holds; none given: one per selected lane.
        const std::size_t records = lane == 0xFFFFFFFF ? static_cast<std::size_t>(std::max(m_nameCount, 0)) : lane;
        auto* buffer = reinterpret_cast<std::int32_t*>(out);
        if (m_lanes_num_size > 0 && IsC20Lane(m_lanes_num[0]))
            return c20_rx_data_eye_collect(buffer, records) != 0 ? 1 : 0;
        return GetRXEyeCollect(buffer, records) ? 1 : 0;
    }
    case 29:
        return GetTXTrainingSettings(out, lane) ? 1 : 0;
    case 30:
        if (out == nullptr)
            return 0;
        *out = m_rowCount;
        return 1;
    case 31:
        return range(0, 19);
    case 33:
        return range(20, 21);
    case 34:
        return range(24, 34);
    case 40:
        if (!InTable(lane))
            return 0;
        put(tolmira::TypeCode(virtlinkdef[lane]));
        return 1;
    case 46:
        return PrintVirtualLanes() ? 1 : 0;
    case 51:
        DumpTxEq();
        DumpRxEq();
        std::cout << "RxEq and TxEq dumped successfully !" << std::endl;
        return 1;
    default:
        return CPCIEControl::PCIEGetStatus(id, out, lane);
    }
}

std::uint32_t CWDLPCIEControl::PCIEGetStatus(std::uint32_t id, std::uint32_t* out, std::uint32_t lane)
{
    switch (id) {
    case 28:
        dbg() << "CWDLPCIEControl::PCIEGetStatus lane " << lane << " id " << id << std::endl;
        if (m_lanes_num_size > 0 && IsC10Lane(m_lanes_num[0])) {
            return m_pC10PhyControl->PCIEGetStatus(28, out, lane);
        } else {
            const std::size_t records = lane == 0xFFFFFFFF ? static_cast<std::size_t>(std::max(m_nameCount, 0)) : lane;
            return GetRXEyeCollect(reinterpret_cast<std::int32_t*>(out), records) ? 1 : 0;
        }
    case 31:
    case 34:
        if (out) {
            out[0] = id == 31 ? 0 : 6;
            out[1] = id == 31 ? 5 : 12;
        }
        return 1;
    case 33:
    case 51:
        return CPCIEControl::PCIEGetStatus(id, out, lane);
    case 40:
        if (!InTable(lane))
            return 0;
        if (out)
            *out = IsC10Lane(lane) ? tolmira::kPhyC10 : tolmira::kPhyE16;
        return 1;
    default:
        return CVSRPCIEControl::PCIEGetStatus(id, out, lane);
    }
}

std::uint32_t CVSRPCIEControl::PCIESetControl(std::uint32_t id, std::uint32_t value, std::uint32_t)
{
    if (id != 15 || value == 0)
        return 0;
    m_phy_eye_diagram_loopnum = static_cast<std::int32_t>(value);
    return 1;
}

bool CVSRPCIEControl::SelectLanes(const std::int32_t* words)
{
    const std::uint32_t count = static_cast<std::uint32_t>(words[0]);
    // Lanes outside the table are refused before anything changes.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (static_cast<std::uint32_t>(words[i + 1]) >= m_rowCount) {
            err() << m_layout.className << "::PCIESetParameter - lane " << words[i + 1]
                  << " is not in the lane table of " << m_rowCount << " rows" << std::endl;
            return false;
        }
    }
    m_bE16LaneSelected = m_bC10LaneSelected = m_bSelectionMixed = false;
    m_lanes_num_size = static_cast<std::int32_t>(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t lane = static_cast<std::uint32_t>(words[i + 1]);
        m_lanes_num[i] = lane;
        dbg() << m_layout.className << "::PCIESetParameter - m_lanes_num[i]. " << lane << std::endl;
        const VirtLinkDef& row = virtlinkdef[lane];
        if (tolmira::IsType(row, "E16") && !m_bE16LaneSelected) {
            m_bE16LaneSelected = true;
            dbg() << "PCIESetParameter E16 LANE set patameter" << std::endl;
        }
        if (tolmira::IsType(row, "C10") && !m_bC10LaneSelected) {
            m_bC10LaneSelected = true;
            dbg() << "PCIESetParameter C10 LANE set patameter" << std::endl;
        }
    }
    if (m_bE16LaneSelected && m_bC10LaneSelected) {
        m_bSelectionMixed = true;
        err() << "PCIESetParameter" << "  E16 and C10 lane are not supported in one single command" << std::endl;
        return false;
    }
    return true;
}

std::uint32_t CVSRPCIEControl::PCIESetParameter(std::uint32_t id, const std::int32_t* words, const char* text)
{
    bool result = false;
    bool passOn = true;
    switch (id) {
    case 0:
        m_bDumpFiles = true;
        result = true;
        break;
    case 1:
    case 2:
        if (text != nullptr && std::strlen(text) > MAX_AFFIX) {
            err() << m_layout.className << "::PCIESetParameter - file " << (id == 1 ? "prefix" : "suffix")
                  << " longer than " << MAX_AFFIX << " characters refused" << std::endl;
            passOn = false;
        } else if (text != nullptr) {
            std::string affix(id == 1 ? text : "_");
            affix += id == 1 ? "_" : text;
            (id == 1 ? m_filePrefix : m_fileSuffix) = std::move(affix);
            result = true;
        }
        break;
    case 3:
        if (words != nullptr && static_cast<std::uint32_t>(words[0]) <= m_layout.maxSelection) {
            result = SelectLanes(words);
            // A refused selection (a lane outside the table, or E16 with C10 lanes) stays here.
            passOn = result;
        }
        break;
    case 4:
        if (words != nullptr)
            return m_pEyeParser ? static_cast<std::uint32_t>(m_pEyeParser->SetNoiseFloor(words[0])) : 0;
        break;
    case 5:
        return m_pEyeParser ? static_cast<std::uint32_t>(m_pEyeParser->EnableEyeFilter()) : 0;
    default:
        break;
    }
    if (passOn)
        m_pC10PhyControl->PCIESetParameter(id, words, text);
    return result ? 1 : 0;
}

std::uint32_t CWDLPCIEControl::PCIESetParameter(std::uint32_t id, const std::int32_t* words, const char* text)
{
    const std::uint32_t result = CVSRPCIEControl::PCIESetParameter(id, words, text);
    if (id == 3 && result == 0 && m_bSelectionMixed)
        std::cout << "E16 and C10 PHY lane eyediagram are not supported in one single command. Valid range are 0-5 "
                     "and 6-12."
                  << std::endl;
    return result;
}

std::uint32_t CVSRPCIEControl::AuxOperationG(std::uint32_t interval, std::uint64_t mask)
{
    return PollEqualization(interval, mask) ? 1 : 0;
}
