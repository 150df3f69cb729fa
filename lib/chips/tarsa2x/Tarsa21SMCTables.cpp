// Firmware tables of the Tarsa2x firmware moved through its tools area in frame-buffer memory.
#include <algorithm>
#include <cstring>
#include <map>
#include <ostream>
#include <vector>

#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "controls/mc/McControl.h"
#include "platform/Platform.h"

namespace {
constexpr std::uint32_t kMsgGetToolsDramAddrHigh = 0x7;
constexpr std::uint32_t kMsgGetToolsDramAddrLow = 0x8;
constexpr std::uint32_t kMsgTransferTableSmu2Dram = 0x9;
constexpr std::uint32_t kMsgTransferTableDram2Smu = 0xA;
// Identifier 6 is the table the firmware answers in place.
constexpr std::uint32_t kTableAnsweredInPlace = 6;

const std::map<std::uint32_t, std::uint32_t>& tableIndexes()
{
    static const std::map<std::uint32_t, std::uint32_t> map{{0, 0}, {5, 4}, {6, 9}};
    return map;
}

// Holds the tools-area lock of one GPU for a scope.
class ToolsAreaLock {
public:
    explicit ToolsAreaLock(std::uint32_t gpu)
        : m_id(RESOURCE_LOCK_SMU_DATA_GPU + static_cast<ResourceLockId>(gpu)),
          m_locked(CHWService::GetInstance().m_pResourceManager->Lock(m_id))
    {
    }
    ~ToolsAreaLock()
    {
        if (m_locked)
            CHWService::GetInstance().m_pResourceManager->Unlock(m_id);
    }
    ToolsAreaLock(const ToolsAreaLock&) = delete;
    ToolsAreaLock& operator=(const ToolsAreaLock&) = delete;
    bool locked() const { return m_locked; }

private:
    ResourceLockId m_id;
    bool m_locked;
};
} // namespace

bool CTarsa21SMCControl::MapTableId(std::uint32_t table, std::uint32_t& index)
{
    index = 12;
    const auto& map = tableIndexes();
    const auto it = map.find(table);
    if (it == map.end())
        return false;
    index = it->second;
    return true;
}

std::uint64_t CTarsa21SMCControl::nowMicroseconds() const
{
    std::uint64_t seconds = 0, microseconds = 0;
    if (!hvx::platform::Platform::current().clock().timeOfDay(seconds, microseconds))
        return 0;
    return seconds * 1000000u + microseconds;
}

bool CTarsa21SMCControl::GetTableOffsetInFB()
{
    std::uint32_t high = 0, low = 0;
    if (!send_test_cmd_return_value(kMsgGetToolsDramAddrHigh, nullptr, &high) ||
        !send_test_cmd_return_value(kMsgGetToolsDramAddrLow, nullptr, &low))
        return false;
    const std::uint64_t address = static_cast<std::uint64_t>(high) << 32 | low;
    if (address == 0 || address == ~0ull) {
        CToolLog::Instance().Error
            << "CTarsa21SMCControl::GetTableOffsetInFB() - Invalid Tools Dram Address returned by SMU!, address = 0x"
            << std::hex << address << std::dec << std::endl;
        return false;
    }
    CMcControl* mc = m_pDevice->GetMcControl();
    std::uint64_t offset = 0;
    if (mc == nullptr || !mc->ConvertMcAddressToFrameBufferOffset(address, &offset))
        return false;
    m_nTableOffsetInFB = offset;
    return true;
}

bool CTarsa21SMCControl::checkTable(const char* operation, std::uint32_t table, std::uint32_t offset,
                                    std::uint32_t length, std::uint32_t& index)
{
    auto& log = CToolLog::Instance();
    if (table >= TABLE_COUNT || !MapTableId(table, index)) {
        log.Error << "CTarsa21SMCControl::" << operation << "() - Invalid SMU table specified : " << table
                  << std::endl;
        return false;
    }
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + length;
    if (m_TableSizes[table] == 0 || m_TableSizes[table] < end) {
        log.Error << "CTarsa21SMCControl::" << operation << "() - Request out of table bounds for table : " << table
                  << std::endl;
        return false;
    }
    if (!m_TableBuffers[table]) {
        m_TableBuffers[table] = std::make_unique<std::uint8_t[]>(m_TableSizes[table]);
        std::memset(m_TableBuffers[table].get(), 0, m_TableSizes[table]);
    }
    return true;
}

bool CTarsa21SMCControl::TransferFirmwareTable(bool fromFirmware, std::uint32_t firmwareIndex, std::uint8_t* buffer,
                                               std::uint32_t size, std::uint32_t readBack)
{
    if (buffer == nullptr || size == 0 || size % 4 != 0)
        return false;
    ToolsAreaLock lock(m_pDevice->GetGraphicsIndex());
    if (!lock.locked())
        return false;
    if (m_nTableOffsetInFB == 0 && !GetTableOffsetInFB())
        return false;
    std::uint32_t index = firmwareIndex;
    if (fromFirmware) {
        if (!send_test_cmd_return_value(kMsgTransferTableSmu2Dram, &index, nullptr))
            return false;
        // Into scratch first, so that a failed read leaves the caller's copy as it was.
        std::vector<std::uint8_t> scratch(size);
        if (!m_pDevice->MemRead(m_nTableOffsetInFB, scratch.data(), size, 4))
            return false;
        std::memcpy(buffer, scratch.data(), size);
        return true;
    }
    if (!m_pDevice->MemWrite(m_nTableOffsetInFB, buffer, size, 4))
        return false;
    if (!send_test_cmd_return_value(kMsgTransferTableDram2Smu, &index, nullptr))
        return false;
    readBack = std::min(readBack, size) & ~3u;
    if (readBack == 0)
        return true;
    std::vector<std::uint8_t> scratch(readBack);
    if (!m_pDevice->MemRead(m_nTableOffsetInFB, scratch.data(), readBack, 4))
        return false;
    std::memcpy(buffer, scratch.data(), readBack);
    return true;
}

bool CTarsa21SMCControl::CopyTableBytesFromSMC(std::uint32_t table, std::uint32_t offset, std::uint32_t length,
                                               std::uint8_t* destination, std::uint32_t, std::uint32_t maximumAge)
{
    std::uint32_t index = 0;
    if (!checkTable("CopyTableBytesFromSMC", table, offset, length, index))
        return false;
    if (destination == nullptr && length != 0)
        return false;
    std::uint8_t* host = m_TableBuffers[table].get();
    const std::uint64_t now = nowMicroseconds();
    // A table never transferred has no host copy to serve; the age is widened so that it cannot wrap.
    const std::uint64_t last = m_TableTransferTimes[table];
    if (last != 0 && now <= last + static_cast<std::uint64_t>(maximumAge) * 1000u) {
        std::memcpy(destination, host + offset, length);
        return true;
    }
    if (m_nTableOffsetInFB == 0 && !GetTableOffsetInFB()) {
        CToolLog::Instance().Error << "CTarsa21SMCControl::CopyTableBytesFromSMC() - Cannot obtain SMU table buffer "
                                      "offset."
                                   << std::endl;
        return false;
    }
    if (!TransferFirmwareTable(true, index, host, m_TableSizes[table]))
        return false;
    m_TableTransferTimes[table] = now;
    std::memcpy(destination, host + offset, length);
    return true;
}

bool CTarsa21SMCControl::CopyTableBytesToSMC(std::uint32_t table, std::uint32_t offset, std::uint32_t length,
                                             const std::uint8_t* source, std::uint32_t readBackLength)
{
    std::uint32_t index = 0;
    if (!checkTable("CopyTableBytesToSMC", table, offset, length, index))
        return false;
    if (source == nullptr && length != 0)
        return false;
    if (m_nTableOffsetInFB == 0 && !GetTableOffsetInFB()) {
        CToolLog::Instance().Error << "CTarsa21SMCControl::CopyTableBytesToSMC() - Cannot obtain SMU table buffer "
                                      "offset for table : "
                                   << table << std::endl;
        return false;
    }
    const std::uint32_t size = m_TableSizes[table];
    std::uint8_t* host = m_TableBuffers[table].get();
    std::memcpy(host + offset, source, length);
    // The read-back of the table answered in place: never more than the caller gave or the table holds.
    const std::uint32_t readBack =
        table == kTableAnsweredInPlace ? std::min({readBackLength, length, size}) : 0;
    std::vector<std::uint8_t> answer(host, host + size);
    if (!TransferFirmwareTable(false, index, answer.data(), size, (readBack + 3) & ~3u))
        return false;
    if (readBack != 0) {
        // The caller's buffer is const to the interface; the firmware's answer replaces its bytes in place.
        std::memcpy(const_cast<std::uint8_t*>(source), answer.data(), readBack);
    }
    m_TableTransferTimes[table] = nowMicroseconds();
    return true;
}
