// The I2C thermal and fan control: probing, register transactions, temperatures, tachometer and duty.
#include "controls/I2CThermalControl.h"

#include "access/ToolLog.h"
#include "controls/DeviceServices.h"
#include "controls/I2CControl.h"

#include <ios>
#include <mutex>

namespace {

struct Candidate {
    std::uint8_t address;
    const char* detecting;
};

const Candidate kCandidates[] = {
    {0x98, "CI2CThermalControl::CI2CThermalControl() - Detecting LM63 on DDC line "},
    {0x30, "CI2CThermalControl::CI2CThermalControl() - Detecting LM64 on DDC line "},
    {0x9C, "CI2CThermalControl::CI2CThermalControl() - Detecting LM64 on DDC line "},
    {0x5C, "CI2CThermalControl::CI2CThermalControl() - Detecting EMC2103 on DDC line "},
    {0x9A, "CI2CThermalControl::CI2CThermalControl() - Detecting LM89 on DDC line "},
};

constexpr std::uint32_t kMode = 1;

} // namespace

CI2CThermalControl::CI2CThermalControl(CGraphicsDevice* device, bool probe) : CThermalControl(device)
{
    if (!probe)
        return;
    Probe();
    CheckTDiodeConnection();
    auto& log = CToolLog::Instance();
    log.Debug << "CI2CThermalControl::CI2CThermalControl() - ThermalControlSupported = " << ThermalControlSupported
              << std::endl;
    log.Debug << "CI2CThermalControl::CI2CThermalControl() - FanControlSupported = " << FanControlSupported
              << std::endl;
}

CI2CThermalControl::~CI2CThermalControl() = default;

CI2CControl* CI2CThermalControl::I2C()
{
    return hvx::controls::I2CControlOf(m_pDevice);
}

bool CI2CThermalControl::Probe()
{
    CI2CControl* i2c = I2C();
    if (i2c == nullptr)
        return false;
    auto& log = CToolLog::Instance();
    const std::vector<std::int32_t> lines = i2c->m_vI2CLines;
    for (const Candidate& candidate : kCandidates) {
        for (std::int32_t line : lines) {
            log.Debug << candidate.detecting << line << std::endl;
            m_I2CLine = static_cast<std::uint32_t>(line);
            I2CAddress = candidate.address;
            std::uint8_t id = 0;
            ReadReg(0xFE, &id);
            const std::uint8_t expected = candidate.address == 0x5C ? 0x5D : 0x01;
            if (id != expected)
                continue;
            if (candidate.address == 0x30 || candidate.address == 0x9C) {
                LM64Detected = true;
                LM6xDetected = true;
                log.Debug << "CI2CThermalControl::CI2CThermalControl() - Detected LM64 on DDC line  " << std::hex
                          << line << std::dec << std::endl;
            } else if (candidate.address == 0x5C) {
                EMC2103Detected = true;
                log.Debug << "CI2CThermalControl::CI2CThermalControl() - Detected EMC2103 on DDC line  " << std::hex
                          << line << std::dec << std::endl;
            } else {
                LM6xDetected = true;
                log.Debug << "CI2CThermalControl::CI2CThermalControl() - Detected LM6x or compatible on DDC line  "
                          << std::hex << line << std::dec << std::endl;
            }
            break;
        }
        if (LM6xDetected || EMC2103Detected)
            return true;
    }
    m_I2CLine = 0;
    I2CAddress = 0;
    return false;
}

bool CI2CThermalControl::CheckTDiodeConnection()
{
    bool fanCheck = false;
    if (LM6xDetected) {
        std::uint8_t status = 0;
        ReadReg(0x02, &status);
        if (status & 0x04) {
            CToolLog::Instance().Warning << "CI2CThermalControl::CI2CThermalControl() - LM6x detected, but could be "
                                            "missing connections to TDIODE on ASIC."
                                         << std::endl;
        } else {
            ThermalControlSupported = true;
            TemperatureReadable = true;
            fanCheck = true;
        }
    } else if (EMC2103Detected) {
        ThermalControlSupported = true;
        TemperatureReadable = true;
        fanCheck = true;
    }
    if (fanCheck && GetRPMs() != 0) {
        FanControlSupported = true;
        FanSpeedReadable = true;
        GetManualRPMControl();
    }
    return true;
}

CI2CThermalControl::Step CI2CThermalControl::Transfer(std::uint8_t reg, std::uint8_t* value, bool selectLine)
{
    CI2CControl* i2c = I2C();
    if (i2c == nullptr)
        return Step::Line;
    std::lock_guard<std::recursive_mutex> guard(i2c->TransactionMutex());
    if (value)
        *value = 0;
    if (selectLine && !i2c->SetDDCLine(static_cast<std::int32_t>(m_I2CLine)))
        return Step::Line;
    std::uint32_t status = 0;
    const std::uint8_t bytes[2] = {I2CAddress, reg};
    i2c->DC_I2C_Setdata(2, bytes, kMode, &status);
    if (status != 0) {
        std::uint32_t ignored = 0;
        i2c->ReleaseI2CLine(&ignored);
        return Step::Write;
    }
    std::uint8_t byte = 0;
    i2c->DC_I2C_Getdata(static_cast<std::uint8_t>(I2CAddress | 1), 1, &byte, kMode, &status);
    if (status != 0) {
        std::uint32_t ignored = 0;
        i2c->ReleaseI2CLine(&ignored);
        return Step::Read;
    }
    if (value)
        *value = byte;
    i2c->ReleaseI2CLine(&status);
    return status != 0 ? Step::Release : Step::Ok;
}

bool CI2CThermalControl::ReadReg(std::uint8_t reg, std::uint8_t* value)
{
    CI2CControl* i2c = I2C();
    std::uint8_t dummy = 0;
    std::uint8_t& out = value ? *value : dummy;
    out = 0;
    if (i2c == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> guard(i2c->TransactionMutex());
    std::uint32_t all = 0;
    if (!i2c->SetDDCLine(static_cast<std::int32_t>(m_I2CLine)))
        all |= 0x8;
    std::uint32_t status = 0;
    const std::uint8_t bytes[2] = {I2CAddress, reg};
    i2c->DC_I2C_Setdata(2, bytes, kMode, &status);
    all |= status;
    std::uint8_t byte = 0;
    status = 0;
    if (all == 0) {
        i2c->DC_I2C_Getdata(static_cast<std::uint8_t>(I2CAddress | 1), 1, &byte, kMode, &status);
        all |= status;
    }
    status = 0;
    i2c->ReleaseI2CLine(&status);
    all |= status;
    // A failed transfer delivers no byte.
    out = all == 0 ? byte : 0;
    CToolLog::Instance().Debug << "CI2CThermalControl::ReadReg() ret = " << all << std::endl;
    return all == 0;
}

bool CI2CThermalControl::WriteReg(std::uint8_t reg, std::uint8_t value)
{
    CI2CControl* i2c = I2C();
    if (i2c == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> guard(i2c->TransactionMutex());
    std::uint32_t all = 0;
    if (!i2c->SetDDCLine(static_cast<std::int32_t>(m_I2CLine)))
        all |= 0x8;
    std::uint32_t status = 0;
    if (all == 0) {
        const std::uint8_t bytes[3] = {I2CAddress, reg, value};
        i2c->DC_I2C_Setdata(3, bytes, kMode, &status);
        all |= status;
    }
    status = 0;
    i2c->ReleaseI2CLine(&status);
    all |= status;
    CToolLog::Instance().Debug << "CI2CThermalControl::WriteReg() ret = " << all << std::endl;
    return all == 0;
}

bool CI2CThermalControl::ReadTemperature(const char* operation, std::uint8_t fractionReg, std::uint8_t integerReg,
                                         bool emc, bool secondary, double* celsius)
{
    auto& log = CToolLog::Instance();
    const std::string prefix = std::string("CI2CThermalControl::") + operation + "() - ";
    std::uint32_t retries = 0;
    std::uint8_t bytes[2] = {0, 0};
    const std::uint8_t regs[2] = {fractionReg, integerReg};
    for (int which = 0; which < 2; ++which) {
        for (;;) {
            const Step step = Transfer(regs[which], &bytes[which], true);
            if (step == Step::Line) {
                log.Error << prefix << "failed to set DDC line to : " << m_I2CLine << std::endl;
                return false;
            }
            if (step == Step::Write) {
                log.Error << prefix << "failed to perform I2C write." << std::endl;
                return false;
            }
            if (step == Step::Read) {
                log.Error << prefix << "failed to perform I2C read." << std::endl;
                return false;
            }
            if (step == Step::Release) {
                const char* text = which == 1           ? "failed to free I2C line."
                                   : (emc || secondary) ? "failed to release I2C line."
                                                        : "failed to free I2C bus.";
                log.Error << prefix << text << std::endl;
                return false;
            }
            if (bytes[which] != 0xFF)
                break;
            if (retries == 10) {
                log.Error << prefix
                          << (which == 0 ? "timeout while attempting to read TEMP LSB."
                                         : "timeout while attempting to read TEMP MSB.")
                          << std::endl;
                return false;
            }
            ++retries;
        }
    }
    const int integer = bytes[1] >= 128 ? bytes[1] - 256 : bytes[1];
    const double value = (bytes[0] >> 5) * 0.125 + integer;
    log.Debug << "LM6x temp = " << value << std::endl;
    if (celsius)
        *celsius = value;
    return true;
}

bool CI2CThermalControl::GetRemoteTemperature(double* celsius)
{
    auto& log = CToolLog::Instance();
    log.Debug << "CI2CThermalControl::GetRemoteTemperature()" << std::endl;
    if (celsius)
        *celsius = 0.0;
    if (LM6xDetected) {
        log.Debug << "CI2CThermalControl::GetRemoteTemperature() - using LM6x" << std::endl;
        log.Debug << "CI2CThermalControl::GetRemoteTemperature() - m_I2CLine = " << std::hex << m_I2CLine << std::dec
                  << std::endl;
        return ReadTemperature("GetRemoteTemperature", 0x10, 0x01, false, false, celsius);
    }
    if (EMC2103Detected) {
        log.Debug << "CI2CThermalControl::GetRemoteTemperature() - using EMC2103" << std::endl;
        log.Debug << "CI2CThermalControl::GetRemoteTemperature() - m_I2CLine = " << std::hex << m_I2CLine << std::dec
                  << std::endl;
        return ReadTemperature("GetRemoteTemperature", 0x03, 0x02, true, false, celsius);
    }
    log.Debug << "LM6x temp = " << 0.0 << std::endl;
    return true;
}

bool CI2CThermalControl::GetSecondaryRemoteTemperature(double* celsius)
{
    auto& log = CToolLog::Instance();
    log.Debug << "CI2CThermalControl::GetSecondaryRemoteTemperature()" << std::endl;
    if (celsius)
        *celsius = 0.0;
    if (EMC2103Detected) {
        log.Debug << "CI2CThermalControl::GetSecondaryRemoteTemperature() - using EMC2103" << std::endl;
        log.Debug << "CI2CThermalControl::GetSecondaryRemoteTemperature() - m_I2CLine = " << std::hex << m_I2CLine
                  << std::dec << std::endl;
        return ReadTemperature("GetSecondaryRemoteTemperature", 0x05, 0x04, true, true, celsius);
    }
    log.Debug << "LM6x temp = " << 0.0 << std::endl;
    return true;
}

std::int32_t CI2CThermalControl::GetRPMs()
{
    CToolLog::Instance().Debug << "CI2CThermalControl::GetRPMs()" << std::endl;
    if (LM6xDetected) {
        std::uint8_t low = 0, high = 0;
        if (!ReadReg(0x46, &low) || !ReadReg(0x47, &high))
            return 0;
        const std::uint32_t count = high * 256u + low;
        return count == 0 ? 0 : static_cast<std::int32_t>(5400000u / count);
    }
    if (EMC2103Detected) {
        std::uint8_t low = 0, high = 0, config = 0;
        if (!ReadReg(0x4F, &low) || !ReadReg(0x4E, &high) || !ReadReg(0x42, &config))
            return 0;
        const std::uint32_t count = (high * 256u + low) >> 3;
        if (count == 0)
            return 0;
        const double range = static_cast<double>(1u << ((config >> 5) & 3));
        return static_cast<std::int32_t>(range * 3932160.0 / count);
    }
    return 0;
}

bool CI2CThermalControl::GetManualRPMControl()
{
    CToolLog::Instance().Debug << "CI2CThermalControl::GetManualRPMControl()" << std::endl;
    if (LM6xDetected) {
        std::uint8_t config = 0;
        if (ReadReg(0x4A, &config))
            ManualRPMControl = (config & 0x20) != 0;
    } else if (EMC2103Detected) {
        std::uint8_t fan = 0, lut = 0;
        if (ReadReg(0x42, &fan) && ReadReg(0x50, &lut))
            ManualRPMControl = (fan & 0x80) == 0 && (lut & 0x20) == 0;
    }
    return ManualRPMControl;
}

bool CI2CThermalControl::SetManualRPMControl(bool on)
{
    auto& log = CToolLog::Instance();
    log.Debug << "CI2CThermalControl::SetManualRPMControl() - ManualRPMControl = " << on << std::endl;
    if (LM6xDetected) {
        std::uint8_t config = 0;
        ReadReg(0x4A, &config);
        const std::uint8_t wanted =
            on ? static_cast<std::uint8_t>(config | 0x20) : static_cast<std::uint8_t>(config & ~0x20);
        WriteReg(0x4A, wanted);
        std::uint8_t back = 0;
        if (!ReadReg(0x4A, &back) || back != wanted)
            return false;
        ManualRPMControl = on;
        log.Debug << "CI2CThermalControl::SetManualRPMControl() - LM6x manual fan control set successfully."
                  << std::endl;
        return true;
    }
    if (EMC2103Detected) {
        struct Row {
            std::uint8_t reg, bit;
            const char* first;
            const char* second;
            bool errors;
        };
        static const Row kRows[] = {
            {0x50, 0x20, "CI2CThermalControl::SetManualRPMControl() - new_lut_configuration write failed, read = 0x",
             "CI2CThermalControl::SetManualRPMControl() - new_lut_configuration write failed again!!, read = 0x",
             false},
            {0x42, 0x80, "CI2CThermalControl::SetManualRPMControl() - new_fan_configuration write failed, read = 0x",
             "CI2CThermalControl::SetManualRPMControl() - new_fan_configuration write failed again!!, read = 0x",
             false},
            {0x43, 0x40, "CI2CThermalControl::SetManualRPMControl() - new_fan_configuration_2 write failed, read = 0x",
             "CI2CThermalControl::SetManualRPMControl() - new_fan_configuration_2 write failed again!!, read = 0x",
             true},
        };
        bool allSet = true;
        for (const Row& row : kRows) {
            std::uint8_t value = 0;
            ReadReg(row.reg, &value);
            const std::uint8_t wanted =
                on ? static_cast<std::uint8_t>(value & ~row.bit) : static_cast<std::uint8_t>(value | row.bit);
            WriteReg(row.reg, wanted);
            std::uint8_t back = 0;
            ReadReg(row.reg, &back);
            if (back == wanted)
                continue;
            std::ostream& stream = row.errors ? log.Error : log.Debug;
            stream << row.first << std::hex << unsigned(back) << std::dec << std::endl;
            WriteReg(row.reg, wanted);
            ReadReg(row.reg, &back);
            if (back == wanted)
                continue;
            stream << row.second << std::hex << unsigned(back) << std::dec << std::endl;
            if (row.errors)
                return false;
            allSet = false;
        }
        if (!allSet)
            return false;
        log.Debug << "CI2CThermalControl::SetManualRPMControl() - EMC2103 manual fan control set successfully."
                  << std::endl;
        return true;
    }
    log.Debug << "CI2CThermalControl::SetManualRPMControl() - I2C based manual fan control not available." << std::endl;
    return false;
}

std::uint32_t CI2CThermalControl::GetFanSpeedSetting()
{
    CToolLog::Instance().Debug << "CI2CThermalControl::GetFanSpeedSetting()" << std::endl;
    std::uint32_t percent = 0;
    if (LM6xDetected) {
        std::uint8_t divisor = 0, duty = 0;
        if (!ReadReg(0x4D, &divisor) || !ReadReg(0x4C, &duty))
            return 0;
        std::uint32_t full = (2u * divisor) % 256u;
        if (full == 0)
            full = 2;
        percent = duty * 100u / full;
    } else if (EMC2103Detected) {
        std::uint8_t value = 0;
        if (!ReadReg(0x40, &value))
            return 0;
        percent = value * 100u / 255u;
    }
    return percent > 100 ? 100 : percent;
}

bool CI2CThermalControl::SetFanSpeedSetting(std::uint8_t percent)
{
    auto& log = CToolLog::Instance();
    log.Debug << "CI2CThermalControl::SetFanSpeedSetting() target speed = " << unsigned(percent) << std::endl;
    if (percent > 100) {
        log.Error << "CI2CThermalControl::SetFanSpeedSetting() - speed above 100 % refused : " << unsigned(percent)
                  << std::endl;
        return false;
    }
    if (LM6xDetected) {
        std::uint8_t config = 0, divisor = 0;
        ReadReg(0x4A, &config);
        WriteReg(0x4A, static_cast<std::uint8_t>(config & ~0x08));
        ReadReg(0x4D, &divisor);
        std::uint32_t full = (2u * divisor) % 256u;
        if (full == 0)
            full = 2;
        WriteReg(0x4C, static_cast<std::uint8_t>(full * percent / 100u));
    } else if (EMC2103Detected) {
        WriteReg(0x40, static_cast<std::uint8_t>(percent * 255u / 100u));
    }
    return true;
}
