// Device states: numbered bring-up items kept in a scratch register and a record in frame-buffer memory,
// so they survive a restart of the tool while the chip is not reset.
#pragma once

#include <cstdint>
#include <vector>

class CKMDDev;
class CKMDDevRegInfo;
class IMMRegAccess;

class CKMDDevState {
public:
    CKMDDevState(CKMDDev* device, CKMDDevRegInfo* regInfo) : m_pDevice(device), m_pRegInfo(regInfo) {}
    virtual ~CKMDDevState() = default;
    virtual bool Initialize() = 0;
    virtual bool SetItem(std::uint32_t item, std::uint32_t value) = 0;
    virtual bool GetItem(std::uint32_t item, std::uint32_t& value) = 0;
    virtual bool Reset() { return false; }
    virtual bool IsStateRecordValid() { return true; }

protected:
    CKMDDev* m_pDevice;
    CKMDDevRegInfo* m_pRegInfo;
};

// The common behaviour of the four families; they differ in the signature, record size, family items
// and a few special cases.
class CKMDDevStateBase : public CKMDDevState {
public:
    bool Initialize() override;
    bool SetItem(std::uint32_t item, std::uint32_t value) override;
    bool GetItem(std::uint32_t item, std::uint32_t& value) override;
    bool Reset() override;
    bool IsStateRecordValid() override;
    virtual bool EnsureStateRecord();

    std::uint32_t Signature() const { return m_nSignature; }
    std::uint32_t RecordSize() const { return m_nRecordSize; }

protected:
    struct FlagBit {
        std::uint32_t item;
        std::uint32_t bit;
    };
    CKMDDevStateBase(CKMDDev* device, CKMDDevRegInfo* regInfo, std::uint32_t signature, std::uint32_t recordSize,
                     std::vector<FlagBit> familyFlags);

    bool ReadWord(std::uint32_t& word);
    bool WriteWord(std::uint32_t word);
    bool ReadRecord(std::vector<std::uint32_t>& words);
    bool WriteRecord(const std::vector<std::uint32_t>& words);
    bool FlagBitOf(std::uint32_t item, std::uint32_t& bit) const;
    bool IsKZ200() const { return m_nSignature == 0x4B5A5000; }
    // The accelerators' 32-byte record ("KZP" and "KZR"): VF stored value, RAP TA items 17-20.
    bool IsAcceleratorRecord() const { return IsKZ200() || m_nSignature == 0x4B5A5200; }

    IMMRegAccess* m_pMMIO = nullptr;
    std::uint32_t m_nStateReg = 0;
    std::int32_t m_nItem6 = -1;
    std::uint32_t m_nSignature;
    std::uint32_t m_nRecordSize;
    std::vector<FlagBit> m_flags;
    bool m_bResetKeepsRecord = false;
};

class CTarsa21DevState : public CKMDDevStateBase {
public:
    CTarsa21DevState(CKMDDev* device, CKMDDevRegInfo* regInfo);
};

class CTarsa31DevState : public CKMDDevStateBase {
public:
    CTarsa31DevState(CKMDDev* device, CKMDDevRegInfo* regInfo);
};

class CTolmiraDevState : public CKMDDevStateBase {
public:
    CTolmiraDevState(CKMDDev* device, CKMDDevRegInfo* regInfo);
};

class CKZ200DevState : public CKMDDevStateBase {
public:
    CKZ200DevState(CKMDDev* device, CKMDDevRegInfo* regInfo);
};

class CTarsa4xDevState : public CKMDDevStateBase {
public:
    CTarsa4xDevState(CKMDDev* device, CKMDDevRegInfo* regInfo);
};

// "KZR": the KZ400's record, with the accelerators' items 17-20 and 22.
class CKZ400DevState : public CKMDDevStateBase {
public:
    CKZ400DevState(CKMDDev* device, CKMDDevRegInfo* regInfo);
};
