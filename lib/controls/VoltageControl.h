// The voltage-control base with its rail numbering, and the graphics voltage-control base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

class CDevice;
class CGraphicsDevice;

// One interface for every chip family's voltage rails, by the rail ids 0 to 93 (VDDC 0, VDDCI 1, MVDDC 2,
// MVDDQ 3, VDDGfx 4, VDDNB 5, ...). Every default says "not available": readings 0.0, setters and queries
// false or 0; the five legacy north-bridge operations throw std::runtime_error. Callers treat a reading
// of exactly 0.0 as no reading.
class CVoltageControl {
public:
    explicit CVoltageControl(CDevice* device = nullptr) : m_pOwnerDevice(device) {}
    virtual ~CVoltageControl();
    // Copies every flag and the built rail map (a family's Clone uses it).
    CVoltageControl(const CVoltageControl&) = default;
    CVoltageControl& operator=(const CVoltageControl&) = delete;

    // Prints the family's console help lines, the internal ones too when asked.
    virtual bool PrintHelp(bool internal);
    virtual bool IsDisplayVRPowerDetailsSupported();
    virtual double GetVDDC();
    virtual double GetVDDCMeasured();
    virtual double GetVDDCCurrent();
    virtual bool SetVDDC(double volts);
    virtual double GetVDDGfx();
    virtual double GetVDDGfxMeasured();
    virtual double GetVDDGfxCurrent();
    virtual bool SetVDDGfx(double volts);
    virtual double GetVDDCI();
    virtual double GetVDDCICurrent();
    virtual bool SetVDDCI(double volts);
    virtual double GetVDDCIMeasured();
    virtual double GetMVDDC();
    virtual bool SetMVDDC(double volts);
    virtual double GetMVDDCMeasured();
    virtual double GetMVDDCCurrent();
    virtual double GetMVDDQ();
    virtual bool SetMVDDQ(double volts);
    virtual double GetMVDDQMeasured();
    virtual double GetMVDDQCurrent();
    virtual double GetVDDCR_CPU();
    virtual bool SetVDDCR_CPU(double volts);
    virtual double GetVDDCR_CPU_Measured();
    virtual double GetVDDCR_CPU_Current();
    virtual double GetVDDCR_SOC();
    virtual double GetVDDCR_SOC_A();
    virtual double GetVDDCR_SOC_C();
    virtual double GetVDDCR_VDD();
    virtual double GetVDDCR_SR();
    virtual bool SetVDDCR_SOC(double volts);
    virtual bool SetVDDCR_SOC_A(double volts);
    virtual bool SetVDDCR_SOC_C(double volts);
    virtual double GetVDDCR_SOC_Measured();
    virtual double GetVDDCR_SOC_A_Measured();
    virtual double GetVDDCR_SOC_C_Measured();
    virtual double GetVDDCR_VDD_Measured();
    virtual double GetVDDCR_SR_Measured();
    virtual double GetVDDCR_SOC_Current();
    virtual bool SetVDDCR_VDD(double volts);
    virtual bool SetVDDCR_SR(double volts);
    virtual double GetVDDCR_IO();
    virtual bool SetVDDCR_IO(double volts);
    virtual double GetVDDCR_IO_Measured();
    virtual double GetVDDCR_CVIP();
    virtual bool SetVDDCR_CVIP(double volts);
    virtual double GetVDDCR_CVIP_Measured();
    virtual double GetVDDCR_CVIP_Current();
    virtual double GetVDDCI_MEM();
    virtual bool SetVDDCI_MEM(double volts);
    virtual double GetVDDCI_MEM_Measured();
    virtual double GetVDDCI_MEM_Current();
    virtual double GetVDDIO_MEM();
    virtual bool SetVDDIO_MEM(double volts);
    virtual double GetVDDIO_MEM_Measured();
    virtual double GetVDDCR_HBM();
    virtual bool SetVDDCR_HBM(double volts);
    virtual double GetVDDCR_HBM_Measured();
    virtual double GetVDDCR_USR();
    virtual bool SetVDDCR_USR(double volts);
    virtual double GetVDDCR_USR_Measured();
    virtual double GetVDD_085_USR();
    virtual bool SetVDD_085_USR(double volts);
    virtual double GetVDD_085_USR_Measured();
    virtual double GetRail24();
    virtual bool SetRail24(double volts);
    virtual double GetRail24Measured();
    virtual double GetRail25();
    virtual bool SetRail25(double volts);
    virtual double GetRail25Measured();
    virtual double GetVDDCR_VDD0();
    virtual double GetVDDCR_VDD0_Measured();
    virtual double GetVDDCR_VDD0_Current();
    virtual bool SetVDDCR_VDD0(double volts);
    virtual double GetVDDCR_VDD1();
    virtual double GetVDDCR_VDD1_Measured();
    virtual double GetVDDCR_VDD1_Current();
    virtual bool SetVDDCR_VDD1(double volts);
    virtual double GetVDDCR_VDD2();
    virtual double GetVDDCR_VDD2_Measured();
    virtual double GetVDDCR_VDD2_Current();
    virtual bool SetVDDCR_VDD2(double volts);
    virtual double GetVDDCR_VDD3();
    virtual double GetVDDCR_VDD3_Measured();
    virtual double GetVDDCR_VDD3_Current();
    virtual bool SetVDDCR_VDD3(double volts);
    virtual double GetVDDCR_SOCIO_A();
    virtual double GetVDDCR_SOCIO_A_Measured();
    virtual double GetVDDCR_SOCIO_A_Current();
    virtual bool SetVDDCR_SOCIO_A(double volts);
    virtual double GetVDDCR_SOCIO();
    virtual bool SetVDDCR_SOCIO(double volts);
    virtual double GetVDDCR_SOCIO_C();
    virtual double GetVDDCR_SOCIO_C_Measured();
    virtual double GetVDDCR_SOCIO_C_Current();
    virtual bool SetVDDCR_SOCIO_C(double volts);
    virtual double GetVDDIO_11_E32();
    virtual double GetVDDIO_11_E32_Measured();
    virtual double GetVDDIO_11_E32_Current();
    virtual bool SetVDDIO_11_E32(double volts);
    virtual double GetVDD_075_USR();
    virtual double GetVDD_075_USR_Measured();
    virtual double GetVDD_075_USR_Current();
    virtual bool SetVDD_075_USR(double volts);
    virtual double GetVDDCR_11_HBM_B();
    virtual double GetVDDCR_11_HBM_B_Measured();
    virtual double GetVDDCR_11_HBM_B_Current();
    virtual bool SetVDDCR_11_HBM_B(double volts);
    virtual double GetVDDCR_11_HBM_D();
    virtual double GetVDDCR_11_HBM_D_Measured();
    virtual double GetVDDCR_11_HBM_D_Current();
    virtual bool SetVDDCR_11_HBM_D(double volts);
    virtual double GetVDDIO_04_HBM_B();
    virtual double GetVDDIO_04_HBM_B_Measured();
    virtual double GetVDDIO_04_HBM_B_Current();
    virtual bool SetVDDIO_04_HBM_B(double volts);
    virtual double GetVDDIO_04_HBM_D();
    virtual double GetVDDIO_04_HBM_D_Measured();
    virtual double GetVDDIO_04_HBM_D_Current();
    virtual bool SetVDDIO_04_HBM_D(double volts);
    virtual double GetVDD_075_HBM_B();
    virtual double GetVDD_075_HBM_B_Measured();
    virtual double GetVDD_075_HBM_B_Current();
    virtual bool SetVDD_075_HBM_B(double volts);
    virtual double GetVDD_075_HBM_D();
    virtual double GetVDD_075_HBM_D_Measured();
    virtual double GetVDD_075_HBM_D_Current();
    virtual bool SetVDD_075_HBM_D(double volts);
    virtual double GetVDD_085_HBM();
    virtual double GetVDD_085_HBM_Measured();
    virtual double GetVDD_085_HBM_Current();
    // Non-zero means success.
    virtual double SetVDD_085_HBM(double volts);
    virtual double GetVDD_33_S5();
    virtual double GetVDD_33_S5_Measured();
    virtual double GetVDD_33_S5_Current();
    virtual bool SetVDD_33_S5(double volts);
    virtual double GetVDD_18();
    virtual double GetVDD_18_Measured();
    virtual double GetVDD_18_Current();
    virtual bool SetVDD_18(double volts);
    virtual double GetVDD_18_S5();
    virtual double GetVDD_18_S5_Measured();
    virtual double GetVDD_18_S5_Current();
    virtual bool SetVDD_18_S5(double volts);
    virtual double GetVDD1V8();
    virtual bool SetVDD1V8(double volts);
    virtual double GetVDD0V95();
    virtual bool SetVDD0V95(double volts);
    virtual double GetVDD0V8();
    virtual bool SetVDD0V8(double volts);
    virtual double GetVDD0V85();
    virtual bool SetVDD0V85(double volts);
    virtual double GetVDD0V75();
    virtual bool SetVDD0V75(double volts);
    virtual double GetRail47();
    virtual bool SetRail47(double volts);
    virtual double GetRail48();
    virtual bool SetRail48(double volts);
    virtual double GetRail49();
    virtual bool SetRail49(double volts);
    virtual double GetRail50();
    virtual bool SetRail50(double volts);
    virtual double GetBIF_VDDC();
    virtual bool SetBIF_VDDC(double volts);
    virtual double GetVPP();
    virtual bool SetVPP(double volts);
    virtual double GetRail51();
    virtual bool SetRail51(double volts);
    virtual double GetRail52();
    virtual bool SetRail52(double volts);
    virtual double GetRail53();
    virtual bool SetRail53(double volts);
    virtual double GetRail54();
    virtual bool SetRail54(double volts);
    virtual double GetRail6();
    virtual bool SetRail6(double volts);
    virtual double SpareReadingA();
    virtual double GetLeakageVDDC();
    virtual double GetLeakageVDDCI();
    virtual double SpareReadingB();
    virtual double GetVDDNB(int index);
    virtual bool SetVDDNB(int index, double volts);
    virtual double GetVDDNBMeasured();
    virtual double GetVDD();
    virtual double GetVDDMeasured();
    virtual int SpareQueryA();
    virtual bool GetVoltage(std::int32_t rail, double* volts);
    virtual bool SetVoltage(std::int32_t rail, double volts);
    virtual bool IsRailSupported(std::int32_t rail);
    virtual bool LoadVoltageLookupTable(std::int32_t rail, const char* path);
    virtual bool GetVoltagelist(std::int32_t* values, std::uint32_t capacity, std::int32_t* count, std::int32_t rail);
    virtual bool GetVDDCRegulatorKind(std::uint8_t* kind);
    virtual bool GetVoltageTable(std::uint32_t* table, std::uint32_t capacity, std::uint32_t* count, std::int32_t rail);
    virtual bool IsVT1105() { return m_bVT1105; }
    virtual bool IsVT1103() { return m_bVT1103; }
    virtual bool IsVT1165() { return m_bVT1165; }
    virtual bool IsUnnamedRegulator() { return m_bUnnamedRegulator; }
    virtual bool IsSTL6788A() { return m_bSTL6788A; }
    virtual bool IsCHIL8214() { return m_bCHIL8214; }
    virtual bool IsVT1556() { return m_bVT1556; }
    virtual bool IsCHIL8228() { return m_bCHIL8228; }
    virtual bool IsCHIL8225() { return m_bCHIL8225; }
    virtual bool IsUP6266() { return m_bUP6266; }
    virtual bool IsUP1801() { return m_bUP1801; }
    virtual bool IsISL62883() { return m_bISL62883; }
    virtual bool IsIR3564() { return m_bIR3564; }
    virtual bool IsIR3567() { return m_bIR3567; }
    virtual bool IsSVI2() { return m_bSVI2; }
    virtual bool IsSVI3() { return m_bSVI3; }
    virtual std::uint32_t CheckRailDefault(std::int32_t rail);
    virtual bool QuerySvi2TelemetryCapability(std::int32_t rail, std::uint32_t* caps);
    virtual bool GetSVITelemetry(std::int32_t rail, std::uint8_t parameter, float* value);
    virtual int SpareQueryB();
    virtual bool GetGNBVoltageRequest(std::uint32_t client, std::uint32_t* first, std::uint32_t* second,
                                      bool* firstFlag, bool* secondFlag);
    virtual bool SetGNBVoltageRequest();
    virtual bool GNBVoltage2BitVIDSupported();
    virtual bool GetGNBVoltageLevel();
    virtual bool SetGNBVoltageLevel();
    virtual bool ApplyGNBVoltageLevel();
    virtual bool GetCNBVoltage();
    virtual bool SetCNBVoltage();
    virtual bool GetGNBVoltageIDMax();
    virtual bool GetGNBVoltageFromID();
    virtual int SpareQueryC();
    virtual bool LoadMVDDCLookupFile(const char* path);
    virtual bool LoadVDDCILookupFile(const char* path);
    virtual int SpareQueryD();
    virtual int SpareQueryE();
    virtual int SpareQueryF();
    virtual bool LoadMVDDCLookupFileAgain(const char* path);
    virtual bool LoadVDDCILookupFileAgain(const char* path);
    virtual bool IsVRVendorInfoSupported();
    virtual bool QueryVRVendorInfo(char* buffer, std::uint32_t capacity);
    virtual void DisplayVRPowerDetails();

    // Other names callers use for the same operations.
    std::uint32_t QueryVoltageCap(std::int32_t rail) { return CheckRailDefault(rail); }
    std::uint32_t GetRailCaps(std::int32_t rail) { return CheckRailDefault(rail); }
    bool GetRailVoltage(std::int32_t rail, double* volts) { return GetVoltage(rail, volts); }
    bool SetRailVoltage(std::int32_t rail, double volts) { return SetVoltage(rail, volts); }
    bool GetVoltageList(std::int32_t* values, std::uint32_t capacity, std::int32_t* count, std::int32_t rail)
    {
        return GetVoltagelist(values, capacity, count, rail);
    }
    bool GetSvi2TelemetryCaps(std::int32_t rail, std::uint32_t* caps)
    {
        return QuerySvi2TelemetryCapability(rail, caps);
    }
    bool IsVRInfoSupported() { return IsVRVendorInfoSupported(); }
    bool GetVRVendorInfo(char* buffer, std::uint32_t capacity) { return QueryVRVendorInfo(buffer, capacity); }
    bool IsVRPowerDetailsSupported() { return IsDisplayVRPowerDetailsSupported(); }

    // The capability bits as the flat interface passes them on: bits 0 to 2 kept, bits 4 to 6 moved to 3 to 5.
    static std::uint32_t CompressCapabilityBits(std::uint32_t bits)
    {
        return ((((bits >> 4) << 3) & 0x3F) | (bits & 7)) & 0x3F;
    }
    // Capability flag 0..6; false past the end.
    bool GetCapabilityFlagAt(std::uint32_t index) const { return index < 7 && m_bCapabilityFlags[index]; }
    // The first capability flag.
    bool GetCapabilityFlag() const { return m_bCapabilityFlags[0]; }
    bool IsMVDDShared() const { return m_bMVDDShared; }
    CDevice* GetOwnerDevice() const { return m_pOwnerDevice; }

protected:
    CDevice* m_pOwnerDevice;
    // Rails the chip has (the rail id in brackets).
    bool m_bVDDCSupported = false;        // 0
    bool m_bVDDGfxSupported = false;      // 4
    bool m_bVDDCISupported = false;       // 1
    bool m_bMVDDCSupported = false;       // 2
    bool m_bMVDDQSupported = false;       // 3
    bool m_bVDD1V8Supported = false;      // 8
    bool m_bRail53Supported = false;      // 53
    bool m_bRail54Supported = false;      // 54
    bool m_bVDD0V95Supported = false;     // 9
    bool m_bVDD0V8Supported = false;      // 10
    bool m_bBIF_VDDCSupported = false;    // 11
    bool m_bVDDNBSupported = false;       // 5
    bool m_bRail6Supported = false;       // 6
    bool m_bVPPSupported = false;         // 7
    bool m_bVDDCR_CPUSupported = false;   // 12
    bool m_bVDDCR_VDDSupported = false;   // 20
    bool m_bVDDCR_SOCSupported = false;   // 13
    bool m_bVDDCR_SOC_ASupported = false; // 14
    bool m_bVDDCR_SOC_CSupported = false; // 15
    bool m_bVDDCR_CVIPSupported = false;  // 16
    bool m_bVDDCR_SRSupported = false;    // 21
    bool m_bVDDCI_MEMSupported = false;   // 17
    bool m_bVDDIO_MEMSupported = false;   // 18
    bool m_bVDDCR_HBMSupported = false;   // 19
    // MVDDC and MVDDQ are served together.
    bool m_bMVDDShared = false;
    bool m_bVDDCR_USRSupported = false;      // 23
    bool m_bVDD_085_USRSupported = false;    // 72
    bool m_bRail24Supported = false;         // 24
    bool m_bRail25Supported = false;         // 25
    bool m_bVDDCR_VDD0Supported = false;     // 55
    bool m_bVDDCR_VDD1Supported = false;     // 56
    bool m_bVDDCR_VDD2Supported = false;     // 57
    bool m_bVDDCR_VDD3Supported = false;     // 58
    bool m_bVDDCR_SOCIO_ASupported = false;  // 59
    bool m_bVDDCR_SOCIO_CSupported = false;  // 60
    bool m_bVDDCR_SOCIOSupported = false;    // 61
    bool m_bVDDIO_11_E32Supported = false;   // 62
    bool m_bVDD_075_USRSupported = false;    // 63
    bool m_bVDDCR_11_HBM_BSupported = false; // 64
    bool m_bVDDCR_11_HBM_DSupported = false; // 65
    bool m_bVDDIO_04_HBM_BSupported = false; // 66
    bool m_bVDDIO_04_HBM_DSupported = false; // 67
    bool m_bVDD_075_HBM_BSupported = false;  // 68
    bool m_bVDD_075_HBM_DSupported = false;  // 69
    bool m_bVDD_085_HBMSupported = false;    // 70
    bool m_bVDD_33_S5Supported = false;      // 74
    bool m_bVDD_18Supported = false;         // 75
    bool m_bVDD_18_S5Supported = false;      // 76
    // Measured (telemetry) readings the chip has.
    bool m_bVDDCMeasuredSupported = false;           // 26
    bool m_bVDDGfxMeasuredSupported = false;         // 28
    bool m_bVDDCIMeasuredSupported = false;          // 27
    bool m_bRail38MeasuredSupported = false;         // 38
    bool m_bRail39MeasuredSupported = false;         // 39
    bool m_bVDDCR_CPUMeasuredSupported = false;      // 29
    bool m_bVDDCR_VDDMeasuredSupported = false;      // 33
    bool m_bVDDCR_SOCMeasuredSupported = false;      // 30
    bool m_bVDDCR_SOC_AMeasuredSupported = false;    // 31
    bool m_bVDDCR_SOC_CMeasuredSupported = false;    // 32
    bool m_bVDDCR_CVIPMeasuredSupported = false;     // 35
    bool m_bVDDCR_SRMeasuredSupported = false;       // 34
    bool m_bVDDIO_MEMMeasuredSupported = false;      // 37
    bool m_bVDDCR_HBMMeasuredSupported = false;      // 36
    bool m_bVDDCR_USRMeasuredSupported = false;      // 41
    bool m_bVDD_085_USRMeasuredSupported = false;    // 73
    bool m_bRail24MeasuredSupported = false;         // 42
    bool m_bRail25MeasuredSupported = false;         // 43
    bool m_bVDDCR_VDD0MeasuredSupported = false;     // 77
    bool m_bVDDCR_VDD1MeasuredSupported = false;     // 78
    bool m_bVDDCR_VDD2MeasuredSupported = false;     // 79
    bool m_bVDDCR_VDD3MeasuredSupported = false;     // 80
    bool m_bVDDCR_SOCIO_AMeasuredSupported = false;  // 81
    bool m_bVDDCR_SOCIO_CMeasuredSupported = false;  // 82
    bool m_bVDDIO_11_E32MeasuredSupported = false;   // 83
    bool m_bVDD_075_USRMeasuredSupported = false;    // 84
    bool m_bVDDCR_11_HBM_BMeasuredSupported = false; // 85
    bool m_bVDDCR_11_HBM_DMeasuredSupported = false; // 86
    bool m_bVDDIO_04_HBM_BMeasuredSupported = false; // 87
    bool m_bVDDIO_04_HBM_DMeasuredSupported = false; // 88
    bool m_bVDD_075_HBM_BMeasuredSupported = false;  // 89
    bool m_bVDD_075_HBM_DMeasuredSupported = false;  // 90
    bool m_bVDD_085_HBMMeasuredSupported = false;    // 71
    bool m_bVDD_33_S5MeasuredSupported = false;      // 91
    bool m_bVDD_18MeasuredSupported = false;         // 92
    bool m_bVDD_18_S5MeasuredSupported = false;      // 93
    // Capability flags; the flat interface reports the fourth to the seventh.
    bool m_bCapabilityFlags[7] = {};
    // Regulator parts that drive the chip's voltages.
    bool m_bVT1105 = false;
    bool m_bVT1103 = false;
    bool m_bVT1165 = false;
    bool m_bUnnamedRegulator = false;
    bool m_bSTL6788A = false;
    bool m_bCHIL8214 = false;
    bool m_bVT1556 = false;
    bool m_bCHIL8228 = false;
    bool m_bCHIL8225 = false;
    bool m_bUP6266 = false;
    bool m_bUP1801 = false;
    bool m_bISL62883 = false;
    bool m_bIR3564 = false;
    bool m_bIR3567 = false;
    bool m_bSVI2 = false;
    bool m_bSVI3 = false;
    // Rail id -> supported; built from the flags on the first query that finds one set.
    std::map<std::int32_t, bool> m_RailMap;

private:
    // One row per rail id 0..93: its reader, setter and supported flag (null where the rail has none).
    // Rail 5 (index arguments) and rail 70's setter (answers a double) are dispatched apart.
    struct RailRow;
    static const RailRow* FindRail(std::int32_t rail);
    static const RailRow* RailTable(std::size_t& count);
    void BuildRailMap();
};

// The GPU voltage-control base: the voltage-control base with the graphics device.
class CGraphicsVoltageControl : public CVoltageControl {
public:
    explicit CGraphicsVoltageControl(CGraphicsDevice* device);
    ~CGraphicsVoltageControl() override;
    CGraphicsVoltageControl(const CGraphicsVoltageControl&) = default;

    CGraphicsDevice* GetDevice() const { return m_pDevice; }

protected:
    CGraphicsDevice* m_pDevice;
};
