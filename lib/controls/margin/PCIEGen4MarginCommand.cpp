#include "controls/margin/PCIEGen4MarginCommand.h"

#include "access/ToolLog.h"
#include "controls/margin/PCIERCPort.h"
#include "platform/Platform.h"

#include <map>

std::uint16_t CPCIEGen4MarginCommand::s_marginCapOffset = CPCIEGen4MarginCommand::kDefaultMarginCapOffset;

namespace {

const std::map<std::int32_t, CPCIEGen4MarginCommand::MarginConfig>& commandTable()
{
    static const std::map<std::int32_t, CPCIEGen4MarginCommand::MarginConfig> table = {
        {0, {7, 0x9C, 0xFF, "No Command"}},
        {1, {1, 0xFF, 0xFF, "Access Retimer"}},
        {2, {1, 0x88, 0x1F, "Margin Cap"}},
        {3, {1, 0x89, 0x7F, "Num Volt Steps"}},
        {4, {1, 0x8A, 0x3F, "Num Timing Steps"}},
        {5, {1, 0x8B, 0x7F, "Max Timing Offset"}},
        {6, {1, 0x8C, 0x7F, "Max Vol Offset"}},
        {7, {1, 0x8D, 0x3F, "Sample Rate Volt"}},
        {8, {1, 0x8E, 0x3F, "Sample Rate Time"}},
        {9, {1, 0x8F, 0x7F, "Sample Count"}},
        {10, {1, 0x90, 0x1F, "Max Lanes"}},
        {11, {1, 0x91, 0xFF, "Reserved"}},
        {12, {2, 0xFF, 0x3F, "Set Error Count Limit"}},
        {13, {2, 0x0F, 0xFF, "Go To Normal"}},
        {14, {2, 0x55, 0xFF, "Clear Error Log"}},
        {15, {3, 0xFF, 0xFF, "Step Timing"}},
        {16, {4, 0xFF, 0xFF, "Step Volt"}},
        {17, {5, 0xFF, 0xFF, "Vendor"}},
    };
    return table;
}

} // namespace

std::int32_t CPCIEGen4MarginCommand::GetMarginConfig(std::int32_t id, MarginConfig& row)
{
    const auto& table = commandTable();
    auto found = table.find(id);
    if (found == table.end())
        return 0;
    row = found->second;
    return 1;
}

CPCIEGen4MarginCommand::CPCIEGen4MarginCommand(Command id, CPCIERCPort* port, const MarginConfig& config,
                                               std::uint8_t reverseLanes, std::uint8_t laneCount)
    : m_id(id),
      m_marginType(config.marginType),
      m_payload(config.payload),
      m_name(config.name),
      m_responseMask(config.responseMask),
      m_pPort(port),
      m_reverseLanes(reverseLanes),
      m_laneCount(laneCount)
{
}

std::int32_t CPCIEGen4MarginCommand::Execute(std::uint8_t receiver, std::uint8_t payload, std::uint8_t lane,
                                             std::uint8_t& responsePayload)
{
    if (WriteCommand(receiver, payload, lane) != 0)
        return -1;
    hvx::platform::Platform::current().clock().sleepMicroseconds(10);
    std::uint8_t outReceiver = 0, outType = 0;
    return ReadResponse(lane, receiver, outReceiver, outType, responsePayload);
}

int CPCIEGen4MarginCommand::RegisterLane(std::uint8_t lane) const
{
    // A lane past the capability's 32 lane registers, or past the active lanes of a reversed port (whose
    // mirror would wrap), would reach configuration registers that do not belong to the capability.
    if (lane >= kRegisterLanes || (m_reverseLanes && lane >= m_laneCount))
        return -1;
    return m_reverseLanes ? std::uint8_t(m_laneCount - 1 - lane) : lane;
}

std::int32_t CPCIEGen4MarginCommand::WriteCommand(std::uint8_t receiver, std::uint8_t payload, std::uint8_t lane)
{
    CToolLog& log = CToolLog::Instance();
    if ((m_id == NO_COMMAND && receiver != 0) || (m_id == ACCESS_RETIMER && receiver != 2 && receiver != 4)) {
        log.Error << "CPCIEGen4MarginCommand::WriteRegister " << " Margin Command = " << m_name
                  << " with Receiver Number = " << unsigned(receiver) << " combination not valid." << std::endl;
        return -2;
    }
    const int registerLane = RegisterLane(lane);
    if (registerLane < 0) {
        log.Error << "CPCIEGen4MarginCommand::WriteRegister " << " Margin Command = " << m_name
                  << " Lane: " << unsigned(lane) << " has no margining register (lane count "
                  << unsigned(m_laneCount) << ")." << std::endl;
        return -2;
    }
    std::uint8_t value = 0;
    GetPayload(payload, value);
    log.Debug << " Write command " << m_name << " Lane: " << unsigned(lane) << " Receiver_number "
              << unsigned(receiver) << " Margin Type " << std::hex << unsigned(m_marginType) << " Margin Payload "
              << unsigned(value) << std::dec << std::endl;
    const std::uint32_t dword = std::uint32_t(value) * 256 + (m_marginType & 7u) * 8 + (receiver & 7u);
    m_pPort->WritePCIReg32(std::uint16_t(s_marginCapOffset + 8 + 4 * registerLane), dword);
    return 0;
}

bool CPCIEGen4MarginCommand::ReadStatus(std::uint8_t lane, std::uint8_t receiver, std::uint8_t& outReceiver,
                                        std::uint8_t& outType, std::uint8_t& outPayload)
{
    CToolLog& log = CToolLog::Instance();
    const int registerLane = RegisterLane(lane);
    if (registerLane < 0) {
        log.Error << "CPCIEGen4MarginCommand::ReadStatus Lane: " << unsigned(lane)
                  << " has no margining register (lane count " << unsigned(m_laneCount) << ")." << std::endl;
        return false;
    }
    std::uint16_t laneSamples[2] = {}, mirrorSamples[2] = {};
    for (auto& sample : laneSamples)
        sample = m_pPort->ReadPCIReg16(std::uint16_t(s_marginCapOffset + 0x0A + 4 * lane));
    if (m_reverseLanes)
        for (auto& sample : mirrorSamples)
            sample = m_pPort->ReadPCIReg16(std::uint16_t(s_marginCapOffset + 0x0A + 4 * registerLane));
    const std::uint16_t* tested = m_reverseLanes ? mirrorSamples : laneSamples;
    const int count = receiver == 0 || receiver == 6 ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        const std::uint16_t sample = tested[i];
        if (((sample >> 3) & 7u) == m_marginType && (sample & 7u) == receiver) {
            outReceiver = std::uint8_t(sample & 7u);
            outType = std::uint8_t((sample >> 3) & 7u);
            outPayload = std::uint8_t(sample >> 8);
            log.Debug << " Margin Status: Receiver Number " << unsigned(outReceiver) << std::endl;
            log.Debug << " Margin Status: Margin Type " << unsigned(outType) << std::endl;
            log.Debug << " Margin Status: Margin Payload " << unsigned(outPayload) << std::endl;
            return true;
        }
    }
    for (int i = 0; i < 2; ++i)
        log.Debug << " Lane Status Resp Payload [ " << i << " ] :" << std::hex << laneSamples[i] << std::dec
                  << std::endl;
    for (int i = 0; i < 2; ++i)
        log.Debug << " Reverse Lane Status Resp Payload [ " << i << " ] :" << std::hex << mirrorSamples[i]
                  << std::dec << std::endl;
    return false;
}

std::int32_t CPCIEGen4MarginCommand::ReadResponse(std::uint8_t lane, std::uint8_t receiver, std::uint8_t& outReceiver,
                                                  std::uint8_t& outType, std::uint8_t& outPayload)
{
    std::int32_t result = -1;
    if (ReadStatus(lane, receiver, outReceiver, outType, outPayload) && CheckResponse(outType, outPayload) &&
        outReceiver == receiver) {
        outPayload &= m_responseMask;
        result = 0;
    }
    CToolLog::Instance().Debug << " ReadResponse : lane " << unsigned(lane) << ", respPayload :" << std::hex
                               << unsigned(outPayload) << std::dec << std::endl;
    return result;
}

std::int32_t CPCIEGen4MarginCommand::GetPayload(std::uint8_t input, std::uint8_t& output)
{
    output = m_payload == 0xFF ? input : m_payload;
    return 1;
}

bool CPCIEGen4MarginCommand::CheckResponse(std::uint8_t type, std::uint8_t /*payload*/)
{
    return type == m_marginType;
}

std::int32_t CPCIEGen4SetErrLimitCommand::GetPayload(std::uint8_t input, std::uint8_t& output)
{
    output = std::uint8_t(input | 0xC0);
    return 1;
}

namespace {

bool checked(bool ok, const std::string& name)
{
    if (!ok)
        CToolLog::Instance().Debug << "Response check failed for " << name << std::endl;
    return ok;
}

} // namespace

bool CPCIEGen4SetErrLimitCommand::CheckResponse(std::uint8_t type, std::uint8_t payload)
{
    return checked(type == m_marginType && (payload & 0xC0) == 0xC0, m_name);
}

bool CPCIEGen4NormalSettingCommand::CheckResponse(std::uint8_t type, std::uint8_t payload)
{
    return checked(type == m_marginType && payload == m_payload, m_name);
}

bool CPCIEGen4ClearErrLogCommand::CheckResponse(std::uint8_t type, std::uint8_t payload)
{
    return checked(type == m_marginType && payload == m_payload, m_name);
}
