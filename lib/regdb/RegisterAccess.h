// Register expressions: parsing, resolving through the register database, and register accessors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRAIWrapper;

// Type of a register accessor: the kind of address space it serves.
enum RegRWType : std::int32_t {
    REGRW_CFG = 0,
    REGRW_IO = 1,
    REGRW_MM = 2,
    REGRW_NBCONFIG = 3,
    REGRW_INDIRECT = 4,
    REGRW_NBMISCIND = 5,
    REGRW_NBORBIND = 6,
    REGRW_NBRASIND = 10,
    REGRW_NBIOAPICIND = 13,
    REGRW_SMCIND = 14,
    REGRW_PCIEIND = 15,
    REGRW_PCIEIND2 = 16,
    REGRW_SAMIND = 17,
};

// Register-space id handed to register capture.
enum RegSpaceID : std::uint32_t {
    REGSPACE_UNKNOWN = 0,
    REGSPACE_GPUREG = 1,
    REGSPACE_PCIEIND = 2,
    REGSPACE_PCIEIND_P = 3,
    REGSPACE_RCUIND = 4,
    REGSPACE_MCIODEBUGIND = 5,
    REGSPACE_GPUF0PCIE = 6,
    REGSPACE_PIF_PHY_0_IND = 7,
    REGSPACE_PIF_PHY_1_IND = 8,
    REGSPACE_CGIND = 9,
    REGSPACE_JOQCTXIND = 10,
    REGSPACE_SMCIND = 11,
};

struct RegisterExpressionInfo {
    std::string space;
    std::string reg;
    std::string field;
    std::string value;
    bool write = false;
    std::int32_t instance = 0;
    bool bitRange = false;
    std::int32_t bitLow = 0;
    std::int32_t bitHigh = 0;
};

// A 32-bit register accessor of one address space.
class CREGRW {
public:
    explicit CREGRW(std::int32_t type) : m_nType(type) {}
    virtual ~CREGRW() = default;
    virtual bool Read(std::uint32_t offset, std::uint32_t& value) = 0;
    virtual bool Write(std::uint32_t offset, std::uint32_t value) = 0;

    std::int32_t GetType() const { return m_nType; }
    const std::string& GetName() const { return m_sName; }
    void SetName(const std::string& name) { m_sName = name; }

private:
    std::int32_t m_nType;
    std::string m_sName;
};

// A space reached straight through a base accessor.
class CREGRWDirect : public CREGRW {
public:
    CREGRWDirect(const std::string& name, CREGRW* base);
    bool Read(std::uint32_t offset, std::uint32_t& value) override;
    bool Write(std::uint32_t offset, std::uint32_t value) override;

private:
    CREGRW* m_pBase;
};

// An indirect space reached through an index register field and a data register field.
class CREGRWIndirect : public CREGRW {
public:
    CREGRWIndirect(const std::string& name, CREGRW* indexRW, CREGRW* dataRW, std::uint32_t indexOffset,
                   std::uint32_t indexLow, std::uint32_t indexHigh, std::uint32_t dataOffset, std::uint32_t dataLow,
                   std::uint32_t dataHigh);
    bool Read(std::uint32_t offset, std::uint32_t& value) override;
    bool Write(std::uint32_t offset, std::uint32_t value) override;

private:
    bool SelectIndex(std::uint32_t offset);

    CREGRW* m_pIndexRW;
    CREGRW* m_pDataRW;
    std::uint32_t m_nIndexOffset, m_nIndexLow, m_nIndexHigh;
    std::uint32_t m_nDataOffset, m_nDataLow, m_nDataHigh;
};

// Bits low..high set, both inclusive; empty when low exceeds high or lies beyond bit 31.
std::uint32_t RegBitMask(std::uint32_t low, std::uint32_t high);
// Removes leading and trailing blanks (spaces only) in place.
void TrimBlanks(std::string& text);

class CRegisterAccess {
public:
    CRegisterAccess(CRAIWrapper* wrapper, const std::vector<CREGRW*>& baseAccessors);
    virtual ~CRegisterAccess();
    CRegisterAccess(const CRegisterAccess&) = delete;
    CRegisterAccess& operator=(const CRegisterAccess&) = delete;

    bool AddRegRW(CREGRW* base);
    CREGRW* FindBaseRegRW(std::int32_t type) const;
    void BuildRegRWList();
    // Throws std::runtime_error when the space has no accessor.
    CREGRW* GetRegRW(std::string space) const;

    static bool ParseRegisterExpression(std::string expression, RegisterExpressionInfo& info);
    bool RetrieveRegisterDetails(std::string expression, std::uint32_t& spaceId, std::uint32_t& offset,
                                 std::uint32_t& low, std::uint32_t& high);
    bool EvaluateExpression(std::string expression, std::uint32_t& offset, std::uint32_t& value, std::string& valueName,
                            bool& read);
    bool EvaluateExpressionUsingFieldValue(std::string expression, std::uint32_t fieldValue, std::uint32_t& value,
                                           std::string& valueName);
    bool DumpRegisterDetails(std::string expression, std::uint32_t& offset, std::uint32_t& regValue,
                             std::vector<std::string>& fieldNames, std::vector<std::uint32_t>& fieldValues,
                             std::vector<std::string>& valueNames);

    bool GetSDPMemDefault() const { return m_bSDPMemDefault; }
    const std::vector<CREGRW*>& GetRegRWList() const { return m_regRWs; }

private:
    std::string NameOfValue(const std::string& space, const RegisterExpressionInfo& info, std::uint32_t value);

    CRAIWrapper* m_pWrapper;
    std::vector<CREGRW*> m_baseRWs;
    std::vector<CREGRW*> m_regRWs;
    bool m_bSDPMemDefault = false;
};
