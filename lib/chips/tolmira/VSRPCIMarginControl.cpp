// The Vessar and Wyndral PCIe margin control.
#include "chips/tolmira/VSRPCIMarginControl.h"

#include "access/ToolLog.h"
#include "chips/tolmira/TolmiraDieDevice.h"
#include "chips/tolmira/TolmiraRegControl.h"
#include "chips/tolmira/VSRPciePortMargin.h"
#include "chips/tolmira/VSRRCPort.h"
#include "pci/PCICaps.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PCIEECaps.h"

#include <iostream>

namespace {

constexpr std::uint32_t kNbio0Bus = 0x13B10044;

// BER 10, error limit 5, 25 timing and 100 voltage steps (both set), voltage step 1. A null value resets
// the error limit to 1 and keeps the timing limit set.
constexpr MarginParameterDefaults kDefaults = {{10, 0, 5, 25, 100, 1},
                                               {false, false, false, true, true, false},
                                               {10, 0, 1, 25, 100, 1},
                                               {false, false, false, true, false, false}};

std::uint32_t location(const vestrel::CPCIDevice* f)
{
    return std::uint32_t(f->m_nBus) << 16 | std::uint32_t(f->m_nDevice) << 8 | f->m_nFunction;
}

std::uint32_t ids(vestrel::CPCIDevice* f)
{
    return std::uint32_t(f->GetVendorID()) << 16 | f->GetDeviceID();
}

} // namespace

CVSRPCIMarginControl::CVSRPCIMarginControl(CTolmiraDieDevice* die) : m_pDieDevice(die), m_parameters(kDefaults) {}

CVSRPCIMarginControl::~CVSRPCIMarginControl()
{
    m_portMargins.clear();
    m_portDevices.clear();
}

bool CVSRPCIMarginControl::Init()
{
    CToolLog::Instance().Debug << "Init" << "   " << __LINE__ << "    " << Name() << "::Init " << std::endl;
    return InitRootPorts();
}

std::unique_ptr<CVSRRCPort> CVSRPCIMarginControl::MakePort(CTolmiraRegControl* control,
                                                           vestrel::CPCIDeviceType1* function, std::uint8_t quadrant)
{
    return std::make_unique<CVSRRCPort>(control, function, quadrant);
}

std::unique_ptr<CVSRRCPort> CWDLPCIMarginControl::MakePort(CTolmiraRegControl* control,
                                                           vestrel::CPCIDeviceType1* function, std::uint8_t quadrant)
{
    return std::make_unique<CWDLRCPort>(control, function, quadrant);
}

std::unique_ptr<CVSRPciePortMargin> CVSRPCIMarginControl::MakeMargin(CVSRRCPort* port)
{
    return std::make_unique<CVSRPciePortMargin>(port);
}

std::unique_ptr<CVSRPciePortMargin> CWDLPCIMarginControl::MakeMargin(CVSRRCPort* port)
{
    return std::make_unique<CWDLPciePortMargin>(port);
}

bool CVSRPCIMarginControl::InitRootPorts()
{
    CToolLog& log = CToolLog::Instance();
    std::map<std::uint8_t, std::uint8_t> quadrants;
    if (m_pDieDevice)
        for (vestrel::CPCIDevice* bridge : m_pDieDevice->GetHostBridges())
            if (bridge)
                quadrants[bridge->m_nBus] = 255;
    auto* control = m_pDieDevice ? dynamic_cast<CTolmiraRegControl*>(m_pDieDevice->GetRegControl()) : nullptr;
    if (!control || quadrants.empty()) {
        log.Error << "Initialization failure in " << ChipTag() << " DeviceManager" << std::endl;
        return false;
    }
    const std::uint8_t nbio0 = std::uint8_t(control->SMNRegRead32(kNbio0Bus, true) & 0xFF);
    if (auto found = quadrants.find(nbio0); found != quadrants.end())
        found->second = 0;

    auto& manager = vestrel::CPCIDeviceManager::Instance();
    for (vestrel::CPCIDevice* f = manager.GetFirstDevice(); f; f = manager.GetNextDevice()) {
        vestrel::CPCIECaps caps(f);
        const std::uint16_t vendor = f->GetVendorID(), device = f->GetDeviceID();
        const std::uint8_t header = f->GetHeaderType();
        const auto describe = [&](std::ostream& out, const char* title) {
            out << std::hex << title << ", BN = (" << unsigned(f->m_nBus) << ", DN=" << unsigned(f->m_nDevice)
                << ", FN=" << unsigned(f->m_nFunction) << "), VEN_ID = 0x" << vendor << ", DEV_ID = 0x" << device
                << ", pDev->GetHeaderType() = 0x" << unsigned(header) << std::dec << std::endl;
        };
        describe(log.Debug, "PCIEDevice,[Detected] [0] ");
        if (!caps.m_bFound)
            continue;
        describe(log.Debug, "PCIEDevice,[Detected] ");
        auto* bridge = dynamic_cast<vestrel::CPCIDeviceType1*>(f);
        if (header != 1 || !bridge || !quadrants.count(f->m_nBus) || (device != 0x14B8 && device != 0x14BA))
            continue;
        log.Debug << std::hex << "PCIEDevice, " << ", BN = (" << unsigned(f->m_nBus) << ",DN=" << unsigned(f->m_nDevice)
                  << ",FN=" << unsigned(f->m_nFunction) << "), VEN_ID = 0x" << vendor << ", DEV_ID = 0x" << device
                  << std::dec << std::endl;
        std::unique_ptr<CVSRRCPort> port = MakePort(control, bridge, quadrants[f->m_nBus]);
        port->SetPortPCIDevice(bridge);
        {
            vestrel::CPCIEECaps margining(f, 0x27, 0);
            (margining.m_bFound ? log.Debug : log.Error)
                << std::hex
                << (margining.m_bFound ? " VALID, LANE MARGNING capability exist: PCIEDevice, BN = ("
                                       : " INVALID, LANE MARGNING capability donot exist: PCIEDevice, BN = (")
                << unsigned(f->m_nBus) << ",DN=" << unsigned(f->m_nDevice) << "), VEN_ID = 0x" << vendor
                << ", DEV_ID = 0x" << device << std::dec << std::endl;
        }
        const bool ok = port->Init();
        (ok ? log.Debug : log.Error) << std::hex
                                     << (ok ? "Port Init Success: PCIEDevice,  ( BN = "
                                            : "Port Init Failed: PCIEDevice,  ( BN = ")
                                     << unsigned(f->m_nBus) << ",DN=" << unsigned(f->m_nDevice) << ", FN = 0x"
                                     << unsigned(f->m_nFunction) << "), VEN_ID = 0x" << vendor << ", DEV_ID = 0x"
                                     << device << std::dec << std::endl;
        if (ok)
            m_portDevices.push_back(std::move(port));
    }
    LinkPortRelations();
    return true;
}

void CVSRPCIMarginControl::LinkPortRelations()
{
    for (const auto& port : m_portDevices) {
        AddChildPorts(port.get());
        AddSiblingPorts(port.get());
    }
}

void CVSRPCIMarginControl::AddChildPorts(CVSRRCPort* port)
{
    auto& debug = CToolLog::Instance().Debug;
    const auto line = [&](const char* title, vestrel::CPCIDevice* f) {
        debug << std::hex << "AddChildPorts" << "  " << __LINE__ << title << unsigned(f->m_nBus) << ", DN = 0x"
              << unsigned(f->m_nDevice) << ", FN = 0x" << unsigned(f->m_nFunction) << ", VENDOR = 0x"
              << f->GetVendorID() << ", DEVICE = 0x" << f->GetDeviceID() << std::dec << std::endl;
    };
    const auto children = [](vestrel::CPCIDevice* f) {
        std::vector<vestrel::CPCIDevice*> out;
        for (vestrel::CPCIDeviceNode* node : f->m_Children)
            if (auto* child = dynamic_cast<vestrel::CPCIDevice*>(node); child && child->m_nFunction == 0)
                out.push_back(child);
        return out;
    };
    vestrel::CPCIDevice* own = port->GetPortPCIDevice();
    if (!own)
        return;
    for (vestrel::CPCIDevice* child : children(own)) {
        line(" : CHILD1 : BN = 0x", child);
        if (child->GetHeaderType() != 1) {
            port->AddChildPort(child);
            line(" : CHILD1 ADDED : BN = 0x", child);
            continue;
        }
        for (vestrel::CPCIDevice* second : children(child)) {
            line(" : CHILD2 : BN = 0x", second);
            if (second->GetHeaderType() != 1) {
                port->AddChildPort(second);
                line(" : CHILD2 ADDED : BN = 0x", second);
                continue;
            }
            for (vestrel::CPCIDevice* third : children(second)) {
                line(" : CHILD3 : BN = 0x", third);
                if (third->GetHeaderType() == 0) {
                    port->AddChildPort(third);
                    line(" : CHILD3 ADDED : BN = 0x", third);
                }
            }
        }
    }
}

void CVSRPCIMarginControl::AddSiblingPorts(CVSRRCPort* port)
{
    std::uint8_t nbio = 0, core = 0, number = 0;
    port->GetPortDetails(nbio, core, number);
    for (const auto& other : m_portDevices) {
        if (other.get() == port)
            continue;
        std::uint8_t otherNbio = 0, otherCore = 0, otherNumber = 0;
        other->GetPortDetails(otherNbio, otherCore, otherNumber);
        if (otherNbio == nbio && otherCore == core)
            port->AddSiblingPort(other.get(), otherNumber);
    }
}

bool CVSRPCIMarginControl::GetPortCount(std::uint64_t* count)
{
    if (count)
        *count = m_portDevices.size();
    return count != nullptr;
}

CVSRRCPort* CVSRPCIMarginControl::GetPort(std::uint8_t index) const
{
    return index < m_portDevices.size() ? m_portDevices[index].get() : nullptr;
}

CVSRPciePortMargin* CVSRPCIMarginControl::GetPortMargin(std::uint8_t index) const
{
    auto found = m_portMargins.find(index);
    return found == m_portMargins.end() ? nullptr : found->second.get();
}

bool CVSRPCIMarginControl::GetPortDetails(std::uint32_t item, std::uint32_t port, std::uint32_t* value)
{
    CToolLog::Instance().Debug << "GetPortDetails" << "   " << __LINE__ << "    " << Name()
                               << "::EnumerateRCDevices m_portDevices.size() " << m_portDevices.size()
                               << "     portNum   " << std::hex << port << std::dec << std::endl;
    if (port >= m_portDevices.size() || !value)
        return false;
    CVSRRCPort* p = m_portDevices[port].get();
    if (item == 6) {
        LinkDetails details;
        p->GetLinkDetails(details, DETAIL_MAX_LINK_WIDTH);
        *value = details.maxLinkWidth;
    } else {
        p->GetMarginPortDetail(item, *value);
    }
    return true;
}

CVSRPciePortMargin* CVSRPCIMarginControl::MarginOf(std::uint8_t index)
{
    auto& slot = m_portMargins[index];
    if (!slot)
        slot = MakeMargin(m_portDevices[index].get());
    return slot.get();
}

std::int32_t CVSRPCIMarginControl::MarginPort(std::uint8_t port, std::uint8_t receiver, std::uint32_t laneMask,
                                              const char* reportName, std::int32_t marginBer)
{
    if (port >= m_portDevices.size())
        return -1;
    return MarginOf(port)->MarginLink(receiver, laneMask, reportName, marginBer);
}

std::int32_t CWDLPCIMarginControl::MarginPort(std::uint8_t, std::uint8_t, std::uint32_t, const char*, std::int32_t)
{
    std::cout << "1D margin not supported ..." << std::endl;
    return -1;
}

std::int32_t CVSRPCIMarginControl::MarginPort2D(std::uint8_t port, std::uint8_t receiver, std::uint32_t laneMask,
                                                const char* reportName, std::int32_t marginBer, std::uint64_t,
                                                std::int32_t)
{
    CToolLog::Instance().Debug << Name() << "::MarginPort2D... Entry    " << std::endl;
    if (port >= m_portDevices.size())
        return -1;
    CVSRPciePortMargin* margin = MarginOf(port);
    m_parameters.HandOver(*margin, 6);
    return margin->MarginLink2D(receiver, laneMask, reportName, marginBer);
}

bool CVSRPCIMarginControl::PCIEMarginSetParameter(std::uint32_t id, double* value, std::uint32_t)
{
    return m_parameters.Set(Name(), id, value);
}

bool CVSRPCIMarginControl::GetPciePortBDF(std::uint32_t core, std::uint32_t lane, std::uint32_t* portBdf,
                                          std::uint32_t* portIds, std::uint32_t* epBdf, std::uint32_t* epIds,
                                          std::string& vendorClass)
{
    CToolLog& log = CToolLog::Instance();
    for (std::uint32_t* out : {portBdf, portIds, epBdf, epIds})
        if (out)
            *out = 0;
    vendorClass.clear();
    if (lane > 15 || core > 1) {
        log.Error << "GetPciePortBDF" << "  " << __LINE__ << ", LinkIndex : " << core << ", LaneIndex : " << lane
                  << std::endl;
        return false;
    }
    for (const auto& port : m_portDevices) {
        if (port->GetCore() != core)
            continue;
        std::uint32_t mapping = 0, status = 0;
        port->ReadCoreRegister(0x500 + 2 * lane, &mapping, 2);
        port->ReadCoreRegister(g_LaneMappingStatusOffset + 2 * lane, &status, 2);
        log.Debug << "GetPciePortBDF" << " : " << __LINE__ << ", i : " << lane << std::hex
                  << ", TEMP_PCIE_PHYSICAL_LANE0_MAPPING  0x" << 0x500 + 2 * lane << ", PORT_NUM  0x" << (mapping & 0xF)
                  << ", LANE_NUM  0x" << ((mapping >> 4) & 0xF) << ", TEMP_PCIE_PHYSICAL_LANE0_MAPPING_STATUS  0x"
                  << g_LaneMappingStatusOffset + 2 * lane << ", PORT_NUM  0x" << (status & 0xF) << ", LANE_NUM  0x"
                  << ((status >> 4) & 0xF) << std::dec << std::endl;
        if ((status & 0xF) != port->GetRCPort())
            continue;
        log.Debug << "GetPciePortBDF" << " : " << __LINE__ << " [FOUND PCIe PORT], i : " << lane << std::hex
                  << ", PORT_NUM  0x" << (status & 0xF) << ", LANE_NUM  0x" << ((status >> 4) & 0xF) << std::dec
                  << std::endl;
        if (vestrel::CPCIDevice* own = port->GetPortPCIDevice()) {
            if (portBdf)
                *portBdf = location(own);
            if (portIds)
                *portIds = ids(own);
        }
        // One endpoint is reported: the last in the child list, the one the report names.
        vestrel::CPCIDevice* endpoint = nullptr;
        for (vestrel::CPCIDevice* child : port->GetChildPorts())
            if (child && child->GetHeaderType() == 0)
                endpoint = child;
        if (endpoint) {
            if (epBdf)
                *epBdf = location(endpoint);
            if (epIds)
                *epIds = ids(endpoint);
            vestrel::CPCIDevice named(endpoint->m_nSegment, endpoint->m_nBus, endpoint->m_nDevice,
                                      endpoint->m_nFunction);
            vendorClass = named.m_sDescription;
            log.Debug << "GetPciePortBDF" << " : " << __LINE__ << " [vendorClass] : " << vendorClass << std::endl;
        }
        return true;
    }
    return true;
}
