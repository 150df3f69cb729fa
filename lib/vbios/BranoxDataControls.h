// Readers of the voltage-object, SMC DPM information and VRAM information tables of a video BIOS image.
#pragma once

#include <cstdint>
#include <map>

#include "vbios/VbiosImage.h"

namespace hvx::access {
class VbiosDevicePort;
}
class CBranoxCmdDataControl;

// Voltage rail ids shared with the voltage controls.
enum BranoxVoltageRail : std::int32_t {
    BRANOX_RAIL_VDDC = 0,
    BRANOX_RAIL_VDDCI = 1,
    BRANOX_RAIL_MVDDC = 2,
    BRANOX_RAIL_MVDDQ = 3,
    BRANOX_RAIL_VDDGFX = 4,
};
// The rail of a video BIOS voltage type (1 VDDC, 2 MVDDC, 3 MVDDQ, 4 VDDCI, 5 VDDGFX); -1 for others.
std::int32_t BranoxRailOfVoltageType(std::uint32_t type);

struct SVI2RailInfo {
    float gain = 0.0f;
    float offset = 0.0f;
    std::uint8_t vrPlane = 255; // (VR << 4) | plane; 255 = no plane
    std::uint16_t loadLineHigh = 0;
    std::uint16_t loadLineLow = 0;
    float ratio = 0.0f;
};

struct VoltageRailRecord {
    std::int32_t rail = 0;
    std::int32_t controlMode = 0; // 2 = SVI2
    SVI2RailInfo info;
};

class CBranoxVoltageDataControl {
public:
    CBranoxVoltageDataControl(CBranoxCmdDataControl* control, hvx::access::VbiosDevicePort* device,
                              std::uint32_t table, std::uint16_t format, std::uint16_t content);
    virtual ~CBranoxVoltageDataControl() = default;
    // Reads the tables once; true when at least one rail was found.
    virtual bool ReadVoltageObjects() = 0;
    virtual bool IsRailControlMode(std::int32_t rail, std::int32_t mode);
    virtual bool GetSVI2RailInfo(std::int32_t rail, SVI2RailInfo* info);
    // The divider of the memory rails (MVDDC, MVDDQ); 1.0 and true for every other rail.
    virtual bool GetDivider(std::int32_t rail, float* divider);

    std::uint16_t GetFormatRevision() const { return m_nFormat; }
    std::uint16_t GetContentRevision() const { return m_nContent; }

protected:
    BranoxImage image() const;
    // Walks the voltage objects; calls found(type, object offset) for SVI2 objects of types 1 to 5.
    template <class Found> void walkObjects(Found&& found);

    CBranoxCmdDataControl* m_pControl;
    hvx::access::VbiosDevicePort* m_pDevice;
    std::map<std::int32_t, VoltageRailRecord> m_Rails;
    std::uint32_t m_nTable; // image offset of the voltage-object table
    std::uint16_t m_nFormat;
    std::uint16_t m_nContent;
};

class CBranoxVoltageDataControl41 : public CBranoxVoltageDataControl {
public:
    using CBranoxVoltageDataControl::CBranoxVoltageDataControl;
    bool ReadVoltageObjects() override;
};

class CBranoxVoltageDataControl42 : public CBranoxVoltageDataControl {
public:
    using CBranoxVoltageDataControl::CBranoxVoltageDataControl;
    bool ReadVoltageObjects() override;
    bool GetDivider(std::int32_t rail, float* divider) override;
    const std::map<std::int32_t, SVI2RailInfo>& GetSMCRails() const { return m_SMCRails; }

private:
    void ReadSMCTable();
    float m_fRatio = 1.0f;
    std::map<std::int32_t, SVI2RailInfo> m_SMCRails;
};

class CBranoxMemoryDataControl {
public:
    CBranoxMemoryDataControl(CBranoxCmdDataControl* control, hvx::access::VbiosDevicePort* device,
                             std::uint32_t table, std::uint16_t format, std::uint16_t content);
    virtual ~CBranoxMemoryDataControl() = default;
    virtual std::uint8_t GetVendorId() = 0;
    virtual std::uint8_t GetRevisionId() = 0;
    // The part-number text in the image; null when it does not end inside the image.
    virtual const char* GetPartNumber() = 0;

protected:
    std::uint8_t vendorByte(std::uint32_t offset) const;
    const char* text(std::uint32_t offset) const;

    CBranoxCmdDataControl* m_pControl;
    hvx::access::VbiosDevicePort* m_pDevice;
    std::uint32_t m_nTable;
    std::uint16_t m_nFormat;
    std::uint16_t m_nContent;
};

// One class per VRAM information revision: the vendor/revision byte (0 = none) and the text offsets.
template <std::uint32_t VendorOffset, std::uint32_t TextOffset>
class CBranoxMemoryDataControlAt : public CBranoxMemoryDataControl {
public:
    using CBranoxMemoryDataControl::CBranoxMemoryDataControl;
    std::uint8_t GetVendorId() override { return VendorOffset ? vendorByte(VendorOffset) & 0x0F : 0; }
    std::uint8_t GetRevisionId() override { return VendorOffset ? vendorByte(VendorOffset) >> 4 : 0; }
    const char* GetPartNumber() override { return text(TextOffset); }
};
class CBranoxMemoryDataControl23 : public CBranoxMemoryDataControlAt<52, 56> {
    using CBranoxMemoryDataControlAt::CBranoxMemoryDataControlAt;
};
class CBranoxMemoryDataControl24 : public CBranoxMemoryDataControlAt<52, 64> {
    using CBranoxMemoryDataControlAt::CBranoxMemoryDataControlAt;
};
class CBranoxMemoryDataControl25 : public CBranoxMemoryDataControlAt<50, 68> {
    using CBranoxMemoryDataControlAt::CBranoxMemoryDataControlAt;
};
class CBranoxMemoryDataControl26 : public CBranoxMemoryDataControlAt<52, 56> {
    using CBranoxMemoryDataControlAt::CBranoxMemoryDataControlAt;
};
class CBranoxMemoryDataControl30 : public CBranoxMemoryDataControlAt<0, 92> {
    using CBranoxMemoryDataControlAt::CBranoxMemoryDataControlAt;
};
class CBranoxMemoryDataControl40 : public CBranoxMemoryDataControlAt<0, 92> {
    using CBranoxMemoryDataControlAt::CBranoxMemoryDataControlAt;
};

// Made from master data entries 32 and 28; null without an image, table or known revision.
CBranoxVoltageDataControl* CreateVoltageDataControl(CBranoxCmdDataControl* control,
                                                    hvx::access::VbiosDevicePort* device);
CBranoxMemoryDataControl* CreateMemoryDataControl(CBranoxCmdDataControl* control,
                                                  hvx::access::VbiosDevicePort* device);
