// The C10 PHY controls of the Vessar and Wyndral SoCs: the USB lanes' power-state check, their file
// names and type, the C10 register read and the parameters the PCIe control hands on. The C10 eye scan
// and receiver-equalisation read-out of these SoCs are not built yet: they answer false with an Error line.
#pragma once

#include "controls/PCIEControl.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CCPUDevice;
struct VirtLinkDef;
struct RxEqRecord;

class CVSRC10PHYControl : public CPCIEControl {
public:
    explicit CVSRC10PHYControl(CCPUDevice* device);
    ~CVSRC10PHYControl() override;

    // 24 the power-state check of a C10 lane (true for other lanes), 18/25/26 texts (256 bytes), 40 the
    // type code; 27 and 28 the eye scan (not built: false). Other ids false.
    std::uint32_t PCIEGetStatus(std::uint32_t id, std::uint32_t* out, std::uint32_t lane) override;
    // 0 dump flag, 1 prefix (text and "_"), 2 suffix ("_" and text), 3 lane selection (count, lanes).
    std::uint32_t PCIESetParameter(std::uint32_t id, const std::int32_t* words, const char* text) override;

    // 16-bit register (width 2) or whole word; the USB controller PHYs (bases 0x16D2xxxx, 0x16F2xxxx)
    // take the register number doubled.
    virtual std::uint32_t C10RegRead(std::uint32_t base, std::uint32_t reg, std::uint32_t width);
    virtual std::int32_t C10rxeq_read(std::uint32_t base, std::uint32_t lane, const char* file, RxEqRecord* record);
    virtual bool C10GetRXTrainingSettings(char* text, std::size_t capacity, std::uint32_t lane);
    virtual bool C10GetRXEyeStart(std::uint32_t lane);
    virtual bool C10GetRXEyeCollect(std::int32_t* buffer);

    bool GetDumpFiles() const { return m_bDumpFiles; }
    const std::string& GetFilePrefix() const { return m_filePrefix; }
    const std::string& GetFileSuffix() const { return m_fileSuffix; }
    const std::vector<std::uint32_t>& GetSelection() const { return m_selection; }
    static constexpr std::uint32_t kStatusRegister = 0x1015;
    static constexpr std::size_t kTextCapacity = 256;

protected:
    CVSRC10PHYControl(CCPUDevice* device, const VirtLinkDef* table, std::uint32_t rows, std::uint32_t maxSelection,
                      const char* className);
    bool NotBuilt(const char* operation) const;

    CCPUDevice* m_pCpuDevice;
    const VirtLinkDef* m_table;
    std::uint32_t m_rows;
    std::uint32_t m_maxSelection;
    const char* m_className;
    bool m_bDumpFiles = false;
    std::string m_filePrefix;
    std::string m_fileSuffix;
    std::vector<std::uint32_t> m_selection;
};

class CWDLC10PHYControl : public CVSRC10PHYControl {
public:
    explicit CWDLC10PHYControl(CCPUDevice* device);
};
