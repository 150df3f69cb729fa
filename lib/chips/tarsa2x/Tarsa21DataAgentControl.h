// The data agent of the Tarsa2x GPUs: every millisecond it samples the averaged on-die temperatures, the video
// decoder's activity and three accumulators (compute activity, PCIe errors), for callers to read at their pace.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "controls/DataAgentControl.h"

class CDataAccumulator;
class CJOQControl;
class CRegAccessSeq;
class CThermalControl;
class CTarsa21GraphicsDevice;

class CTarsa21DataAgentControl : public CDataAgentControl {
public:
    static constexpr std::int32_t ITEM_COMPUTE_ACTIVITY = 0;
    static constexpr std::int32_t ITEM_FIRST_DECODER = 3;
    static constexpr std::int32_t ITEM_JPEG_BUSY = 10;
    static constexpr std::int32_t ITEM_FIRST_TEMPERATURE = 11;
    static constexpr std::int32_t ITEM_LAST_TEMPERATURE = 77;
    static constexpr std::uint32_t DECODER_INSTANCES = 2;
    static constexpr std::uint32_t DECODER_WINDOW = 100;

    // Takes the device's decoder control, graphics register access and thermal control now, so that the
    // timer thread never runs a getter.
    explicit CTarsa21DataAgentControl(CTarsa21GraphicsDevice* device);
    // The same with the three given (any may be null).
    CTarsa21DataAgentControl(CTarsa21GraphicsDevice* device, CJOQControl* joq, CRegAccessSeq* gfx,
                             CThermalControl* thermal);
    ~CTarsa21DataAgentControl() override;

    // Items 3..10 take instance 0 or 1 (std::out_of_range otherwise); the others ignore it.
    bool GetItemInstanceValue(std::int32_t item, std::int32_t instance, double* value) override;
    // One pass: temperatures (in averaged mode), the decoder, the enabled accumulators. Always true.
    bool SampleItems() override;
    bool SetAveragedMode(bool on);

    bool GetItemValueOfInstance(std::int32_t item, std::int32_t instance, double* value)
    {
        return GetItemInstanceValue(item, instance, value);
    }
    bool Sample() { return SampleItems(); }
    // The register of a temperature item; 0 when it has none.
    static std::uint32_t TemperatureRegister(std::int32_t item);
    std::uint64_t GetTemperatureSampleTotal() const { return m_ullAllItemAccumCountTotal; }

private:
    struct DecoderRecord {
        std::uint32_t value = 0, samples = 0, hits = 0;
    };
    void Build(CJOQControl* joq, CRegAccessSeq* gfx, CThermalControl* thermal);
    void TemperaturePass();
    void DecoderPass();

    CTarsa21GraphicsDevice* m_pT2xDevice;
    std::array<std::map<std::int32_t, DecoderRecord>, DECODER_INSTANCES> m_DecoderActivity;
    std::map<std::int32_t, double> m_TemperatureSum;
    std::map<std::int32_t, std::uint32_t> m_SampleCount;
    std::map<std::int32_t, double> m_LastValue;
    std::map<std::int32_t, std::uint64_t> m_TotalSamples, m_MinSamples, m_MaxSamples, m_ReadCount;
    std::map<std::int32_t, std::unique_ptr<CDataAccumulator>> m_Accumulators;
    bool m_bAveragedMode = false;
    CThermalControl* m_pThermalControl = nullptr;
    CJOQControl* m_pJOQControl = nullptr;
    std::uint64_t m_ullAllItemAccumCountTotal = 0;
    // Held over each pass and each read.
    std::recursive_mutex m_SampleMutex;
};
