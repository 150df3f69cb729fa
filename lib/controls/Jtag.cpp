// JTAG engine sequences: TAP paths as TMS/TDI words, chunked DR shifts and capture read-back.
#include "controls/Jtag.h"

#include <ostream>

#include "access/ToolLog.h"

SmnJtagAccess::SmnJtagAccess(hvx::access::GpuDevicePort* dev, std::uint32_t data, std::uint32_t capture,
                             std::uint32_t control, std::uint32_t status, std::uint32_t clock)
    : device(dev), dataReg(data), captureReg(capture), controlReg(control), statusReg(status), clockReg(clock)
{
}

SmnJtagAccess::~SmnJtagAccess()
{
    TclkEnable(true);
}

bool SmnJtagAccess::Initialize()
{
    TclkEnable(false);
    return ResetTap();
}

bool SmnJtagAccess::PollForJTAGDone()
{
    for (unsigned i = 1; i <= 1001; ++i) {
        const std::uint32_t status = device->MMRegRead32(statusReg);
        if (status & 0x20) {
            CToolLog::Instance().Error << "SmnJtagAccess::PollForJTAGDone() - AXI_JTAG_ERROR!!" << std::endl;
            return false;
        }
        if (i == 1001) {
            CToolLog::Instance().Error << "SmnJtagAccess::PollForJTAGDone() - Timeout!!" << std::endl;
            return false;
        }
        if (status & 0x2)
            return true;
    }
    return false;
}

// Both polls run even after a failure, so the engine sees the same sequence of writes.
bool SmnJtagAccess::JtagTransfer(std::uint32_t data, std::uint32_t control)
{
    device->MMRegWrite32(dataReg, data);
    bool ok = PollForJTAGDone();
    device->MMRegWrite32(controlReg, control);
    ok = PollForJTAGDone() && ok;
    return ok;
}

std::uint32_t SmnJtagAccess::ReadCapture(bool* ok)
{
    bool good = true;
    device->MMRegRead32(captureReg);
    good = PollForJTAGDone() && good;
    const std::uint32_t a = device->MMRegRead32(captureReg);
    good = PollForJTAGDone() && good;
    std::uint32_t result = device->MMRegRead32(captureReg);
    good = PollForJTAGDone() && good;
    if (a != result) {
        result = device->MMRegRead32(captureReg);
        good = PollForJTAGDone() && good;
    }
    if (ok)
        *ok = good;
    return result;
}

bool SmnJtagAccess::ResetTap()
{
    device->MMRegWrite32(controlReg, 0x1F);
    device->MMRegWrite32(dataReg, 0xA5A5A5A5u);
    bool ok = PollForJTAGDone();
    device->MMRegWrite32(controlReg, 0);
    ok = PollForJTAGDone() && ok;
    return ok;
}

bool SmnJtagAccess::SmnSetInstruction(unsigned length, const std::string& irLiteral)
{
    BitVector value(irLiteral);
    auto& log = CToolLog::Instance();
    log.Debug << "SmnJtagAccess::SmnSetInstruction() - length = " << length << ", ir_string = " << irLiteral
              << std::endl;
    if (length > 11) {
        log.Error << "ERROR: TAP IR length is longer than 11, please check it again!!, length = " << length
                  << ", ir_string = " << irLiteral << std::endl;
        return false;
    }
    const std::uint32_t bits = static_cast<std::uint32_t>(value.GetUInt64());
    return JtagTransfer(bits << 4, (3u << (length + 3)) | 3u);
}

namespace {

// Bits done..done+31 of value (zeros past its end): the word a chunk of the shift starts from. Reads the
// field in place, so a long shift costs time in proportion to its length.
std::uint32_t chunkAt(const BitVector& value, unsigned done)
{
    if (value.isstring())
        return static_cast<std::uint32_t>(value.shiftR(done).GetUInt64());
    const unsigned length = value.length();
    if (done >= length)
        return 0;
    const unsigned n = length - done < 32 ? length - done : 32;
    return value.getbits(static_cast<int>(done + n - 1), static_cast<int>(done));
}

} // namespace

// One DR shift of length bits in chunks of at most 20; captured receives the TDO bits when given.
bool SmnJtagAccess::shift(unsigned length, const BitVector& value, BitVector* captured)
{
    bool ok = true;
    unsigned remaining = length, done = 0;
    bool first = true;
    do {
        const std::uint32_t v = chunkAt(value, done);
        std::uint32_t data, control;
        unsigned chunk;
        if (first) {
            data = v << 3;
            if (remaining <= 20) {
                chunk = remaining;
                control = (3u << (remaining + 2)) | 1u;
            } else {
                chunk = 20;
                control = 0x400001u;
            }
        } else {
            data = v << 2;
            if (remaining <= 20) {
                chunk = remaining;
                control = (3u << (remaining + 1)) | 1u;
            } else {
                chunk = 20;
                control = 0x200001u;
            }
        }
        ok = JtagTransfer(data, control) && ok;
        if (captured && chunk != 0) {
            bool captureOk = true;
            const std::uint32_t word = ReadCapture(&captureOk);
            ok = ok && captureOk;
            // The chunk's TDO bits arrive in the top bits of the capture word.
            captured->SetBits(static_cast<int>(done + chunk - 1), static_cast<int>(done), word >> (32 - chunk));
        }
        first = false;
        done += 20;
        remaining = remaining > 20 ? remaining - 20 : 0;
    } while (remaining != 0);
    return ok;
}

bool SmnJtagAccess::SmnShiftJtagData(unsigned length, const std::string& drLiteral)
{
    CToolLog::Instance().Debug << "SmnJtagAccess::SmnShiftJtagData() - length = " << length
                               << ", dr_string = " << drLiteral << std::endl;
    BitVector value(drLiteral);
    return shift(length, value, nullptr);
}

BitVector SmnJtagAccess::ShiftCapture(unsigned length, const BitVector& value, bool* ok)
{
    BitVector result(length);
    const bool good = shift(length, value, &result);
    if (ok)
        *ok = good;
    return result;
}

BitVector SmnJtagAccess::ReadJtagData(unsigned length, bool* ok)
{
    BitVector zeros(length == 0 ? 1 : length);
    return ShiftCapture(length, zeros, ok);
}

BitVector SmnJtagAccess::ShiftReadJtagData(unsigned length, const std::string& drLiteral, bool* ok)
{
    BitVector value(drLiteral);
    return ShiftCapture(length, value, ok);
}

std::uint32_t SmnJtagAccess::TclkEnable(bool restore)
{
    if (restore) {
        if (m_nSavedClock == 0xFFFFFFFFu)
            return 0;
        device->MMRegWrite32(clockReg, m_nSavedClock);
        return 1;
    }
    auto* clock = device->GetSocClockSource();
    if (!clock)
        return 0;
    std::uint32_t frequency = 0;
    const std::uint32_t result = clock->GetSocClock(frequency);
    if ((result & 0xFF) == 0)
        return result;
    auto& log = CToolLog::Instance();
    log.Debug << "TclkEnable SOCCLK:" << frequency << std::endl;
    m_nSavedClock = device->MMRegRead32(clockReg);
    const std::uint32_t divisor = (frequency / 1000 - 1) >> 1;
    log.Debug << "TclkEnable Divisor:" << divisor << std::endl;
    device->MMRegWrite32(clockReg, ((divisor & 0x7F) << 4) | 0x1807);
    return result;
}

void JtagIdcodeTest(hvx::access::GpuDevicePort* device)
{
    SmnJtagAccess jtag(device);
    jtag.Initialize();
    auto& log = CToolLog::Instance();
    jtag.SmnSetInstruction(8, "8'h02");
    BitVector id = jtag.ReadJtagData(32);
    log.Debug << "JTAGAccessTest Idcode read is:= " << std::hex << id.GetUInt64() << std::dec << std::endl;
    jtag.SmnSetInstruction(8, "8'h1F");
    BitVector man = jtag.ReadJtagData(28);
    log.Debug << "JTAGAccessTest ManId read is:= " << std::hex << man.GetUInt64() << std::dec << std::endl;
    jtag.KeepTestClock();
}

void JtagAccessTest(hvx::access::GpuDevicePort* device)
{
    SmnJtagAccess jtag(device);
    jtag.Initialize();
    jtag.SmnSetInstruction(8, "8'h13");
    struct Shift {
        unsigned length;
        const char* literal;
    };
    static const Shift kHead[7] = {{2, "2'h1"},      {11, "11'h213"},    {9, "9'h081"},      {18, "18'h10213"},
                                   {14, "14'h1022"}, {23, "23'h204413"}, {28, "28'h4088100"}};
    static const Shift kMiddle[2] = {{37, "37'h081102003A"}, {30, "30'h08108003"}};
    static const Shift kSecond[4] = {
        {37, "37'h0811020003"}, {32, "32'h40881001"}, {42, "42'h1022040044C"}, {41, "41'h0408400115A"}};
    static const Shift kLast[3] = {{37, "37'h0811020003"}, {32, "32'h40881001"}, {42, "42'h1022040044C"}};
    auto run = [&](const Shift* shifts, unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            jtag.SmnShiftJtagData(shifts[i].length, shifts[i].literal);
    };
    run(kHead, 7);
    run(kMiddle, 2);
    run(kHead, 7);
    run(kSecond, 4);
    run(kHead, 7);
    run(kLast, 3);
    BitVector value = jtag.ReadJtagData(41);
    CToolLog::Instance().Debug << "JTAGAccessTest Value read is:= " << std::hex << value.GetUInt64() << std::dec
                               << std::endl;
    jtag.KeepTestClock();
}
