// The thermal sensor page's test fixture.
#include "ThermalPageFixture.h"

#include "Version.h"
#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <QProcess>
#include <QStandardPaths>

#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace hvx::test {

FakeThermalDevice* FakeThermalLibrary::find(DeviceData* handle)
{
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (handleOf(i) == handle)
            return &devices[i];
    return nullptr;
}

void FakeThermalLibrary::note(const std::string& call, DeviceData* device)
{
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (handleOf(i) == device) {
            calls.push_back(call + "@" + std::to_string(i));
            return;
        }
    calls.push_back(call + "@?");
}

int32_t FakeThermalLibrary::EnumerateDevices(DeviceData** device)
{
    if (cursor >= devices.size()) {
        cursor = 0;
        return 1;
    }
    *device = handleOf(cursor++);
    return 0;
}

int32_t FakeThermalLibrary::GetMQ2HandleFromDevice(DeviceData* device, uint32_t* mq2)
{
    FakeThermalDevice* d = find(device);
    if (!d || d->mq2Fails)
        return 1;
    *mq2 = 0x7000 + static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(device) & 0xFFFF);
    return 0;
}

int32_t FakeThermalLibrary::GetDeviceInfo(DeviceData* device, uint32_t item, uint32_t* value)
{
    FakeThermalDevice* d = find(device);
    if (!d)
        return 1;
    switch (item) {
    case 1: *value = d->deviceId; return 0;
    case 9: *value = d->revision; return 0;
    case 10: *value = d->kind; return 0;
    case 11: *value = d->family; return 0;
    default: return 3;
    }
}

int32_t FakeThermalLibrary::GetVBIOSInfo(DeviceData* device, uint32_t item, char* buffer, uint32_t length)
{
    FakeThermalDevice* d = find(device);
    if (!d || d->boardFails || item != 2)
        return 1;
    std::strncpy(buffer, d->board.c_str(), length - 1);
    buffer[length - 1] = '\0';
    return 0;
}

int32_t FakeThermalLibrary::GetISRNumber(DeviceData* device, uint32_t* first, uint32_t* second)
{
    FakeThermalDevice* d = find(device);
    if (!d || d->kind == 1)
        return 1;
    *first = 3;
    *second = 9;
    return 0;
}

int32_t FakeThermalLibrary::MMRegRead32(DeviceData* device, uint32_t index, uint32_t* value)
{
    FakeThermalDevice* d = find(device);
    if (!d)
        return 1;
    *value = (index == 0x19B || index == 0x1E6) ? d->stateRegister : d->activityRegister;
    return 0;
}

int32_t FakeThermalLibrary::DEVICE_GetStatus(DeviceData* device, uint32_t item, uint32_t* value)
{
    FakeThermalDevice* d = find(device);
    if (!d || d->activityFails || item != 3)
        return 1;
    *value = d->activity;
    return 0;
}

int32_t FakeThermalLibrary::CLOCK_RealTimeClockInfo(DeviceData* device)
{
    FakeThermalDevice* d = find(device);
    return d && d->realTime ? 1 : 0;
}

int32_t FakeThermalLibrary::CLOCK_GetRealTimeClockInfo(DeviceData* device, int32_t* first, int32_t* second, uint32_t)
{
    FakeThermalDevice* d = find(device);
    if (!d)
        return 1;
    *first = d->realTimeFirst;
    *second = d->realTimeSecond;
    return 0;
}

int32_t FakeThermalLibrary::CLOCK_GetClock(DeviceData* device, uint32_t id, uint32_t* frequency, uint32_t)
{
    FakeThermalDevice* d = find(device);
    if (!d)
        return 1;
    if (id == 0)
        *frequency = d->engine;
    else if (id == 2)
        *frequency = d->memory;
    else if (d->clocks.count(id))
        *frequency = d->clocks[id];
    else
        return 3;
    return 0;
}

int32_t FakeThermalLibrary::CLOCK_GetClocks(DeviceData* device, uint32_t* engine, uint32_t* memory, uint32_t)
{
    FakeThermalDevice* d = find(device);
    if (!d)
        return 1;
    *engine = d->engine;
    *memory = d->memory;
    return 0;
}

int32_t FakeThermalLibrary::CLOCK_GetDPMStatus(DeviceData* device, int32_t component, int32_t query, uint32_t* value)
{
    FakeThermalDevice* d = find(device);
    if (!d)
        return 1;
    if (component == 128 && query == 1) {
        *value = d->dpmActive ? 2 : 1;
        return 0;
    }
    if (component >= 2 && component <= 4) {
        *value = query == 2 ? d->levels[component - 2] : d->activities[component - 2];
        return 0;
    }
    return 3;
}

int32_t FakeThermalLibrary::CLOCK_QueryClock(DeviceData* device, uint32_t id, uint32_t* capability)
{
    FakeThermalDevice* d = find(device);
    if (!d)
        return 1;
    *capability = d->clocksOn.count(id) ? 1 : 0;
    return 0;
}

int32_t FakeThermalLibrary::PCIE_GetDebugStatus(DeviceData* device, uint32_t item, uint32_t* value, uint32_t)
{
    FakeThermalDevice* d = find(device);
    if (!d)
        return 1;
    switch (item) {
    case 11:
        if (d->speedFails)
            return 1;
        *value = d->speed;
        return 0;
    case 8:
        if (d->widthFails)
            return 1;
        *value = d->width;
        return 0;
    case 1: *value = 11; return 0;
    case 2: *value = 22; return 0;
    default: return 3;
    }
}

int32_t FakeThermalLibrary::JOQ_GetJOQCLK(DeviceData* device, uint32_t* vclk, uint32_t* dclk)
{
    FakeThermalDevice* d = find(device);
    if (!d)
        return 1;
    *vclk = 12300;
    *dclk = 45600;
    return 0;
}

int32_t FakeThermalLibrary::JOQ_GetJOQStatus(DeviceData* device, uint32_t item, uint32_t* value)
{
    FakeThermalDevice* d = find(device);
    if (!d || d->joqFails || item > 4)
        return 1;
    *value = d->joq[item];
    return 0;
}

int32_t FakeThermalLibrary::JOQ_GetCounter(DeviceData* device, uint32_t counter, uint32_t* value)
{
    FakeThermalDevice* d = find(device);
    if (!d || counter != 1)
        return 1;
    *value = d->joqCounter;
    return 0;
}

int32_t FakeThermalLibrary::JOQ_SetJOQControl(DeviceData* device, uint32_t command)
{
    note(std::string("JOQ_SetJOQControl(") + std::to_string(command) + ")", device);
    return 0;
}

int32_t FakeThermalLibrary::JEZ_UpdateJEZPLL(DeviceData* device, uint32_t)
{
    FakeThermalDevice* d = find(device);
    return d && d->jezOk ? 0 : 1;
}

int32_t FakeThermalLibrary::JEZ_GetJEZCLK(DeviceData* device, uint32_t* evclk, uint32_t* ecclk)
{
    FakeThermalDevice* d = find(device);
    if (!d)
        return 1;
    *evclk = 33300;
    *ecclk = 44400;
    return 0;
}

int32_t FakeThermalLibrary::DC_SetSWCounterStatus(DeviceData* device, uint32_t on)
{
    note(std::string("DC_SetSWCounterStatus(") + std::to_string(on) + ")", device);
    return 0;
}

int32_t FakeThermalLibrary::DC_GetNoOfControllers(DeviceData* device, uint32_t* count)
{
    FakeThermalDevice* d = find(device);
    if (!d || d->controllersStatus != 0)
        return 1;
    *count = d->controllers;
    return 0;
}

int32_t FakeThermalLibrary::DC_GetNoOfCounters(DeviceData* device, uint32_t* count)
{
    FakeThermalDevice* d = find(device);
    if (!d)
        return 1;
    *count = d->counters;
    return 0;
}

int32_t FakeThermalLibrary::DC_GetCounterName(DeviceData* device, uint32_t counter, char* buffer, uint32_t length)
{
    FakeThermalDevice* d = find(device);
    if (!d || counter >= d->counterNames.size() || d->counterNames[counter].empty())
        return 1;
    std::snprintf(buffer, length, "%s", d->counterNames[counter].c_str());
    return 0;
}

int32_t FakeThermalLibrary::DC_RefreshCounters(DeviceData* device, uint32_t controller)
{
    note(std::string("DC_RefreshCounters(") + std::to_string(controller) + ")", device);
    return 0;
}

int32_t FakeThermalLibrary::DC_ReadCounter(DeviceData*, uint32_t controller, uint32_t counter, uint32_t* value)
{
    *value = 100 * controller + counter;
    return 0;
}

int32_t FakeThermalLibrary::DC_EnableCounter(DeviceData* device, uint32_t controller, uint32_t on)
{
    note(std::string("DC_EnableCounter(") + std::to_string(controller) + "," + std::to_string(on) + ")", device);
    return 0;
}

int32_t FakeThermalLibrary::DC_ResetCounter(DeviceData* device, uint32_t controller)
{
    note(std::string("DC_ResetCounter(") + std::to_string(controller) + ")", device);
    return 0;
}

int32_t FakeThermalLibrary::DC_GetNoOfCommonCounters(DeviceData* device, uint32_t* count)
{
    FakeThermalDevice* d = find(device);
    if (!d)
        return 1;
    *count = d->commonCounters;
    return 0;
}

int32_t FakeThermalLibrary::DC_GetCommonCounterName(DeviceData*, uint32_t counter, char* buffer, uint32_t length)
{
    std::snprintf(buffer, length, "common%u", counter);
    return 0;
}

int32_t FakeThermalLibrary::DC_RefreshCommonCounters(DeviceData* device)
{
    note("DC_RefreshCommonCounters", device);
    return 0;
}

int32_t FakeThermalLibrary::DC_ReadCommonCounter(DeviceData*, uint32_t counter, uint32_t* value)
{
    *value = 900 + counter;
    return 0;
}

int32_t FakeThermalLibrary::DC_EnableCommonCounter(DeviceData* device, uint32_t on)
{
    note(std::string("DC_EnableCommonCounter(") + std::to_string(on) + ")", device);
    return 0;
}

int32_t FakeThermalLibrary::DC_ResetCommonCounter(DeviceData* device)
{
    note("DC_ResetCommonCounter", device);
    return 0;
}

int32_t FakeThermalLibrary::VCTF_SetTemperatureConfig(DeviceData* device, uint32_t item, uint32_t value)
{
    note(std::string("VCTF_SetTemperatureConfig(") + std::to_string(item) + "," + std::to_string(value) + ")", device);
    return 0;
}

int32_t FakeThermalLibrary::I2C_RequestLock(DeviceData* device)
{
    note("I2C_RequestLock", device);
    return 0;
}

int32_t FakeThermalLibrary::I2C_ReleaseLock(DeviceData* device)
{
    note("I2C_ReleaseLock", device);
    return 0;
}

void ThermalPageTest::SetUp()
{
    ensureApplication();
    CToolLog::ResetForTests();
    CToolLog::SetTargetPath(m_logDir.path() + "/");
    CToolLog::Instance().SetLevel(4);
    hvx::platform::sim::MachineBuilder b;
    m_machine = b.build();
    hvx::platform::Platform::install(m_machine);
    ThermalFlat() = ThermalFlatCalls{};
    char directory[4096] = {};
    if (::getcwd(directory, sizeof directory))
        m_previousDirectory = directory;
    ASSERT_EQ(::chdir(m_work.path().c_str()), 0);
    m_previousDialogs = hvx::app::InstallDialogs(&m_dialogs);
    m_previousLibrary = InstallThermalLibrary(&m_library);
    hvx::app::SetOutputSink([this](const QString& text) { m_output += text.toStdString(); });
}

void ThermalPageTest::TearDown()
{
    m_page.reset();
    hvx::app::SetOutputSink({});
    InstallThermalLibrary(m_previousLibrary);
    hvx::app::InstallDialogs(m_previousDialogs);
    if (!m_previousDirectory.empty())
        (void)::chdir(m_previousDirectory.c_str());
    ResetThermalFlat();
    hvx::platform::Platform::install(nullptr);
    CToolLog::ResetForTests();
}

std::string ThermalPageTest::toolLog()
{
    CToolLog::Instance().Flush();
    std::ifstream file(m_logDir.file("TOOL.LOG"), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TestThermalPage& ThermalPageTest::page(int suppressGeneric)
{
    if (!m_page)
        m_page = std::make_unique<TestThermalPage>(suppressGeneric);
    return *m_page;
}

std::string ThermalPageTest::read(const std::string& name) const
{
    std::ifstream file(workFile(name), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ThermalPageTest::takeOutput()
{
    std::string text;
    text.swap(m_output);
    return text;
}

void ThermalPageTest::scriptQuantities(const std::set<std::uint32_t>& temperatureIds,
                                       const std::set<std::uint32_t>& voltageRails)
{
    auto& f = ThermalFlat();
    f.VCTF_QueryTempSensor = [temperatureIds](DeviceData*, uint32_t id, uint32_t, uint32_t* answer) {
        *answer = temperatureIds.count(id) ? 1 : 0;
        return 0;
    };
    f.VCTF_GetTemperature = [this](DeviceData*, uint32_t, double* value) {
        *value = m_temperature;
        return 0;
    };
    f.VCTF_QueryVoltageControlCapability = [](DeviceData*, uint32_t) { return 0; };
    f.VCTF_GetVoltage = [voltageRails](DeviceData*, double* volts, uint32_t rail, uint32_t, int32_t*) {
        *volts = 0.85;
        return voltageRails.count(rail) ? 0 : 1;
    };
}

std::string ThermalPageTest::checkCsv(const std::string& name, int sensors, const std::vector<int>& decimals) const
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return "skip";
    std::string pattern;
    for (int d : decimals)
        pattern += (pattern.empty() ? "" : ",") + std::to_string(d);
    static const char* const kScript = R"PY(
import csv, re, sys
path, sensors, decimals = sys.argv[1], int(sys.argv[2]), [int(d) for d in sys.argv[3].split(',') if d]
stamp = re.compile(r'^--\[ \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3} \] --$')
with open(path, newline='') as f:
    rows = list(csv.reader(f))
if not rows or rows[0][0] != 'timestamp':
    sys.exit('no header')
width = len(rows[0])
for n, row in enumerate(rows[1:], 2):
    if len(row) != width:
        sys.exit('row %d has %d fields, header %d' % (n, len(row), width))
    if not stamp.match(row[0]):
        sys.exit('row %d time stamp %r' % (n, row[0]))
    for k, field in enumerate(row[1:]):
        float(field)
        if k < sensors and decimals:
            want = decimals[k % len(decimals)]
            got = len(field.strip().split('.')[1]) if '.' in field else 0
            if got != want:
                sys.exit('row %d field %d %r: %d decimals, not %d' % (n, k + 1, field, got, want))
print('rows', len(rows) - 1)
)PY";
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(kScript), QString::fromStdString(workFile(name)),
                           QString::number(sensors), QString::fromStdString(pattern)});
    if (!process.waitForFinished(-1))
        return "python3 did not finish";
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return process.readAllStandardError().toStdString();
    return "";
}

} // namespace hvx::test
