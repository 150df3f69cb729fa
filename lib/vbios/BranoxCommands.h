// Command objects: each turns input values into one command table's parameter space and back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBranoxCmdDataControl;

class CBranoxCommand {
public:
    CBranoxCommand(CBranoxCmdDataControl* control, const char* name, std::uint32_t tableIndex = 0,
                   std::uint32_t commandId = 0)
        : m_sName(name), m_nTableIndex(tableIndex), m_nCommandId(commandId), m_pControl(control)
    {
    }
    virtual std::string GetName() const { return m_sName; }
    virtual std::uint32_t GetTableIndex() const { return m_nTableIndex; }
    virtual std::uint32_t GetCommandId() const { return m_nCommandId; }
    // Base: false.
    virtual bool Execute(const std::vector<std::uint32_t>& inputs, std::vector<std::uint32_t>& outputs);
    virtual ~CBranoxCommand() = default;

protected:
    // Runs the table on a zero-filled parameter space of the given size that fill() prepares; writes
    // "<name>::Execute() result = SUCCESS/FAILED" and answers the run's result. read() sees the space after a
    // successful run.
    template <class Fill, class Read>
    bool RunTable(std::uint32_t bytes, Fill&& fill, Read&& read);
    template <class Fill> bool RunTable(std::uint32_t bytes, Fill&& fill)
    {
        return RunTable(bytes, fill, [](const std::uint8_t*) {});
    }

    std::string m_sName;
    std::uint32_t m_nTableIndex;
    std::uint32_t m_nCommandId;
    CBranoxCmdDataControl* m_pControl;
};

#define BRANOX_COMMAND(Name)                                                                                           \
    class Name : public CBranoxCommand {                                                                               \
    public:                                                                                                            \
        explicit Name(CBranoxCmdDataControl* control, std::uint32_t tableIndex = 0, std::uint32_t commandId = 0)      \
            : CBranoxCommand(control, #Name, tableIndex, commandId)                                                    \
        {                                                                                                              \
        }                                                                                                              \
        bool Execute(const std::vector<std::uint32_t>& inputs, std::vector<std::uint32_t>& outputs) override;          \
    };

BRANOX_COMMAND(CAsicInitCommand)
BRANOX_COMMAND(CSetEngineClock)
BRANOX_COMMAND(CSetMemoryClock)
BRANOX_COMMAND(CGetEngineClock)
BRANOX_COMMAND(CGetMemoryClock)
BRANOX_COMMAND(CDynamicMemorySettings)
BRANOX_COMMAND(CMemoryTraining)
BRANOX_COMMAND(CSetDceClock)
BRANOX_COMMAND(CSetVoltage)
BRANOX_COMMAND(CReadEFuseValue)
BRANOX_COMMAND(CEnableCrtc)
BRANOX_COMMAND(CEnabledIspPowerGating)
BRANOX_COMMAND(CBlankCrtc)
BRANOX_COMMAND(CSetPixelClock)
BRANOX_COMMAND(CDigxEncoderControl)
BRANOX_COMMAND(CExternalEncoderControl)
BRANOX_COMMAND(CSetCrtcUsingDtdTiming)
BRANOX_COMMAND(CSelectCrtcSource)
BRANOX_COMMAND(CProcessI2cChannelTransaction)
BRANOX_COMMAND(CProcessAuxChannelTransaction)
BRANOX_COMMAND(CComputeGpuClockParam)
BRANOX_COMMAND(CDig1TransmitterControl)
BRANOX_COMMAND(CGetVoltageInfo)

#undef BRANOX_COMMAND
