// Lane Margining at the Receiver commands: one row of the process-wide command table, written to a
// lane's Margining Lane Control register and answered in its Margining Lane Status register.
#pragma once

#include <cstdint>
#include <string>

class CPCIERCPort;

class CPCIEGen4MarginCommand {
public:
    enum Command : std::int32_t {
        NO_COMMAND = 0,
        ACCESS_RETIMER,
        MARGIN_CAP,
        NUM_VOLT_STEPS,
        NUM_TIMING_STEPS,
        MAX_TIMING_OFFSET,
        MAX_VOLT_OFFSET,
        SAMPLE_RATE_VOLT,
        SAMPLE_RATE_TIME,
        SAMPLE_COUNT,
        MAX_LANES,
        RESERVED,
        SET_ERROR_COUNT_LIMIT,
        GO_TO_NORMAL,
        CLEAR_ERROR_LOG,
        STEP_TIMING,
        STEP_VOLT,
        VENDOR,
        COMMAND_COUNT
    };

    struct MarginConfig {
        std::uint8_t marginType = 0;
        std::uint8_t payload = 0;
        std::uint8_t responseMask = 0;
        std::string name;
    };

    CPCIEGen4MarginCommand(Command id, CPCIERCPort* port, const MarginConfig& config, std::uint8_t reverseLanes,
                           std::uint8_t laneCount);
    virtual ~CPCIEGen4MarginCommand() = default;

    // Writes the command, waits 10 us and reads the answer: 0 accepted, -1 otherwise.
    virtual std::int32_t Execute(std::uint8_t receiver, std::uint8_t payload, std::uint8_t lane,
                                 std::uint8_t& responsePayload);
    // 0 written; -2 receiver not valid for the command, or a lane outside the capability's registers.
    virtual std::int32_t WriteCommand(std::uint8_t receiver, std::uint8_t payload, std::uint8_t lane);
    virtual std::int32_t ReadResponse(std::uint8_t lane, std::uint8_t receiver, std::uint8_t& outReceiver,
                                      std::uint8_t& outType, std::uint8_t& outPayload);
    virtual std::int32_t GetPayload(std::uint8_t input, std::uint8_t& output);
    virtual bool CheckResponse(std::uint8_t type, std::uint8_t payload);
    virtual bool ReadStatus(std::uint8_t lane, std::uint8_t receiver, std::uint8_t& outReceiver,
                            std::uint8_t& outType, std::uint8_t& outPayload);

    Command GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    std::uint8_t GetMarginType() const { return m_marginType; }

    // Copies the row of the id; 0 (row untouched) for an id outside the table.
    static std::int32_t GetMarginConfig(std::int32_t id, MarginConfig& row);

    // Configuration offset of the port's Lane Margining capability, shared by every command.
    static std::uint16_t s_marginCapOffset;
    static constexpr std::uint16_t kDefaultMarginCapOffset = 0x440;
    static constexpr unsigned kRegisterLanes = 32;

protected:
    // The register lane of a lane (mirrored on reversed ports), or -1 when it lies outside the registers.
    int RegisterLane(std::uint8_t lane) const;

    Command m_id;
    std::uint8_t m_marginType;
    std::uint8_t m_payload;
    std::string m_name;
    std::uint8_t m_responseMask;
    CPCIERCPort* m_pPort;
    std::uint8_t m_reverseLanes;
    std::uint8_t m_laneCount;
};

class CPCIEGen4SetErrLimitCommand : public CPCIEGen4MarginCommand {
public:
    using CPCIEGen4MarginCommand::CPCIEGen4MarginCommand;
    std::int32_t GetPayload(std::uint8_t input, std::uint8_t& output) override;
    bool CheckResponse(std::uint8_t type, std::uint8_t payload) override;
};

class CPCIEGen4NormalSettingCommand : public CPCIEGen4MarginCommand {
public:
    using CPCIEGen4MarginCommand::CPCIEGen4MarginCommand;
    bool CheckResponse(std::uint8_t type, std::uint8_t payload) override;
};

class CPCIEGen4ClearErrLogCommand : public CPCIEGen4MarginCommand {
public:
    using CPCIEGen4MarginCommand::CPCIEGen4MarginCommand;
    bool CheckResponse(std::uint8_t type, std::uint8_t payload) override;
};
