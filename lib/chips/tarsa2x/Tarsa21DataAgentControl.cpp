// The Tarsa2x data agent: averaged temperatures, decoder activity windows and the accumulators, sampled
// every millisecond under one lock shared with the reads.
#include "chips/tarsa2x/Tarsa21DataAgentControl.h"

#include <stdexcept>
#include <string>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21TemperatureSeam.h"
#include "controls/DataAccumulator.h"
#include "controls/JOQControl.h"
#include "controls/RegControl.h"
#include "controls/ThermalControl.h"

CTarsa21DataAgentControl::CTarsa21DataAgentControl(CTarsa21GraphicsDevice* device)
    : CDataAgentControl(device), m_pT2xDevice(device)
{
    CRegAccessSeq* gfx = nullptr;
    if (CRegControl* reg = device->GetRegControl())
        if (!reg->GetRegAccessSeq(CRegControl::ACCESS_GFX, gfx, 0))
            gfx = nullptr;
    Build(device->GetJOQControl(), gfx, device->GetThermalControl());
}

CTarsa21DataAgentControl::CTarsa21DataAgentControl(CTarsa21GraphicsDevice* device, CJOQControl* joq,
                                                   CRegAccessSeq* gfx, CThermalControl* thermal)
    : CDataAgentControl(device), m_pT2xDevice(device)
{
    Build(joq, gfx, thermal);
}

void CTarsa21DataAgentControl::Build(CJOQControl* joq, CRegAccessSeq* gfx, CThermalControl* thermal)
{
    m_pThermalControl = thermal;
    m_pJOQControl = joq;
    for (std::int32_t item = ITEM_FIRST_TEMPERATURE; item <= ITEM_LAST_TEMPERATURE; ++item) {
        AddItem(item);
        m_TemperatureSum[item] = 0;
        m_SampleCount[item] = 0;
        m_LastValue[item] = 0;
        m_TotalSamples[item] = 0;
        m_MaxSamples[item] = 0;
        m_ReadCount[item] = 0;
        m_MinSamples[item] = 1000000;
    }
    AddItem(1);
    AddItem(2);
    AddItem(0);
    m_Accumulators[1] = std::make_unique<CPCIECErrAccumulator>(m_pDevice);
    m_Accumulators[2] = std::make_unique<CPCIEUCErrAccumulator>(m_pDevice);
    if (gfx != nullptr)
        m_Accumulators[0] = std::make_unique<CGPUActivityAccumulator>(m_pDevice, 0x21A0, 0x2084, gfx);
    for (std::int32_t item = ITEM_FIRST_DECODER; item <= ITEM_JPEG_BUSY; ++item) {
        AddItem(item);
        for (auto& map : m_DecoderActivity)
            map[item] = DecoderRecord{};
    }
    m_ullAllItemAccumCountTotal = 0;
}

CTarsa21DataAgentControl::~CTarsa21DataAgentControl()
{
    StopTimer();
    auto& log = CToolLog::Instance().Debug;
    log << "CTarsa21DataAgentControl::~CTarsa21DataAgentControl()" << std::endl;
    log << "m_ullAllItemAccumCountTotal = " << m_ullAllItemAccumCountTotal << std::endl;
    for (std::int32_t item = ITEM_FIRST_TEMPERATURE; item <= ITEM_LAST_TEMPERATURE; ++item) {
        if (m_ReadCount[item] == 0)
            continue;
        log << " ID = " << item << " accum min,max,avg = " << m_MinSamples[item] << "," << m_MaxSamples[item] << ","
            << m_TotalSamples[item] / m_ReadCount[item] << std::endl;
    }
    m_Accumulators.clear();
}

std::uint32_t CTarsa21DataAgentControl::TemperatureRegister(std::int32_t item)
{
    if (item >= 14 && item <= 45)
        return static_cast<std::uint32_t>(item) + 0x165FF;
    if (item >= 46 && item <= 77)
        return static_cast<std::uint32_t>(item) + 0x16603;
    if (item == 11)
        return 0x1662D;
    if (item == 12)
        return 0x16651;
    return 0;
}

bool CTarsa21DataAgentControl::SetAveragedMode(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(m_SampleMutex);
    if (m_bAveragedMode && !on) {
        for (std::int32_t item = ITEM_FIRST_TEMPERATURE; item <= ITEM_LAST_TEMPERATURE; ++item) {
            m_TemperatureSum[item] = 0;
            m_SampleCount[item] = 0;
        }
    }
    m_bAveragedMode = on;
    return true;
}

void CTarsa21DataAgentControl::TemperaturePass()
{
    // Without a thermal control that converts codes there is nothing to average.
    auto* codes = dynamic_cast<ITarsa21TemperatureCodes*>(m_pThermalControl);
    if (!m_bAveragedMode || codes == nullptr)
        return;
    for (std::int32_t item = ITEM_FIRST_TEMPERATURE; item <= ITEM_LAST_TEMPERATURE; ++item) {
        const std::uint32_t reg = TemperatureRegister(item);
        if (reg == 0 || !IsItemEnabled(item))
            continue;
        const std::uint32_t code = (m_pDevice->MMRegRead32(reg) >> 12) & 0xFFF;
        double celsius = 0;
        if (!codes->ConvertTemperatureCode(code, &celsius))
            continue;
        m_TemperatureSum[item] += celsius;
        ++m_SampleCount[item];
        ++m_ullAllItemAccumCountTotal;
    }
}

void CTarsa21DataAgentControl::DecoderPass()
{
    if (m_pJOQControl == nullptr)
        return;
    bool any = false;
    for (std::int32_t item = 3; item <= 9; ++item)
        any = any || IsItemEnabled(item);
    if (!any)
        return;
    const bool jpeg = IsItemEnabled(ITEM_JPEG_BUSY);
    for (std::uint32_t instance = 0; instance < DECODER_INSTANCES; ++instance) {
        auto& map = m_DecoderActivity[instance];
        for (std::int32_t key = 3; key <= 9; ++key)
            ++map[key].samples;
        std::uint32_t status = 0;
        if (!m_pJOQControl->GetVCPUStatus(instance, &status))
            return;
        if (status < 88) {
            switch (status / 8) {
            case 1:
                ++map[3].hits, ++map[5].hits;
                break;
            case 2:
                ++map[6].hits, ++map[4].hits;
                break;
            case 4:
                ++map[7].hits, ++map[4].hits;
                break;
            case 8:
                ++map[8].hits, ++map[4].hits;
                break;
            case 10:
                ++map[9].hits;
                break;
            default:
                break;
            }
        }
        for (std::int32_t key : {3, 4}) {
            DecoderRecord& r = map[key];
            if (r.samples == DECODER_WINDOW) {
                r.value = r.hits;
                r.samples = 0;
                r.hits = 0;
            }
        }
        if (jpeg) {
            ++map[ITEM_JPEG_BUSY].samples;
            std::uint32_t busy = 0;
            if (m_pJOQControl->GetJpegDecodeStatus(instance, &busy) && busy != 0)
                ++map[ITEM_JPEG_BUSY].hits;
        }
    }
}

bool CTarsa21DataAgentControl::SampleItems()
{
    std::lock_guard<std::recursive_mutex> guard(m_SampleMutex);
    TemperaturePass();
    DecoderPass();
    for (auto& [item, accumulator] : m_Accumulators) {
        if (!IsItemEnabled(item))
            continue;
        if (item == ITEM_COMPUTE_ACTIVITY) {
            // Graphics registers: the device's GFX lock, as every other user of them takes it.
            std::lock_guard<std::recursive_mutex> gfx(m_pT2xDevice->GetGfxMutex());
            accumulator->Sample();
        } else {
            accumulator->Sample();
        }
    }
    return true;
}

bool CTarsa21DataAgentControl::GetItemInstanceValue(std::int32_t item, std::int32_t instance, double* value)
{
    std::lock_guard<std::recursive_mutex> guard(m_SampleMutex);
    if (value == nullptr)
        return false;
    auto accumulator = m_Accumulators.find(item);
    if (accumulator != m_Accumulators.end()) {
        if (!IsItemEnabled(item)) {
            EnableItem(item, true);
            accumulator->second->Reset();
        }
        accumulator->second->GetValue(value);
        return true;
    }
    if (item >= ITEM_FIRST_DECODER && item <= ITEM_JPEG_BUSY) {
        const std::uint32_t n = static_cast<std::uint32_t>(instance) % 256;
        if (n >= DECODER_INSTANCES)
            throw std::out_of_range("CTarsa21DataAgentControl::GetItemValueOfInstance - decoder instance " +
                                    std::to_string(n) + " out of range");
        DecoderRecord& r = m_DecoderActivity[n][item];
        if (item <= 4) {
            if (!IsItemEnabled(item))
                EnableItem(item, true);
            if (!IsItemEnabled(item))
                return false;
            *value = r.value;
            return true;
        }
        if (!IsItemEnabled(item) || r.samples == 0)
            return false;
        *value = static_cast<double>(r.hits * 100 / r.samples);
        r.samples = 0;
        r.hits = 0;
        return true;
    }
    if (!IsItemEnabled(item))
        return false;
    // Temperature items need a thermal control that converts codes.
    if (item >= ITEM_FIRST_TEMPERATURE && item <= ITEM_LAST_TEMPERATURE &&
        dynamic_cast<ITarsa21TemperatureCodes*>(m_pThermalControl) == nullptr)
        return false;
    const std::uint32_t count = m_SampleCount[item];
    if (count == 0) {
        *value = m_LastValue[item];
        return true;
    }
    *value = m_TemperatureSum[item] / count;
    m_TotalSamples[item] += count;
    if (count < m_MinSamples[item])
        m_MinSamples[item] = count;
    if (count > m_MaxSamples[item])
        m_MaxSamples[item] = count;
    ++m_ReadCount[item];
    m_LastValue[item] = *value;
    m_TemperatureSum[item] = 0;
    m_SampleCount[item] = 0;
    return true;
}
