// Equalisation read-outs of the Vessar and Wyndral PCIe controls: the receiver equaliser of a lane, the
// transmitter de-emphasis and pre-shoot, the RX training text, the two CSV dumps and the periodic poll.
#include "chips/tolmira/VSRPCIEControl.h"

#include "access/ToolLog.h"
#include "chips/tolmira/VSRLaneTables.h"
#include "platform/Console.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>

namespace {

std::ostream& err()
{
    return CToolLog::Instance().Error;
}

std::uint32_t bits(std::uint32_t value, unsigned low, unsigned high)
{
    return (value >> low) & ((1u << (high - low + 1)) - 1);
}

bool localTime(std::tm& out)
{
    std::uint64_t seconds = 0, micro = 0;
    if (!hvx::platform::Platform::current().clock().timeOfDay(seconds, micro))
        return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}

const char* kCsvLead = "Virtual lane number,Protocol & chiplet,Lane Number,Phy Name,";
const char* kRxFields = "att,vga,boost,pole,tap1,tap2,tap3,tap4,tap5,";

} // namespace

void CVSRPCIEControl::KeepRxEq(const std::int32_t* v, const char* file, std::int32_t* record)
{
    if (record) {
        std::copy(v, v + 10, record);
        record[19] = static_cast<std::int32_t>(tolmira::kPhyE16);
    }
    if (!m_bDumpFiles || file == nullptr)
        return;
    const std::string name = std::string(file) + ".RXEQ";
    if (name.size() > 127) {
        err() << m_layout.className << "::rxeq_read - file name " << name << " is longer than 127 characters"
              << std::endl;
    } else if (std::FILE* f = std::fopen(name.c_str(), "w")) {
        for (int i = 0; i < 10; ++i)
            std::fprintf(f, "%d\n", v[i]);
        std::fclose(f);
    } else {
        err() << m_layout.className << "::rxeq_read - cannot open " << name << ": " << std::strerror(errno)
              << std::endl;
    }
}

std::int32_t CVSRPCIEControl::E16rxeq_read(std::uint32_t base, std::uint32_t lane, const char* file,
                                           std::int32_t* record)
{
    std::int32_t v[10];
    m_eyeScan.ReadRxEqFields(CPhyEyeScan::Kind::E16, {base, static_cast<std::int32_t>(lane)}, v);
    KeepRxEq(v, file, record);
    return 20;
}

std::int32_t CVSRPCIEControl::C20rxeq_read(std::uint32_t base, std::uint32_t lane, const char* file,
                                           std::int32_t* record)
{
    std::int32_t v[10];
    m_eyeScan.ReadRxEqFields(CPhyEyeScan::Kind::C20, {base, static_cast<std::int32_t>(lane)}, v);
    KeepRxEq(v, file, record);
    return 20;
}

void CVSRPCIEControl::ReadRxEq(std::uint32_t row, std::int32_t* record)
{
    const VirtLinkDef& def = Row(row);
    if (tolmira::IsType(def, "C20")) {
        C20rxeq_read(def.phy_base_addr, def.lane, nullptr, record);
    } else if (tolmira::IsType(def, "C10")) {
        RxEqRecord r{};
        m_pC10PhyControl->C10rxeq_read(def.phy_base_addr, def.lane, nullptr, &r);
        std::copy(r.words, r.words + 20, record);
    } else {
        E16rxeq_read(def.phy_base_addr, def.lane, nullptr, record);
    }
}

bool CVSRPCIEControl::GetRXTrainingSettings(char* text, std::size_t capacity, std::uint32_t lane)
{
    if (PCIEGetStatus(24, nullptr, lane) == 0)
        return false;
    std::int32_t r[20] = {};
    const VirtLinkDef& def = Row(lane);
    if (tolmira::IsType(def, "C20"))
        C20rxeq_read(def.phy_base_addr, def.lane, nullptr, r);
    else
        E16rxeq_read(def.phy_base_addr, def.lane, nullptr, r);
    char line[512];
    std::string out;
    static const char* const kNames[10] = {"att", "vga", "boost", "pole", "tap1", "tap2", "tap3", "tap4", "tap5", "fom"};
    for (int i = 0; i < 10; ++i) {
        std::snprintf(line, sizeof line, "%s %d\n", kNames[i], r[i]);
        out += line;
    }
    if (lane <= 19) {
        const EndpointRecord& e = m_epRecords[lane];
        std::snprintf(line, sizeof line, "\nEP DEVICE : %02x:%02x.%01x  %s  Vendor %04x  Device %04x\n", e.epBus,
                      e.epDevice, e.epFunction, e.vendorClass, e.epVendorId, e.epDeviceId);
        out += line;
    }
    if (text == nullptr || capacity == 0)
        return true;
    const std::size_t n = std::min(out.size(), capacity - 1);
    std::memcpy(text, out.data(), n);
    text[n] = '\0';
    return true;
}

bool CWDLPCIEControl::GetRXTrainingSettings(char* text, std::size_t capacity, std::uint32_t lane)
{
    if (PCIEGetStatus(24, nullptr, lane) == 0)
        return false;
    std::int32_t r[20] = {};
    const VirtLinkDef& def = Row(lane);
    E16rxeq_read(def.phy_base_addr, def.lane, nullptr, r);
    std::ostringstream out;
    static const char* const kNames[10] = {"att", "vga", "boost", "pole", "tap1", "tap2", "tap3", "tap4", "tap5", "fom"};
    for (int i = 0; i < 10; ++i)
        out << kNames[i] << ' ' << r[i] << '\n';
    if (text == nullptr || capacity == 0)
        return true;
    const std::string s = out.str();
    const std::size_t n = std::min(s.size(), capacity - 1);
    std::memcpy(text, s.data(), n);
    text[n] = '\0';
    return true;
}

void CVSRPCIEControl::Decibels(float c, float a, float b, float& deEmphasis, float& preShoot)
{
    const float d = c - a;
    deEmphasis = 0.0f;
    preShoot = 0.0f;
    if (d + b != 0.0f) {
        const float r = (d - b) / (d + b);
        deEmphasis = r == 0.0f ? 0.0f : 20.0f * std::log10(r);
    }
    if (d - b != 0.0f) {
        const float s = (c + a - b) / (d - b);
        preShoot = s == 0.0f ? 0.0f : 20.0f * std::log10(s);
    }
}

namespace {

// Cursor and side-coefficient registers of a PHY kind, and the two decodes.
struct TxRegs {
    std::uint32_t cursor, side;
};
TxRegs txRegs(const VirtLinkDef& row)
{
    if (tolmira::IsType(row, "C20"))
        return {0x4028, 0x402C};
    if (tolmira::IsType(row, "C10"))
        return {0x1012, 0x1013};
    return {0x1016, 0x1017};
}

void dumpDecode(const VirtLinkDef& row, std::uint32_t cursor, std::uint32_t side, float& c, float& a, float& b)
{
    if (tolmira::IsType(row, "C20")) {
        c = static_cast<float>(bits(cursor, 8, 14));
        a = bits(side, 0, 6) * 0.25f;
        b = bits(side, 7, 13) * 0.25f;
    } else if (tolmira::IsType(row, "C10")) {
        c = static_cast<float>(bits(cursor, 1, 6));
        a = bits(side, 0, 5) * 0.25f;
        b = bits(side, 6, 11) * 0.25f;
    } else {
        c = static_cast<float>(bits(cursor, 8, 13));
        a = bits(side, 0, 5) * 0.25f;
        b = bits(side, 6, 11) * 0.25f;
    }
}

void pollDecode(const VirtLinkDef& row, std::uint32_t cursor, std::uint32_t side, float& c, float& a, float& b)
{
    c = static_cast<float>(tolmira::IsType(row, "C10") ? bits(cursor, 1, 6) : bits(cursor, 6, 11));
    a = bits(side, 0, 5) * 0.25f;
    b = bits(side, 6, 11) * 0.25f;
}

} // namespace

std::string CVSRPCIEControl::getFileNamewithTime(const std::string& prefix, const std::string& suffix)
{
    std::tm t{};
    char when[64] = "";
    if (localTime(t))
        std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &t);
    std::string stamp(when);
    for (char& ch : stamp)
        if (ch == ' ' || ch == ':')
            ch = '_';
    std::string name = prefix + stamp + suffix;
    if (name.size() > 127)
        name.resize(127);
    CToolLog::Instance().Debug << "getFileNamewithTime" << "   OP " << name << std::endl;
    return name;
}

std::string CVSRPCIEControl::GetTimeStamp()
{
    std::tm t{};
    if (!localTime(t))
        return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%d_%d_%d-%d_%d_%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return text;
}

std::ofstream CVSRPCIEControl::OpenCsv(const std::string& name, const char* header)
{
    std::ofstream out(name, std::ios::app);
    if (!out)
        err() << m_layout.className << " - cannot open " << name << ": " << std::strerror(errno) << std::endl;
    out << kCsvLead << header << "\n";
    return out;
}

bool CVSRPCIEControl::DumpTxEq()
{
    std::ofstream out = OpenCsv(getFileNamewithTime("tx_eq_dump_", ".csv"), "De-Emphasis(db),Pre-Shoot(db),");
    for (std::uint32_t n = 0; n + 1 < m_rowCount; ++n) {
        if (PCIEGetStatus(24, nullptr, n) == 0)
            continue;
        const VirtLinkDef& row = virtlinkdef[n];
        const TxRegs regs = txRegs(row);
        float c = 0, a = 0, b = 0, de = 0, pre = 0;
        dumpDecode(row, ReadLaneRegister(n, regs.cursor), ReadLaneRegister(n, regs.side), c, a, b);
        Decibels(c, a, b, de, pre);
        out << row.index << "," << row.name << "," << row.lane << "," << row.phy_type << "," << de << "," << pre
            << "\n";
    }
    return true;
}

bool CVSRPCIEControl::DumpRxEq()
{
    std::ofstream out = OpenCsv(getFileNamewithTime("rx_eq_dump_", ".csv"), kRxFields);
    for (std::uint32_t n = 0; n + 1 < m_rowCount; ++n) {
        if (PCIEGetStatus(24, nullptr, n) == 0)
            continue;
        const VirtLinkDef& row = virtlinkdef[n];
        std::int32_t r[20] = {};
        ReadRxEq(n, r);
        out << row.index << "," << row.name << "," << row.lane << "," << row.phy_type;
        for (int i = 0; i < 9; ++i)
            out << "," << r[i];
        out << "\n";
    }
    return true;
}

bool CVSRPCIEControl::IsEscapePressed()
{
    hvx::platform::Console& console = hvx::platform::Platform::current().console();
    const bool switched = console.setRawInput(true) == 0;
    int key = 0;
    const bool escape = console.pollKey(key) == 1 && key == 27;
    if (switched)
        console.setRawInput(false);
    return escape;
}

bool CVSRPCIEControl::PollEqualization(std::uint32_t interval, std::uint64_t mask)
{
    std::ofstream out = OpenCsv(getFileNamewithTime("poll_eq_dump_", ".csv"),
                                (std::string("current time,") + kRxFields + "De-Emphasis(db),Pre-Shoot(db),").c_str());
    std::cout << "press esc key to stop!!" << std::endl;
    hvx::platform::Clock& clock = hvx::platform::Platform::current().clock();
    const std::uint64_t started = clock.monotonicNanoseconds();
    for (;;) {
        for (std::uint32_t n = 0; n + 1 < m_rowCount && n < 64; ++n) {
            if (!((mask >> n) & 1) || PCIEGetStatus(24, nullptr, n) == 0)
                continue;
            const VirtLinkDef& row = virtlinkdef[n];
            const TxRegs regs = txRegs(row);
            float c = 0, a = 0, b = 0, de = 0, pre = 0;
            pollDecode(row, ReadLaneRegister(n, regs.cursor), ReadLaneRegister(n, regs.side), c, a, b);
            Decibels(c, a, b, de, pre);
            std::int32_t r[20] = {};
            ReadRxEq(n, r);
            out << row.index << "," << row.name << "," << row.lane << "," << row.phy_type << "," << GetTimeStamp();
            for (int i = 0; i < 9; ++i)
                out << "," << r[i];
            out << "," << de << "," << pre << "\n";
            out.flush();
            std::cout << "Current Time       : " << GetTimeStamp() << "\n"
                      << "Virtual lane number : " << row.index << "\n"
                      << "Protocol & chiplet  : " << row.name << "\n"
                      << "Lane Number         : " << row.lane << "\n"
                      << "Phy Name            : " << row.phy_type << "\n"
                      << "att                 : " << r[0] << "\n"
                      << "vga                 : " << r[1] << "\n"
                      << "boost               : " << r[2] << "\n"
                      << "pole                : " << r[3] << "\n"
                      << "tap1                : " << r[4] << "\n"
                      << "tap2                : " << r[5] << "\n"
                      << "tap3                : " << r[6] << "\n"
                      << "tap4                : " << r[7] << "\n"
                      << "tap5                : " << r[8] << "\n"
                      << "De Emphasis(db)     : " << de << "\n"
                      << "Pre Shoot(db)       : " << pre << "\n"
                      << std::endl;
        }
        if (IsEscapePressed())
            return true;
        // A poll whose input never brings Esc (no terminal, input at its end) ends on the clock.
        if ((clock.monotonicNanoseconds() - started) / 1000000ull >= m_pollLimitMs) {
            err() << m_layout.className << "::PollEqualization - no Esc within " << m_pollLimitMs
                  << " ms; the poll timed out" << std::endl;
            return false;
        }
        clock.sleepMilliseconds(interval);
    }
}
