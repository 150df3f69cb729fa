// The command and data-table control: command registry, id operations, boot-up and reference clocks and
// the data-table access by kind.
#include "vbios/BranoxCmdDataControl.h"

#include <algorithm>
#include <cstring>

#include "access/DevicePorts.h"
#include "access/ToolLog.h"
#include "vbios/BranoxCommands.h"
#include "vbios/BranoxDataControls.h"
#include "vbios/VbiosExec.h"
#include "vbios/VbiosImage.h"

namespace {
BranoxImage imageOf(hvx::access::VbiosDevicePort* device)
{
    return device ? BranoxImage{device->GetVBIOSImage(), device->GetVBIOSImageSize()} : BranoxImage{};
}
} // namespace

CBranoxCmdDataControl::CBranoxCmdDataControl(hvx::access::VbiosDevicePort* device) : m_pDevice(device) {}

CBranoxCmdDataControl::~CBranoxCmdDataControl()
{
    for (auto& entry : m_Commands)
        delete entry.second;
    m_Commands.clear();
    m_Ids.clear();
}

bool CBranoxCmdDataControl::ExecuteBranoxCommand(BranoxExecParams* exec, std::uint32_t index)
{
    return BranoxExecOnDevice(m_pDevice, exec, index, "CBranoxCmdDataControl::ExecuteBranoxCommand()",
                              ", command table parsing started.");
}

bool CBranoxCmdDataControl::AddCommand(CBranoxCommand* command)
{
    if (command == nullptr)
        return false;
    auto& log = CToolLog::Instance();
    const auto index = static_cast<std::int32_t>(command->GetTableIndex());
    if (m_Commands.count(index) != 0) {
        log.Debug << "CBranoxCmdDataControl::AddCommand() - command Index = " << index << " already exists, not added"
                  << std::endl;
        delete command;
        return false;
    }
    m_Commands[index] = command;
    m_Ids[static_cast<std::int32_t>(command->GetCommandId())] = index;
    log.Debug << "CBranoxCmdDataControl::AddCommand() - adding command Index = " << index
              << ", ID = " << command->GetCommandId() << std::endl;
    return true;
}

bool CBranoxCmdDataControl::ExecuteCommand(std::uint32_t index, const std::vector<std::uint32_t>& inputs,
                                           std::vector<std::uint32_t>& outputs)
{
    auto found = m_Commands.find(static_cast<std::int32_t>(index));
    return found != m_Commands.end() && found->second->Execute(inputs, outputs);
}

void CBranoxCmdDataControl::Initialize()
{
    auto& log = CToolLog::Instance();
    const BranoxImage image = imageOf(m_pDevice);
    if (const std::uint32_t header = image.data ? image.romHeader() : 0) {
        log.Debug << "BranoxCmdDataControl: BranoxHeader content_revision = " << unsigned(image.data[header + 3])
                  << std::endl;
        log.Debug << "BranoxCmdDataControl: BranoxHeader format_revision = " << unsigned(image.data[header + 2])
                  << std::endl;
        m_nMasterDataEntries = image.masterDataEntries();
    }
    if (m_nMasterDataEntries) {
        std::uint16_t entry = 0;
        // An absent table is no firmware information: the image's first bytes are no clocks.
        if (image.masterDataEntry(4, entry) && entry != 0 && image.contains(entry, 4))
            m_pFirmwareInfo = image.data + entry;
    }
    m_pVoltageDataControl.reset(CreateVoltageDataControl(this, m_pDevice));
    m_pMemoryDataControl.reset(CreateMemoryDataControl(this, m_pDevice));
    AddCommand(new CAsicInitCommand(this, 0, 4));
    AddCommand(new CSetEngineClock(this, 10, 0));
    AddCommand(new CSetMemoryClock(this, 11, 2));
    AddCommand(new CGetEngineClock(this, 48, 1));
    AddCommand(new CGetMemoryClock(this, 47, 3));
    AddCommand(new CDynamicMemorySettings(this, 63, 16));
    AddCommand(new CMemoryTraining(this, 64, 17));
    AddCommand(new CSetDceClock(this, 46, 11));
}

CBranoxCommand* CBranoxCmdDataControl::commandForId(std::uint32_t id)
{
    auto index = m_Ids.find(static_cast<std::int32_t>(id));
    if (index == m_Ids.end())
        return nullptr;
    auto command = m_Commands.find(index->second);
    return command == m_Commands.end() ? nullptr : command->second;
}

namespace {
bool runId(CBranoxCommand* command, const std::vector<std::uint32_t>& inputs, std::vector<std::uint32_t>& outputs)
{
    return command != nullptr && command->Execute(inputs, outputs);
}
} // namespace

bool CBranoxCmdDataControl::GetEngineClock(std::uint32_t* value, bool current)
{
    if (!current) {
        std::uint32_t engine = 0, memory = 0;
        if (!GetBootUpClocks(&engine, &memory))
            return false;
        if (value)
            *value = engine;
        return true;
    }
    std::vector<std::uint32_t> out;
    if (!runId(commandForId(1), {}, out) || out.empty())
        return false;
    if (value)
        *value = out[0];
    return true;
}

bool CBranoxCmdDataControl::GetMemoryClock(std::uint32_t* value, bool current)
{
    if (!current) {
        std::uint32_t engine = 0, memory = 0;
        if (!GetBootUpClocks(&engine, &memory))
            return false;
        if (value)
            *value = memory;
        return true;
    }
    std::vector<std::uint32_t> out;
    if (!runId(commandForId(3), {}, out) || out.empty())
        return false;
    if (value)
        *value = out[0];
    return true;
}

bool CBranoxCmdDataControl::SetEngineClock(const std::uint32_t* value)
{
    if (value == nullptr || *value == 0)
        return false;
    std::vector<std::uint32_t> out;
    return runId(commandForId(0), {*value}, out);
}

bool CBranoxCmdDataControl::SetMemoryClock(const std::uint32_t* value)
{
    if (value == nullptr || *value == 0)
        return false;
    std::vector<std::uint32_t> out;
    return runId(commandForId(2), {*value}, out);
}

bool CBranoxCmdDataControl::SetDceClock(const std::uint32_t* value)
{
    if (value == nullptr || *value == 0)
        return false;
    std::vector<std::uint32_t> out;
    return runId(commandForId(11), {*value, 0, 8}, out);
}

bool CBranoxCmdDataControl::AsicInit(std::uint32_t engine, std::uint32_t memory, std::uint32_t engineFlags,
                                     std::uint32_t memoryFlags)
{
    std::vector<std::uint32_t> out;
    return runId(commandForId(4), {engine, memory, engineFlags, memoryFlags}, out);
}

bool CBranoxCmdDataControl::ExecuteCommand5(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2, std::uint32_t v3,
                                            std::uint32_t v4, std::uint32_t v5, std::uint32_t v6)
{
    std::vector<std::uint32_t> out;
    return runId(commandForId(5), {v0, v1 & 0xFF, v2 & 0xFF, v3 & 0xFF, v4 & 0xFF, v5 & 0xFF, v6 & 0xFF}, out);
}

bool CBranoxCmdDataControl::DynamicMemorySettings(std::uint32_t value, std::uint32_t mode)
{
    std::vector<std::uint32_t> out;
    return runId(commandForId(16), {value, mode}, out);
}

bool CBranoxCmdDataControl::MemoryTraining()
{
    std::vector<std::uint32_t> out;
    return runId(commandForId(17), {0}, out);
}

bool CBranoxCmdDataControl::GetBootUpClocks(std::uint32_t* engine, std::uint32_t* memory)
{
    auto& log = CToolLog::Instance();
    const BranoxImage image = imageOf(m_pDevice);
    std::uint32_t e = 0, m = 0;
    const std::uint64_t table = m_pFirmwareInfo && image.data ? static_cast<std::uint64_t>(m_pFirmwareInfo - image.data)
                                                              : 0;
    if (!m_pFirmwareInfo || !image.read32(table + 8, e) || !image.read32(table + 12, m)) {
        log.Debug << "CBranoxCmdDataControl::GetBootUpClocks: Failed to Get firmware Info" << std::endl;
        return false;
    }
    *engine = e;
    *memory = m;
    log.Debug << "CBranoxCmdDataControl::GetBootUpClocks Eng Clock: " << e << " MemClock:" << m << std::endl;
    return true;
}

bool CBranoxCmdDataControl::GetCoreRefClock(std::uint32_t* value)
{
    auto& log = CToolLog::Instance();
    const BranoxImage image = imageOf(m_pDevice);
    if (!image.data || !m_nMasterDataEntries)
        return false;
    const std::uint32_t table = image.dataTable(8);
    std::uint32_t clock = 0;
    if (table == 0 || !image.read32(table + 16u, clock))
        return false;
    log.Debug << "BranoxCmdDataControl: GetCoreRefClock SMUInfoTable: " << static_cast<const void*>(image.data + table)
              << std::endl;
    log.Debug << "BranoxCmdDataControl: SMUInfoTable Content Version: " << unsigned(image.data[table + 3]) << std::endl;
    log.Debug << "BranoxCmdDataControl: SMUInfoTable Format Version: " << unsigned(image.data[table + 2]) << std::endl;
    *value = clock;
    log.Debug << "BranoxCmdDataControl: GetCoreRefClock RefClock: " << clock << std::endl;
    return true;
}

bool CBranoxCmdDataControl::GetReferenceClock(std::uint32_t* value, std::uint32_t kind)
{
    if (value == nullptr)
        return false;
    if (kind == 0)
        return GetCoreRefClock(value);
    const BranoxImage image = imageOf(m_pDevice);
    if (!image.data || !m_nMasterDataEntries)
        return false;
    if (kind == 1) {
        const std::uint32_t table = image.dataTable(24);
        std::uint32_t v = 0;
        if (table == 0 || !image.read32(table + 28u, v))
            return false;
        *value = v;
        return true;
    }
    if (kind == 2) {
        const std::uint32_t table = image.dataTable(27);
        std::uint16_t v = 0;
        if (table == 0 || !image.read16(table + 14u, v))
            return false;
        *value = v;
        return true;
    }
    return false;
}

const std::uint8_t* CBranoxCmdDataControl::GetFirmwareInfo()
{
    return m_pFirmwareInfo;
}

const std::uint8_t* CBranoxCmdDataControl::GetGavrelTable()
{
    const BranoxImage image = imageOf(m_pDevice);
    if (!image.data || !m_nMasterDataEntries)
        return nullptr;
    const std::uint32_t table = image.dataTable(15);
    return table ? image.data + table : nullptr;
}

const std::uint8_t* CBranoxCmdDataControl::GetDataTable(std::uint32_t kind)
{
    static const std::int32_t kEntries[18] = {0, -1, 4, 6, 8, 11, 12, -1, 15, 22, 23, 24, 27, 28, 30, 31, 32, 2};
    if (kind > 17 || kEntries[kind] < 0)
        return nullptr;
    const BranoxImage image = imageOf(m_pDevice);
    if (!image.data || !m_nMasterDataEntries)
        return nullptr;
    const std::uint32_t table = image.dataTable(static_cast<std::uint32_t>(kEntries[kind]));
    return table ? image.data + table : nullptr;
}

std::uint32_t CBranoxCmdDataControl::CopyDataTable(std::uint32_t kind, std::uint32_t count, void* destination)
{
    if (count == 0 || destination == nullptr)
        return 0;
    const std::uint8_t* table = GetDataTable(kind);
    if (table == nullptr)
        return 0;
    const BranoxImage image = imageOf(m_pDevice);
    const std::uint32_t left = image.size - static_cast<std::uint32_t>(table - image.data);
    const std::uint32_t n = std::min(count, left);
    std::memcpy(destination, table, n);
    return n;
}

std::uint32_t CBranoxCmdDataControl::GetCommandTableIndex(std::uint32_t number)
{
    static const std::uint32_t kMap[25] = {0,  4,  10, 11, 12, 13, 34, 35, 41, 42, 46, 47, 48,
                                           49, 50, 54, 60, 61, 63, 64, 67, 69, 76, 78, 80};
    return number > 24 ? 0xFFFFFFFFu : kMap[number];
}
