// The per-chip ring-oscillator capture controls: one implementation over each chip's constant data
// record, scanning the chip's test network through JTAG over SMN.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "device/ROCapture.h"
#include "device/ROCaptureChipData.h"

class SmnJtagAccess;

template <const ROChipData* Data> class CROChipCaptureControl : public CROCaptureControl {
public:
    explicit CROChipCaptureControl(CGraphicsDevice* device);
    ~CROChipCaptureControl() override;

    bool GetROSInstanceConfigCount(std::uint32_t n, std::uint32_t* count) override;
    bool GetROSInstanceConfigName(std::uint32_t n, std::uint32_t c, std::string* name) override;
    bool GetROSInstanceConfig(std::uint32_t n, std::uint32_t* config_id, std::uint32_t* gate_count) override;
    bool SetROSInstanceConfig(std::uint32_t n, std::uint32_t c) override;
    bool LogReset() override;
    bool LogUpdate(const std::string& time_text) override;
    std::uint32_t GetROSInstanceCount() override;
    bool LoadROInstanceDefinition(std::string file_name) override;
    bool Initialize() override;
    bool ProgramROSType(std::uint32_t type_id, std::uint32_t config_id, std::int32_t en_count) override;
    bool ReadROData() override;
    // Not supported: throws std::runtime_error "Function not implemented.".
    std::uint32_t JTAGRead() override;
    void DecodeROData() override;

    // Creates the accessor once (register indexes 0x583, 0x586, 0x584, 0x582, 0x580, flag 1) and sets up
    // its test clock; false when it cannot be created.
    bool EnsureJTAGAccess();
    // The gate count of configuration c of type index n; false for n above 15 and c above 3 of types 7, 8.
    bool GetConfigGateCount(std::uint32_t n, std::uint32_t c, std::uint32_t* gate_count) const;

    static const ROChipData& ChipData() { return *Data; }

    // Cache views and build counts, for tests.
    std::size_t SelectVectorCount() const { return m_mSelectVectors.size(); }
    std::size_t CountVectorCount() const { return m_mCountVectors.size(); }
    unsigned SelectBuilds() const { return m_nSelectBuilds; }
    unsigned CountBuilds() const { return m_nCountBuilds; }
    unsigned ControlBuilds() const { return m_nControlBuilds; }
    const std::string& ControlVectorDisabled() const { return m_sControlVectorDisabled; }
    const std::string& SelectVector(std::uint32_t config_id, std::uint32_t type_id) const;
    const std::string& SelectArmVector(std::uint32_t config_id, std::uint32_t type_id) const;
    const std::string& CountVector(std::uint32_t en_count) const;

private:
    using Key = std::pair<std::uint32_t, std::uint32_t>; // (configuration id, type id)
    void ApplyEnableCountLimits();
    std::string Name(const char* operation) const;

    std::unique_ptr<SmnJtagAccess> m_pJTAGAccess;
    std::map<Key, std::string> m_mSelectVectors;
    std::map<Key, std::string> m_mSelectArmVectors;
    std::map<std::uint32_t, std::string> m_mCountVectors;
    std::string m_sControlVectorDisabled;
    unsigned m_nSelectBuilds = 0, m_nCountBuilds = 0, m_nControlBuilds = 0;
};

using CTarsa21ROCaptureControl = CROChipCaptureControl<&kROChipTarsa21>;
using CTarsa22ROCaptureControl = CROChipCaptureControl<&kROChipTarsa22>;
using CTarsa23ROCaptureControl = CROChipCaptureControl<&kROChipTarsa23>;
using CTarsa24ROCaptureControl = CROChipCaptureControl<&kROChipTarsa24>;
using CKZ200ROCaptureControl = CROChipCaptureControl<&kROChipKZ200>;

extern template class CROChipCaptureControl<&kROChipTarsa21>;
extern template class CROChipCaptureControl<&kROChipTarsa22>;
extern template class CROChipCaptureControl<&kROChipTarsa23>;
extern template class CROChipCaptureControl<&kROChipTarsa24>;
extern template class CROChipCaptureControl<&kROChipKZ200>;

// The Tarsa2x control of a chip number (1 Tarsa21 ... 4 Tarsa24); null for another number.
CROCaptureControl* MakeTarsa2xROCaptureControl(CGraphicsDevice* device, std::uint32_t chip);
