// The PCIe control bases: the interface of every PCIe control, and the GPU branch that answers the link
// capabilities of the GPU's function and of the function above it.
#pragma once

#include <cstdint>

class CDevice;
class CGraphicsDevice;
struct EyeParseArgs;
struct EyeImageOut;
namespace vestrel {
class CPCIDevice;
}

// Every default answers "not supported": 0, or nothing done. The argument lists of the auxiliary
// operations are those of the family controls that override them.
class CPCIEControl {
public:
    explicit CPCIEControl(CDevice* device = nullptr) : m_pOwnerDevice(device) {}
    virtual ~CPCIEControl();
    CPCIEControl(const CPCIEControl&) = delete;
    CPCIEControl& operator=(const CPCIEControl&) = delete;

    // Callers test the result for non-zero.
    virtual std::uint32_t PCIEGetStatus(std::uint32_t kind, std::uint32_t* buffer, std::uint32_t index);
    virtual std::uint32_t PCIESetControl(std::uint32_t kind, std::uint32_t value, std::uint32_t extra);
    virtual std::uint32_t PCIESetParameter(std::uint32_t kind, const std::int32_t* values, const char* text);
    // The eye parse of one lane's collected buffers with the eye parser's argument list; buffer lengths
    // of 0 stand for the control's own largest record for the lane's PHY.
    virtual std::uint32_t parse_phy_eye_image_from_buffer(const EyeParseArgs& args);
    // The parsed image, its size record and label texts (the parser's label operation for the lane).
    virtual std::uint32_t GetEyeImage(const EyeImageOut& out);
    virtual std::uint32_t AuxOperationA();
    // PHY margining of one lane: margining lane, left, right, top and bottom limits and the 2-D flag.
    virtual std::uint32_t phy_margining(std::uint32_t lane, std::uint8_t laneMargining, std::uint32_t left,
                                        std::uint32_t right, std::uint32_t top, std::uint32_t bottom,
                                        std::uint8_t twoD);
    // Parallel 2-D PHY margining over lanes: four values and a one-byte option.
    virtual std::uint32_t AuxOperationB(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                        std::uint8_t e);
    // Restores saved link data from a file (a die's Qolt data, a margin control's saved runs).
    virtual std::uint32_t AuxOperationC(const char* file);
    // 2-D PHY margining of one slice of lanes.
    virtual std::uint32_t AuxOperationD(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    virtual std::uint32_t ReadReg32(std::uint32_t index);
    virtual void WriteReg32(std::uint32_t index, std::uint32_t value);
    virtual std::uint32_t AuxOperationE(std::uint32_t instance, std::uint32_t index);
    virtual void AuxOperationF(std::uint32_t instance, std::uint32_t index, std::uint32_t value);
    // The second equalisation operation of a lane: non-zero when it succeeded.
    virtual std::uint32_t AuxOperationG(std::uint32_t lane, std::uint64_t value);
    virtual std::uint32_t GetMaxLinkSpeed();
    virtual std::uint32_t GetMaxLinkSpeedRC();
    virtual std::uint32_t GetMaxLinkWidth();
    virtual std::uint32_t GetMaxLinkWidthRC();
    virtual std::uint32_t GpuIovInit_GPU();
    virtual std::uint32_t setupSaveAreas();
    // The equalisation report of a lane.
    virtual std::uint32_t AuxOperationH(std::uint32_t lane, std::uint64_t value);

    // Other names callers use for the same operations.
    std::uint32_t GetPhyEyeImage(const EyeImageOut& out) { return GetEyeImage(out); }
    std::uint32_t ReservedOperationA() { return AuxOperationA(); }
    std::uint32_t Phy2DMarginingParallel(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                         std::uint8_t e)
    {
        return AuxOperationB(a, b, c, d, e);
    }
    std::uint32_t PhyMargining2D(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint8_t e)
    {
        return AuxOperationB(a, b, c, d, e);
    }
    std::uint32_t RestoreMarginData(const char* file) { return AuxOperationC(file); }
    std::uint32_t RestoreQoltBinData(const char* file) { return AuxOperationC(file); }
    std::uint32_t Phy2DMarginingSlice(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
    {
        return AuxOperationD(a, b, c, d);
    }
    std::uint32_t ReadSMNDword(std::uint32_t index) { return ReadReg32(index); }
    void WriteSMNDword(std::uint32_t index, std::uint32_t value) { WriteReg32(index, value); }
    std::uint32_t PCIEReadReg32(std::uint32_t index) { return ReadReg32(index); }
    void PCIEWriteReg32(std::uint32_t index, std::uint32_t value) { WriteReg32(index, value); }
    std::uint32_t ReadInstanceReg32(std::uint32_t instance, std::uint32_t index)
    {
        return AuxOperationE(instance, index);
    }
    void WriteInstanceReg32(std::uint32_t instance, std::uint32_t index, std::uint32_t value)
    {
        AuxOperationF(instance, index, value);
    }
    std::uint32_t PCIEReadPortReg32(std::uint32_t instance, std::uint32_t index)
    {
        return AuxOperationE(instance, index);
    }
    void PCIEWritePortReg32(std::uint32_t instance, std::uint32_t index, std::uint32_t value)
    {
        AuxOperationF(instance, index, value);
    }
    std::uint32_t ReservedOperationB(std::uint32_t lane, std::uint64_t value) { return AuxOperationG(lane, value); }
    // The client controls' equalisation poll: interval in ms, lane mask.
    std::uint32_t PollEqualization(std::uint32_t interval, std::uint64_t mask) { return AuxOperationG(interval, mask); }
    std::uint32_t ReportLaneEqualization(std::uint32_t lane, std::uint64_t value) { return AuxOperationH(lane, value); }

    CDevice* GetOwnerDevice() const { return m_pOwnerDevice; }

protected:
    CDevice* m_pOwnerDevice;
};

class CGraphicsPCIEControl : public CPCIEControl {
public:
    explicit CGraphicsPCIEControl(CGraphicsDevice* device);
    ~CGraphicsPCIEControl() override;

    // Kind 8: 1 in the buffer without a PCI Express capability; 13 width; 14 speed.
    std::uint32_t PCIEGetStatus(std::uint32_t kind, std::uint32_t* buffer, std::uint32_t index) override;
    std::uint32_t GetMaxLinkSpeed() override;
    std::uint32_t GetMaxLinkSpeedRC() override;
    std::uint32_t GetMaxLinkWidth() override;
    std::uint32_t GetMaxLinkWidthRC() override;
    // Sets up SR-IOV for the virtual functions first..last; the families with SR-IOV override it.
    virtual bool GpuIovInit(std::uint32_t, std::uint32_t) { return false; }

    CGraphicsDevice* GetDevice() const { return m_pDevice; }

protected:
    // The GPU's function in the process-wide PCI device tree; null when the manager has none.
    vestrel::CPCIDevice* FindFunction();

    CGraphicsDevice* m_pDevice;
};
