// The per-chip ring-oscillator capture: scan sequence, capture read-out, counter decode, gate counts, logs.
#include "device/ROCaptureChips.h"

#include <fstream>
#include <ostream>
#include <stdexcept>

#include "access/ToolLog.h"
#include "controls/ClockControl.h"
#include "controls/CurrentControl.h"
#include "controls/Jtag.h"
#include "controls/ThermalControl.h"
#include "controls/VoltageControl.h"
#include "device/Device.h"
#include "regdb/BitVector.h"

namespace {

const std::string kEmpty;

// Gate counts by type index (one configuration unless noted): Tarsa2x column, KZ200 column.
std::uint32_t gateCount(bool kz200, std::uint32_t n, std::uint32_t c)
{
    static const std::uint32_t kTarsa[16] = {25, 25, 25, 25, 25, 25, 7, 0, 0, 47, 47, 25, 47, 25, 25, 16};
    static const std::uint32_t kKZ[16] = {25, 25, 25, 25, 25, 25, 25, 0, 0, 47, 47, 47, 25, 25, 25, 16};
    static const std::uint32_t kTarsaConfigs[4] = {23, 29, 35, 47};
    static const std::uint32_t kKZConfigs[4] = {23, 31, 39, 47};
    if (n == 7 || n == 8)
        return kz200 ? kKZConfigs[c] : kTarsaConfigs[c];
    return kz200 ? kKZ[n] : kTarsa[n];
}

} // namespace

template <const ROChipData* Data>
CROChipCaptureControl<Data>::CROChipCaptureControl(CGraphicsDevice* device) : CROCaptureControl(device)
{
    m_sROSTypeDefinitionFile = "pendrow_ros_instances.csv";
    m_sROInstanceDefinitionFile = Data->listFile;
}

// The accessor goes with the control and puts the saved test clock back.
template <const ROChipData* Data> CROChipCaptureControl<Data>::~CROChipCaptureControl() = default;

template <const ROChipData* Data> std::string CROChipCaptureControl<Data>::Name(const char* operation) const
{
    std::string text = Data->className;
    text += "::";
    text += operation;
    return text;
}

template <const ROChipData* Data>
bool CROChipCaptureControl<Data>::GetROSInstanceConfigCount(std::uint32_t n, std::uint32_t* count)
{
    if (n > 15) {
        *count = 0;
        CToolLog::Instance().Error << Name("GetROSInstanceConfigCount() - index = ") << n << " out of range"
                                   << std::endl;
        return false;
    }
    *count = (n == 7 || n == 8) ? 4 : 1;
    return true;
}

template <const ROChipData* Data>
bool CROChipCaptureControl<Data>::GetROSInstanceConfigName(std::uint32_t n, std::uint32_t c, std::string* name)
{
    if (n > 15)
        return false;
    *name = std::to_string(c);
    return true;
}

template <const ROChipData* Data>
bool CROChipCaptureControl<Data>::GetConfigGateCount(std::uint32_t n, std::uint32_t c,
                                                     std::uint32_t* gate_count) const
{
    *gate_count = 0;
    if (n > 15 || ((n == 7 || n == 8) && c > 3))
        return false;
    *gate_count = gateCount(Data->kz200GateCounts, n, c);
    return true;
}

template <const ROChipData* Data>
bool CROChipCaptureControl<Data>::GetROSInstanceConfig(std::uint32_t n, std::uint32_t* config_id,
                                                       std::uint32_t* gate_count)
{
    if (!Initialize())
        return false;
    *config_id = 0;
    *gate_count = 0;
    if (n > 15 || n >= m_vROSTypes.size()) {
        CToolLog::Instance().Error << Name("GetROSInstanceConfig() - index = ") << n << " out of range" << std::endl;
        return false;
    }
    *config_id = m_vROSTypes[n].config_id;
    GetConfigGateCount(n, *config_id, gate_count);
    return true;
}

template <const ROChipData* Data>
bool CROChipCaptureControl<Data>::SetROSInstanceConfig(std::uint32_t n, std::uint32_t c)
{
    if (!Initialize())
        return false;
    std::uint32_t gates = 0;
    if (n >= m_vROSTypes.size() || !GetConfigGateCount(n, c, &gates)) {
        CToolLog::Instance().Error << "CQuorlinROCaptureControl::GetROSInstanceConfigName() - config_id of " << c
                                   << " at index = " << n << " out of range" << std::endl;
        return false;
    }
    m_vROSTypes[n].config_id = c;
    return true;
}

template <const ROChipData* Data> std::uint32_t CROChipCaptureControl<Data>::GetROSInstanceCount()
{
    if (!Initialize())
        return 0;
    return static_cast<std::uint32_t>(m_vROInstanceIndex.size());
}

template <const ROChipData* Data> bool CROChipCaptureControl<Data>::LoadROInstanceDefinition(std::string file_name)
{
    return LoadInstanceList(file_name, Data->className, true);
}

template <const ROChipData* Data> void CROChipCaptureControl<Data>::ApplyEnableCountLimits()
{
    for (ROSType& type : m_vROSTypes) {
        type.en_count_min = 2;
        type.en_count_max = 128;
    }
}

template <const ROChipData* Data> bool CROChipCaptureControl<Data>::Initialize()
{
    if (!CROCaptureControl::Initialize())
        return false;
    ApplyEnableCountLimits();
    return true;
}

template <const ROChipData* Data> std::uint32_t CROChipCaptureControl<Data>::JTAGRead()
{
    throw std::runtime_error("Function not implemented.");
}

template <const ROChipData* Data> bool CROChipCaptureControl<Data>::EnsureJTAGAccess()
{
    if (m_pJTAGAccess)
        return true;
    if (m_pDevice == nullptr)
        return false;
    m_pJTAGAccess = std::make_unique<SmnJtagAccess>(m_pDevice, 0x583, 0x586, 0x584, 0x582, 0x580);
    m_pJTAGAccess->SetFlag(true);
    m_pJTAGAccess->Initialize();
    return true;
}

template <const ROChipData* Data>
bool CROChipCaptureControl<Data>::ProgramROSType(std::uint32_t type_id, std::uint32_t config_id,
                                                 std::int32_t en_count)
{
    if (!EnsureJTAGAccess())
        return false;
    SmnJtagAccess& jtag = *m_pJTAGAccess;
    const ROChipData& d = *Data;
    jtag.ResetTap();
    if (d.step2Count != 0) {
        jtag.SmnSetInstruction(8, "8'h03");
        for (unsigned i = 0; i < d.step2Count; ++i)
            jtag.SmnShiftJtagData(d.step2[i].width, d.step2[i].text);
    }
    jtag.SmnSetInstruction(8, "8'h01");
    jtag.SmnShiftJtagData(1, "1'h0");
    jtag.SmnSetInstruction(8, "8'h13");
    for (unsigned i = 0; i < d.step4Count; ++i)
        jtag.SmnShiftJtagData(d.step4[i].width, d.step4[i].text);

    // Selection: every selector gets the configuration and the type id.
    jtag.SmnShiftJtagData(d.selectionWidth, d.resetPattern);
    jtag.SmnShiftJtagData(d.selectionWidth, d.basePattern);
    const Key key(config_id, type_id);
    if (m_mSelectVectors.find(key) == m_mSelectVectors.end()) {
        BitVector select(std::string(d.firstTemplate));
        BitVector arm(std::string(d.secondTemplate));
        for (unsigned i = 0; i < d.selectorCount; ++i) {
            const int p = static_cast<int>(d.selectors[i]);
            select.SetRange(p + 1, p, config_id & 0x3);
            select.SetRange(p - 1, p - 4, type_id & 0xF);
            arm.SetRange(p + 1, p, config_id & 0x3);
            arm.SetRange(p - 1, p - 4, type_id & 0xF);
        }
        m_mSelectVectors[key] = select.getstring_veri(1);
        m_mSelectArmVectors[key] = arm.getstring_veri(1);
        ++m_nSelectBuilds;
    }
    jtag.SmnShiftJtagData(d.selectionWidth, m_mSelectVectors[key]);
    jtag.SmnShiftJtagData(d.selectionWidth, m_mSelectArmVectors[key]);

    // Enables off, counts, enables on.
    if (m_sControlVectorDisabled.empty()) {
        BitVector control(std::string(d.controlTemplate));
        for (unsigned i = 0; i < d.enableCount; ++i) {
            const int e = static_cast<int>(d.enableBits[i]);
            control.SetRange(e, e, 0u);
        }
        m_sControlVectorDisabled = control.getstring_veri(1);
        ++m_nControlBuilds;
    }
    jtag.SmnShiftJtagData(d.routeWidth, d.route1);
    jtag.SmnShiftJtagData(d.controlWidth, m_sControlVectorDisabled);
    jtag.SmnShiftJtagData(d.routeWidth, d.route2);
    const std::uint32_t countKey = static_cast<std::uint32_t>(en_count);
    auto count = m_mCountVectors.find(countKey);
    if (count == m_mCountVectors.end()) {
        BitVector vector(std::string(d.countTemplate));
        for (unsigned i = 0; i < d.countFieldCount; ++i) {
            const int n = static_cast<int>(d.countFields[i]);
            vector.SetRange(n + 7, n, countKey & 0xFF);
        }
        count = m_mCountVectors.emplace(countKey, vector.getstring_veri(1)).first;
        ++m_nCountBuilds;
    }
    jtag.SmnShiftJtagData(d.countWidth, count->second);
    if (d.fullArm) {
        jtag.SmnShiftJtagData(d.routeWidth, d.route1);
        jtag.SmnShiftJtagData(d.controlWidth, d.controlTemplate);
    }
    jtag.SmnShiftJtagData(d.routeWidth, d.route3);
    return true;
}

template <const ROChipData* Data> bool CROChipCaptureControl<Data>::ReadROData()
{
    // Without a programmed type there is no accessor yet: create it here rather than fail on null.
    if (!EnsureJTAGAccess())
        return false;
    const ROChipData& d = *Data;
    m_vRORawData.assign(1, 0);
    m_nRawBitPosition = 0;
    m_mRODataByName.clear();
    const BitVector chain = m_pJTAGAccess->ShiftReadJtagData(d.captureWidth, d.captureLiteral);
    if (d.restoreWidth != 0)
        m_pJTAGAccess->ShiftReadJtagData(d.restoreWidth, d.restoreLiteral);
    const unsigned words = (d.captureWidth + 31) / 32;
    for (unsigned i = 0; i < words; ++i)
        AddBits(chain.getmydata(static_cast<int>(i)), 0, 31);
    return true;
}

template <const ROChipData* Data> void CROChipCaptureControl<Data>::DecodeROData()
{
    m_mRODataByName.clear();
    const ROChipData& d = *Data;
    const std::size_t named = std::min<std::size_t>(d.counterCount, m_vROInstances.size());
    for (std::size_t i = 0; i < named; ++i) {
        const std::uint32_t c = d.counters[i];
        m_mRODataByName[m_vROInstances[i].name] = ReadBits(c, c + 28);
    }
    // A short list used to read past its end; the counters without a name are left out.
    if (named < d.counterCount)
        CToolLog::Instance().Warning << Name("DecodeROData() - ") << d.counterCount << " counters but only "
                                     << m_vROInstances.size() << " RO instances; unnamed counters not stored"
                                     << std::endl;
}

template <const ROChipData* Data> bool CROChipCaptureControl<Data>::LogReset()
{
    m_mSelectVectors.clear();
    m_mSelectArmVectors.clear();
    m_mCountVectors.clear();
    if (!Initialize())
        return false;
    for (ROSType& type : m_vROSTypes) {
        if (!type.enabled)
            continue;
        if (!OpenLog(type)) {
            CToolLog::Instance().Error << Name("LogReset() - failed to open output file for ROS type = ")
                                       << type.name << std::endl;
            return false;
        }
        std::ofstream& out = *type.pOFS;
        out << "index,sclk,mclk,vddc,vddci,vddc current,tss"
            << ",ms time start, ms time end, real time start";
        for (const ROInstance& instance : m_vROInstances)
            if (instance.bitsize > 1)
                out << "," << CsvCell(instance.name);
        out << "\n";
        out.flush();
    }
    m_nUpdateCount = 0;
    return true;
}

template <const ROChipData* Data> bool CROChipCaptureControl<Data>::LogUpdate(const std::string& time_text)
{
    if (!Initialize())
        return false;
    auto& log = CToolLog::Instance();
    ++m_nUpdateCount;
    for (ROSType& type : m_vROSTypes) {
        if (!type.enabled)
            continue;
        log.Debug << Name("LogUpdate() - begin : ") << type.name << std::endl;
        if (!type.pOFS) {
            log.Error << Name("LogUpdate() - pOFS is NULL for ROS type ") << type.name << std::endl;
            continue;
        }
        const std::uint32_t before = DpmState();
        double vddc = 0.0, vddci = 0.0, current = 0.0;
        if (CVoltageControl* voltage = m_pDevice->GetVoltageControl()) {
            vddc = voltage->GetVDDC();
            vddci = voltage->GetVDDCI();
        }
        if (CCurrentControl* currentControl = m_pDevice->GetCurrentControl())
            current = currentControl->GetCurrent(0);
        const std::uint32_t temperature = SensorReading(36);
        std::uint32_t engine = 0, memory = 0;
        if (!ReadClocks(&engine, &memory))
            log.Error << Name("LogUpdate() - failed to retrieve current engine and memory clocks") << std::endl;
        const std::uint64_t start = m_pDevice->GetTickCount();
        std::string announce = "CHelvornROCapt";
        announce += Data->className;
        announce += "reControl::LogUpdate() - RO data read begin : ";
        log.Debug << announce << type.name << std::endl;
        ProgramROSType(type.id, type.config_id, type.en_count);
        ReadROData();
        log.Debug << Name("LogUpdate() - RO data read end : ") << type.name << std::endl;
        const std::uint64_t end = m_pDevice->GetTickCount();
        const std::uint32_t after = DpmState();
        if (before == after) {
            std::ofstream& out = *type.pOFS;
            out << m_nUpdateCount << "," << engine / 100.0 << "," << memory / 100.0 << "," << vddc << "," << vddci
                << "," << current << "," << temperature << "," << start / 1000 << "," << end / 1000 << ","
                << CsvCell(time_text);
            DecodeROData();
            const double divisor = (type.en_count + 6) / 5.0;
            for (const ROInstance& instance : m_vROInstances) {
                if (instance.bitsize <= 1)
                    continue;
                std::uint32_t value = 0;
                if (!FindROData(instance.name, &value)) {
                    value = 0;
                    log.Error << Name("LogUpdate() - cannot find RO data for : ") << instance.name << std::endl;
                }
                out << ",";
                if (m_bNormalizeData)
                    out << value / divisor;
                else
                    out << value;
            }
            out << "\n";
            out.flush();
        } else {
            log.Error << Name("LogUpdate() - DPM state switching detected, skipping collected RO data records : old "
                              "state = ")
                      << before << ", new_state = " << after << std::endl;
        }
        log.Debug << Name("LogUpdate() - end : ") << type.name << std::endl;
    }
    return true;
}

template <const ROChipData* Data>
const std::string& CROChipCaptureControl<Data>::SelectVector(std::uint32_t config_id, std::uint32_t type_id) const
{
    auto it = m_mSelectVectors.find(Key(config_id, type_id));
    return it == m_mSelectVectors.end() ? kEmpty : it->second;
}

template <const ROChipData* Data>
const std::string& CROChipCaptureControl<Data>::SelectArmVector(std::uint32_t config_id,
                                                                 std::uint32_t type_id) const
{
    auto it = m_mSelectArmVectors.find(Key(config_id, type_id));
    return it == m_mSelectArmVectors.end() ? kEmpty : it->second;
}

template <const ROChipData* Data>
const std::string& CROChipCaptureControl<Data>::CountVector(std::uint32_t en_count) const
{
    auto it = m_mCountVectors.find(en_count);
    return it == m_mCountVectors.end() ? kEmpty : it->second;
}

template class CROChipCaptureControl<&kROChipTarsa21>;
template class CROChipCaptureControl<&kROChipTarsa22>;
template class CROChipCaptureControl<&kROChipTarsa23>;
template class CROChipCaptureControl<&kROChipTarsa24>;
template class CROChipCaptureControl<&kROChipKZ200>;

CROCaptureControl* MakeTarsa2xROCaptureControl(CGraphicsDevice* device, std::uint32_t chip)
{
    switch (chip) {
    case 1:
        return new CTarsa21ROCaptureControl(device);
    case 2:
        return new CTarsa22ROCaptureControl(device);
    case 3:
        return new CTarsa23ROCaptureControl(device);
    case 4:
        return new CTarsa24ROCaptureControl(device);
    default:
        return nullptr;
    }
}
