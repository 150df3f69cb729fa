// The thermal page's logs: the sample line (CSV or legacy) with the status text, the CSV header, the
// summary log of running clock, link and counter statistics, and the GNB summary log.
#include "thermal/ThermalSensorWidget.h"

#include "thermal/ThermalBase.h"
#include "thermal/ThermalPageLibrary.h"
#include "ui_ThermalSensorWidget.h"

#include <QDateTime>

#include <cstdarg>
#include <sstream>

namespace {

enum class DpmStyle { Level, RegisterA, RegisterB, None };

DpmStyle styleOf(std::uint32_t family)
{
    switch (family) {
    case 16: case 17: case 18: case 19: case 30: case 32: case 33: case 34: return DpmStyle::Level;
    default: break;
    }
    if (family >= 1 && family <= 10)
        return DpmStyle::RegisterA;
    if (family >= 11 && family <= 15)
        return DpmStyle::RegisterB;
    return DpmStyle::None;
}

std::uint32_t infoItem(DeviceData* device, std::uint32_t item)
{
    std::uint32_t value = 0;
    if (ThermalLibrary().GetDeviceInfo(device, item, &value) != 0)
        return 0;
    return value;
}

bool dpmActive(DeviceData* device)
{
    std::uint32_t value = 0;
    return ThermalLibrary().CLOCK_GetDPMStatus(device, 128, 1, &value) == 0 && value == 2;
}

void print(std::FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void print(std::FILE* file, const char* format, ...)
{
    if (!file)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file, format, arguments);
    va_end(arguments);
}

std::string oneDecimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string dateText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy")).toStdString();
}
std::string timeText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz")).toStdString();
}

bool clockOn(DeviceData* device, std::uint32_t id)
{
    std::uint32_t capability = 0;
    return ThermalLibrary().CLOCK_QueryClock(device, id, &capability) == 0 && (capability & 1u);
}

std::uint32_t clockValue(DeviceData* device, std::uint32_t id)
{
    std::uint32_t value = 0;
    if (ThermalLibrary().CLOCK_GetClock(device, id, &value, 0) != 0)
        return 0;
    return value;
}

// The decoder's state text (query 2) and error text (query 3); false when a query failed.
const char* decoderState(std::uint32_t value)
{
    return value == 1 ? "busy" : value == 0 ? "idle" : value == 2 ? "off" : "unknown";
}
const char* decodeError(std::uint32_t value)
{
    return value == 1 ? "n/a" : value == 0 ? "ok" : value == 2 ? "error" : "unknown";
}

} // namespace

void CThermalSensorWidget::WriteSample(std::FILE* file, std::string& status, bool csv)
{
    ThermalPageLibrary& library = ThermalLibrary();
    print(file, "--[ %s %s ] --", dateText().c_str(), timeText().c_str());
    for (CThermalBase* sensor : m_Sensors)
        if (sensor->IsEnabled() && !sensor->IsReadyToSample())
            return;
    for (CThermalBase* sensor : m_Sensors)
        sensor->Sample(file);
    std::string text;
    for (std::size_t i = 0; i < m_Devices.size(); ++i) {
        DeviceData* device = m_Devices[i].handle;
        const int d = static_cast<int>(i);
        text += "Dev[";
        text += std::to_string(i);
        text += "] ";
        const std::uint32_t kind = infoItem(device, 10);
        const std::uint32_t family = infoItem(device, 11);
        std::uint32_t first = 0, second = 0; // SCLK/LCLK or engine/memory
        double divisor = 100;
        if (kind == 1) {
            if (library.CLOCK_RealTimeClockInfo(device) != 0) {
                library.CLOCK_GetClock(device, 0, &first, 0);
                library.CLOCK_GetClock(device, 2, &second, 0);
            } else {
                int32_t a = 0, b = 0;
                library.CLOCK_GetRealTimeClockInfo(device, &a, &b, 1);
                first = static_cast<std::uint32_t>(a);
                second = static_cast<std::uint32_t>(b);
                divisor = 1;
            }
            text += std::string("SCLK: ") + oneDecimal(first / divisor) + " Mhz " + "LCLK: " + oneDecimal(second / divisor) +
                    " Mhz \n";
        } else {
            if (m_nSuppressGeneric || library.CLOCK_RealTimeClockInfo(device) != 0) {
                library.CLOCK_GetClocks(device, &first, &second, 0x10000);
            } else {
                int32_t a = 0, b = 0;
                library.CLOCK_GetRealTimeClockInfo(device, &a, &b, 1);
                first = static_cast<std::uint32_t>(a);
                second = static_cast<std::uint32_t>(b);
                divisor = 1;
            }
            text += std::string("Eng: ") + oneDecimal(first / divisor) + " Mhz " + "Mem: " + oneDecimal(second / divisor) +
                    " Mhz \n";
        }
        const int a = static_cast<int>(first / divisor);
        const int b = static_cast<int>(second / divisor);
        if (csv)
            print(file, ", %d, %d", b, a);
        else if (kind == 1)
            print(file, ", LCLK(MHz)[%d] = %d, SCLK(MHz)[%d] = %d", d, b, d, a);
        else
            print(file, ", MCLK(MHz)[%d] = %d, SCLK(MHz)[%d] = %d", d, b, d, a);

        if (m_nSuppressGeneric || !dpmActive(device))
            continue;
        const DpmStyle style = styleOf(family);
        // The CSV header has no DPM columns for kind 1 devices, so their CSV line has no DPM fields either:
        // every line keeps the header's column count.
        std::FILE* dpmFile = csv && kind == 1 ? nullptr : file;
        if (style == DpmStyle::Level) {
            std::uint32_t level[3] = {}, activity[3] = {};
            for (int k = 0; k < 3; ++k) {
                library.CLOCK_GetDPMStatus(device, 2 + k, 2, &level[k]);
                library.CLOCK_GetDPMStatus(device, 2 + k, 11, &activity[k]);
            }
            text += std::string("DPM: sclk[") + std::to_string(level[0]) + "] mclk[" + std::to_string(level[1]) + "] pcie[" +
                    std::to_string(level[2]) + "]" + " sclk act[" + std::to_string(activity[0]) + "] mclk act[" +
                    std::to_string(activity[1]) + "] pcie act[" + std::to_string(activity[2]) + "]";
            if (csv)
                print(dpmFile, ", %d, %d, %d, %d, %d, %d", level[0], level[1], level[2], activity[0], activity[1],
                      activity[2]);
            else
                print(file,
                      ", SCLK DPM state = %d, MCLK DPM state = %d, PCIE DPM state = %d"
                      ", CURR_SCLK_ACTIVITY_READING = %d, CURR_MCLK_ACTIVITY_READING = %d, "
                      "CURR_GIO_ACTIVITY_READING = %d",
                      level[0], level[1], level[2], activity[0], activity[1], activity[2]);
        } else if (style == DpmStyle::RegisterA || style == DpmStyle::RegisterB) {
            const bool a = style == DpmStyle::RegisterA;
            std::uint32_t r = 0, act = 0;
            library.MMRegRead32(device, a ? 0x19B : 0x1E6, &r);
            library.MMRegRead32(device, a ? 0x19A : 0x1E5, &act);
            const unsigned current = (r >> 4) & 0xF, target = r & 0xF, sclk = (r >> 16) & 0x1F,
                           mclk = (r >> 8) & 0xF, vid = (r >> 28) & 0x3;
            const unsigned activity = (act & 0x10000u) ? (act & 0xFFFFu) : 0;
            text += std::string("DPM [") + std::to_string(current) + "," + std::to_string(target) + "]" + " sclk[" +
                    std::to_string(sclk) + "] mclk[" + std::to_string(mclk) + "] vid[" + std::to_string(vid) +
                    "]" + " act[" + std::to_string(activity) + "]";
            if (csv)
                print(dpmFile, ", %d, %d, %d, %d, %d, %d", current, target, sclk, mclk, vid, activity);
            else
                print(file,
                      ", DPM current state = %d, DPM target state = %d, DPM current sclk index = %d, DPM current "
                      "mclk index = %d, DPM current VID index = %d, CURR_ACTIVITY_READING = %d",
                      current, target, sclk, mclk, vid, activity);
        } else {
            if (kind == 1)
                continue;
            if (csv)
                print(file, ", -1, -1, -1, -1, -1, -1");
            else
                print(file, ", DPM current state = -1, DPM target state = -1, DPM current sclk index = -1, DPM "
                            "current mclk index = -1, DPM current VID index = -1, CURR_ACTIVITY_READING = -1");
        }
        if (kind == 1)
            continue;
        std::uint32_t speed = 0, width = 0;
        const bool speedOk = library.PCIE_GetDebugStatus(device, 11, &speed, static_cast<std::uint32_t>(-1)) == 0;
        const bool widthOk = library.PCIE_GetDebugStatus(device, 8, &width, static_cast<std::uint32_t>(-1)) == 0;
        static const char* const kSpeeds[] = {" ?GT/s", " 2.5GT/s", " 5.0GT/s", " 8GT/s", " 16GT/s", " 32GT/s"};
        static const char* const kLegacy[] = {"unknown", "2.5", "5.0", "8", "16", "32"};
        const unsigned code = speedOk && speed >= 1 && speed <= 5 ? speed : 0;
        text += speedOk ? kSpeeds[code] : " ?GT/s";
        if (csv)
            print(file, ", %d", speedOk ? static_cast<int>(speed) : -1);
        else
            print(file, ", PCIE link speed = %sGT/s", speedOk ? kLegacy[code] : "-1");
        if (widthOk)
            text += std::string(" x") + std::to_string(width);
        else
            text += " x?";
        if (csv)
            print(file, ", %d", widthOk ? static_cast<int>(width) : -1);
        else
            print(file, ", PCIE link width = x%d", widthOk ? static_cast<int>(width) : -1);
        text += "\n";
    }
    status = text;
}

bool CThermalSensorWidget::WriteSampleHeader()
{
    if (!m_bDevicesPresent)
        return false;
    std::FILE* file = std::fopen(m_sSampleFile.c_str(), "w");
    if (!file)
        return false;
    std::fputs("timestamp", file);
    for (CThermalBase* sensor : m_Sensors)
        sensor->WriteCsvHeader(file);
    for (std::size_t i = 0; i < m_Devices.size(); ++i) {
        DeviceData* device = m_Devices[i].handle;
        const int d = static_cast<int>(i);
        const std::uint32_t kind = infoItem(device, 10);
        print(file, kind == 1 ? ", lclk[%d], sclk[%d]" : ", mclk[%d], sclk[%d]", d, d);
        if (m_nSuppressGeneric || !dpmActive(device) || kind == 1)
            continue;
        if (styleOf(infoItem(device, 11)) == DpmStyle::Level)
            print(file,
                  ", SCLK DPM current state[%d], MCLK DPM current state[%d], PCIE DPM current state[%d]"
                  ", SCLK DPM current activity[%d], MCLK DPM current activity[%d], PCIE DPM current activity[%d], "
                  "PCIE link speed[%d], PCIE link width[%d]",
                  d, d, d, d, d, d, d, d);
        else
            print(file,
                  ", DPM current state[%d], DPM target state[%d], DPM current SCLK index[%d], DPM current MCLK "
                  "index[%d], DPM current VID[%d], DPM current activity[%d], PCIE link speed[%d], PCIE link "
                  "width[%d]",
                  d, d, d, d, d, d, d, d);
    }
    std::fputs("\n", file);
    std::fclose(file);
    return true;
}

void CThermalSensorWidget::WriteSummaryHeader()
{
    if (!m_bDevicesPresent)
        return;
    ThermalPageLibrary& library = ThermalLibrary();
    std::FILE* file = std::fopen(m_sSummaryLog.c_str(), "w");
    if (!file)
        WarnUnopenedFile(m_sSummaryLog);
    print(file, "Hours ran, Start date, Start time, No of data samples");
    m_Summary.clear();
    for (std::size_t i = 0; i < m_Devices.size(); ++i) {
        DeviceData* device = m_Devices[i].handle;
        const int d = static_cast<int>(i);
        DeviceSummaryStats stats;
        print(file,
              ", ISR # [%d], Max SCLK[%d], Min SCLK[%d], No. of SCLK switches[%d], Max MCLK[%d], Min MCLK[%d], No. "
              "of MCLK switches[%d]",
              d, d, d, d, d, d, d);
        library.DC_SetSWCounterStatus(device, 1);
        std::uint32_t controllers = 0, counters = 0;
        if (library.DC_GetNoOfControllers(device, &controllers) != 0) {
            print(file, ", FATAL ERROR - could not determine number of Display Controllers");
        } else if (library.DC_GetNoOfCounters(device, &counters) == 0) {
            for (std::uint32_t c = 1; c <= controllers; ++c)
                for (std::uint32_t j = 0; j < counters; ++j) {
                    char name[80] = "unknown";
                    library.DC_GetCounterName(device, j, name, sizeof name);
                    name[sizeof name - 1] = '\0';
                    print(file, ", %s D%d [%d]", name, static_cast<int>(c), d);
                }
        }
        if (infoItem(device, 10) != 1)
            print(file,
                  ", NAKR[%d], NAKG[%d], Max PCIE linkwidth [%d], Min PCIE linkwidth [%d], No. of linkwidth "
                  "switches [%d], Max PCIE linkspeed [%d], Min PCIE  linkspeed [%d], No. of linkspeed switches [%d]",
                  d, d, d, d, d, d, d, d);
        const std::uint32_t family = infoItem(device, 11);
        if (family != 15 && family != 18) {
            print(file, ", JOQ status [%d], JOQ decode error [%d], JOQ decode error counter[%d]", d, d, d);
            print(file,
                  ", current dclk[%d], max dclk[%d], min dclk[%d], current vclk[%d], max vclk[%d], min vclk[%d]", d,
                  d, d, d, d, d);
            stats.hasDclkVclk = true;
            if (library.JEZ_UpdateJEZPLL(device, 0) == 0) {
                stats.hasEvclkEcclk = true;
                print(file,
                      ", current evclk[%d], max evclk[%d], min evclk[%d], current ecclk[%d], max ecclk[%d], min "
                      "ecclk[%d]",
                      d, d, d, d, d, d);
            } else if (clockOn(device, 6)) {
                stats.hasEclk = true;
                print(file, ", current eclk[%d], max eclk[%d], min eclk[%d]", d, d, d);
            }
            if (clockOn(device, 7)) {
                stats.hasAclk = true;
                print(file, ", current aclk[%d], max aclk[%d], min aclk[%d]", d, d, d);
            }
            if (clockOn(device, 8)) {
                stats.hasSamclk = true;
                print(file, ", current samclk[%d], max samclk[%d], max samclk[%d]", d, d, d);
            }
        }
        m_Summary.push_back(stats);
    }
    for (CThermalBase* sensor : m_Sensors)
        sensor->WriteSummaryHeader(file);
    if (file) {
        std::fputs("\n", file);
        std::fflush(file);
        std::fclose(file);
    }
}

void CThermalSensorWidget::WriteSummarySample()
{
    if (!m_bDevicesPresent || !(m_ui->checkBoxSummaryLog->isChecked() || m_bConsoleActive))
        return;
    ThermalPageLibrary& library = ThermalLibrary();
    std::FILE* file = std::fopen(m_sSummaryLog.c_str(), "a");
    if (!file)
        WarnUnopenedFile(m_sSummaryLog);
    const QTime now = QTime::currentTime();
    const int minutes = now.hour() * 60 + now.minute();
    if (m_bFirstSummarySample) {
        m_nStartMinutes = minutes;
        m_sStartDate = dateText();
        m_sStartTime = timeText();
    }
    print(file, "%0.2f, %s, %s, %d", (minutes - m_nStartMinutes) / 60.0, m_sStartDate.c_str(), m_sStartTime.c_str(),
          static_cast<int>(m_nSummarySamples));
    m_Summary.resize(m_Devices.size());
    auto triple = [file](const SummaryStat& s) {
        print(file, ",%f,%f,%f", s.current / 100.0, s.maximum / 100.0, s.minimum / 100.0);
    };
    for (std::size_t i = 0; i < m_Devices.size(); ++i) {
        DeviceData* device = m_Devices[i].handle;
        DeviceSummaryStats& record = m_Summary[i];
        SummaryStat* s = record.stats;
        if (m_bFirstSummarySample) {
            library.JOQ_SetJOQControl(device, 1);
            for (SummaryStat& stat : record.stats)
                stat.valid = false;
        }
        std::uint32_t first = 0, second = 0;
        if (library.GetISRNumber(device, &first, &second) == 0)
            print(file, ", %u-%u", first, second);
        else
            print(file, ", N/A");
        std::uint32_t engine = 0, memory = 0, speed = 0, width = 0;
        if (library.CLOCK_GetClocks(device, &engine, &memory, 0x10000) != 0)
            engine = memory = 0;
        if (library.PCIE_GetDebugStatus(device, 11, &speed, static_cast<std::uint32_t>(-1)) != 0)
            speed = 0;
        if (library.PCIE_GetDebugStatus(device, 8, &width, static_cast<std::uint32_t>(-1)) != 0)
            width = 0;
        s[DeviceSummaryStats::SCLK].Update(engine);
        s[DeviceSummaryStats::MCLK].Update(memory);
        s[DeviceSummaryStats::PCIE_SPEED].Update(speed);
        s[DeviceSummaryStats::PCIE_WIDTH].Update(width);
        for (int k : {DeviceSummaryStats::SCLK, DeviceSummaryStats::MCLK}) {
            std::string part = std::string(", ") + oneDecimal(s[k].maximum / 100.0) + ", " + oneDecimal(s[k].minimum / 100.0) +
                               std::string(", ") + std::to_string(s[k].changes);
            print(file, "%s", part.c_str());
        }
        std::uint32_t controllers = 0, counters = 0;
        if (library.DC_GetNoOfControllers(device, &controllers) == 0 &&
            library.DC_GetNoOfCounters(device, &counters) == 0)
            for (std::uint32_t c = 0; c < controllers; ++c) {
                library.DC_RefreshCounters(device, c);
                for (std::uint32_t j = 0; j < counters; ++j) {
                    std::uint32_t value = 0;
                    library.DC_ReadCounter(device, c, j, &value);
                    print(file, ", %u", value);
                }
            }
        if (infoItem(device, 10) != 1) {
            std::uint32_t nakr = 0, nakg = 0;
            library.PCIE_GetDebugStatus(device, 1, &nakr, static_cast<std::uint32_t>(-1));
            library.PCIE_GetDebugStatus(device, 2, &nakg, static_cast<std::uint32_t>(-1));
            const SummaryStat& w = s[DeviceSummaryStats::PCIE_WIDTH];
            const SummaryStat& v = s[DeviceSummaryStats::PCIE_SPEED];
            print(file, ", %u, %u, %u, %u, %u, %u, %u, %u", nakr, nakg, w.maximum, w.minimum, w.changes, v.maximum,
                  v.minimum, v.changes);
        }
        if (record.hasDclkVclk) {
            std::uint32_t state = 0, error = 0, available = 0;
            if (library.JOQ_GetJOQStatus(device, 2, &state) != 0 || library.JOQ_GetJOQStatus(device, 3, &error) != 0 ||
                library.JOQ_GetJOQStatus(device, 4, &available) != 0) {
                print(file, ", error");
                break;
            }
            print(file, ", %s, %s", decoderState(state), decodeError(error));
            if (available == 1) {
                library.JOQ_SetJOQControl(device, 3);
                std::uint32_t counter = 0;
                if (library.JOQ_GetCounter(device, 1, &counter) == 0)
                    print(file, ",%d", static_cast<int>(counter));
                else
                    print(file, ", error");
            } else {
                print(file, ", n/a");
            }
            std::uint32_t dclk = 0, vclk = 0;
            if (clockOn(device, 4)) {
                dclk = clockValue(device, 4);
                vclk = clockValue(device, 5);
            } else {
                library.JOQ_GetJOQCLK(device, &vclk, &dclk);
            }
            s[DeviceSummaryStats::DCLK].Update(dclk);
            s[DeviceSummaryStats::VCLK].Update(vclk);
            triple(s[DeviceSummaryStats::DCLK]);
            triple(s[DeviceSummaryStats::VCLK]);
        }
        if (record.hasEvclkEcclk) {
            std::uint32_t evclk = 0, ecclk = 0;
            library.JEZ_UpdateJEZPLL(device, 0);
            library.JEZ_GetJEZCLK(device, &evclk, &ecclk);
            s[DeviceSummaryStats::EVCLK].Update(evclk);
            s[DeviceSummaryStats::ECCLK].Update(ecclk);
            triple(s[DeviceSummaryStats::EVCLK]);
            triple(s[DeviceSummaryStats::ECCLK]);
        } else if (record.hasEclk) {
            s[DeviceSummaryStats::ECLK].Update(clockValue(device, 6));
            triple(s[DeviceSummaryStats::ECLK]);
        }
        if (record.hasAclk) {
            s[DeviceSummaryStats::ACLK].Update(clockValue(device, 7));
            triple(s[DeviceSummaryStats::ACLK]);
        }
        if (record.hasSamclk) {
            s[DeviceSummaryStats::SAMCLK].Update(clockValue(device, 8));
            triple(s[DeviceSummaryStats::SAMCLK]);
        }
    }
    for (CThermalBase* sensor : m_Sensors)
        sensor->WriteSummary(file);
    if (file) {
        std::fputs("\n", file);
        std::fflush(file);
        std::fclose(file);
    }
    m_bFirstSummarySample = false;
}

void CThermalSensorWidget::WriteGNBSummary(bool append)
{
    if (!m_bDevicesPresent)
        return;
    ThermalPageLibrary& library = ThermalLibrary();
    std::FILE* file = std::fopen(m_sGNBSummaryLog.c_str(), m_nGNBSamples != 1 && append ? "a" : "w");
    if (!file) {
        WarnUnopenedFile(m_sGNBSummaryLog);
        return;
    }
    std::ostringstream line;
    line << "Sample = " << m_nGNBSamples;
    for (std::size_t i = 0; i < m_Devices.size(); ++i) {
        DeviceData* device = m_Devices[i].handle;
        if (m_bFirstGNBSample)
            library.JOQ_SetJOQControl(device, 1);
        std::uint32_t common = 0;
        if (library.DC_GetNoOfCommonCounters(device, &common) == 0) {
            library.DC_RefreshCommonCounters(device);
            for (std::uint32_t k = 0; k < common; ++k) {
                char name[80] = "unknown";
                library.DC_GetCommonCounterName(device, k, name, sizeof name);
                name[sizeof name - 1] = '\0';
                std::uint32_t value = 0;
                library.DC_ReadCommonCounter(device, k, &value);
                line << ", " << name << " [" << i << "] = " << value;
            }
        }
        std::uint32_t controllers = 0, counters = 0;
        if (library.DC_GetNoOfControllers(device, &controllers) != 0) {
            line << ", FATAL ERROR - could not determine number of Display Controllers";
        } else if (library.DC_GetNoOfCounters(device, &counters) == 0) {
            for (std::uint32_t c = 1; c <= controllers; ++c) {
                library.DC_RefreshCounters(device, c - 1);
                for (std::uint32_t j = 0; j < counters; ++j) {
                    char name[80] = "unknown";
                    library.DC_GetCounterName(device, j, name, sizeof name);
                    name[sizeof name - 1] = '\0';
                    std::uint32_t value = 0;
                    library.DC_ReadCounter(device, c - 1, j, &value);
                    line << ", " << name << "D" << c << " [" << i << "] = " << value;
                }
            }
        }
        std::uint32_t value = 0;
        line << ", JOQ status [" << i << "] = ";
        line << (library.JOQ_GetJOQStatus(device, 2, &value) != 0 ? "error" : decoderState(value));
        line << ", JOQ decode error [" << i << "] = ";
        line << (library.JOQ_GetJOQStatus(device, 3, &value) != 0 ? "error" : decodeError(value));
        line << ", JOQ decode error counter [" << i << "] = ";
        if (library.JOQ_GetJOQStatus(device, 4, &value) != 0) {
            line << "error";
        } else if (value == 1) {
            library.JOQ_SetJOQControl(device, 3);
            std::uint32_t counter = 0;
            if (library.JOQ_GetCounter(device, 1, &counter) == 0)
                line << counter;
            else
                line << "error";
        } else {
            line << "n/a";
        }
        std::uint32_t activity = 0;
        if (library.DEVICE_GetStatus(device, 3, &activity) == 0)
            line << ", GPU Activity Level (%) = " << activity / 100.0;
        else
            line << ", GPU Activity Level (%) = unknown";
    }
    line << "\n";
    std::fputs(line.str().c_str(), file);
    std::fflush(file);
    std::fclose(file);
    m_bFirstGNBSample = false;
}
