// Lane Margining commands on a Vessar or Wyndral root port: the lane's control register written through
// the port's margining capability (mirrored on a port whose lanes are reversed), its status read back
// twice and matched by receiver and margin type.
#pragma once

#include "controls/margin/PCIEGen4MarginCommand.h"

#include <cstdint>

class CVSRRCPort;

// The Tolmira form of a command class of the margining core: Base gives the payload and response
// checks of the command, this class the register access on the root port.
template <class Base>
class CTolmiraMarginCommand : public Base {
public:
    CTolmiraMarginCommand(CPCIEGen4MarginCommand::Command id, CVSRRCPort* port,
                          const CPCIEGen4MarginCommand::MarginConfig& row, std::uint8_t reverseLanes,
                          std::uint8_t linkWidth, const char* className);

    // 0 written; -2 receiver not valid for the command; -1 no margining capability, or a lane outside
    // the port's link (nothing written, an Error line).
    std::int32_t WriteCommand(std::uint8_t receiver, std::uint8_t payload, std::uint8_t lane) override;
    bool ReadStatus(std::uint8_t lane, std::uint8_t receiver, std::uint8_t& outReceiver, std::uint8_t& outType,
                    std::uint8_t& outPayload) override;
    CVSRRCPort* GetPort() const { return m_pRootPort; }
    std::uint8_t GetMaxLinkWidth() const { return m_MaxLinkWidth; }

    // The piece-wise name of the core's WriteCommand.
    std::int32_t WriteRegister(std::uint8_t receiver, std::uint8_t payload, std::uint8_t lane)
    {
        return WriteCommand(receiver, payload, lane);
    }

protected:
    // The register lane of a lane: mirrored when the port reports lane reversal 1; -1 outside the link.
    int RegisterLane(std::uint8_t lane, const char* operation);

    CVSRRCPort* m_pRootPort;
    std::uint8_t m_MaxLinkWidth;
    const char* m_className;
};

#define HVX_TOLMIRA_COMMAND(Name, Base)                                                                              \
    class Name : public CTolmiraMarginCommand<Base> {                                                                \
    public:                                                                                                          \
        Name(CPCIEGen4MarginCommand::Command id, CVSRRCPort* port, const CPCIEGen4MarginCommand::MarginConfig& row, \
             std::uint8_t reverseLanes, std::uint8_t linkWidth)                                                      \
            : CTolmiraMarginCommand<Base>(id, port, row, reverseLanes, linkWidth, kClassName)                        \
        {                                                                                                            \
        }                                                                                                            \
        static constexpr const char* kClassName = #Name;                                                             \
    }

HVX_TOLMIRA_COMMAND(CVSRMarginCommand, CPCIEGen4MarginCommand);
HVX_TOLMIRA_COMMAND(CVSRSetErrLimitCommand, CPCIEGen4SetErrLimitCommand);
HVX_TOLMIRA_COMMAND(CVSRNormalSettingCommand, CPCIEGen4NormalSettingCommand);
HVX_TOLMIRA_COMMAND(CVSRClearErrLogCommand, CPCIEGen4ClearErrLogCommand);
HVX_TOLMIRA_COMMAND(CWDLMarginCommand, CPCIEGen4MarginCommand);
HVX_TOLMIRA_COMMAND(CWDLSetErrLimitCommand, CPCIEGen4SetErrLimitCommand);
HVX_TOLMIRA_COMMAND(CWDLNormalSettingCommand, CPCIEGen4NormalSettingCommand);
HVX_TOLMIRA_COMMAND(CWDLClearErrLogCommand, CPCIEGen4ClearErrLogCommand);

#undef HVX_TOLMIRA_COMMAND

extern template class CTolmiraMarginCommand<CPCIEGen4MarginCommand>;
extern template class CTolmiraMarginCommand<CPCIEGen4SetErrLimitCommand>;
extern template class CTolmiraMarginCommand<CPCIEGen4NormalSettingCommand>;
extern template class CTolmiraMarginCommand<CPCIEGen4ClearErrLogCommand>;
