// The configuration-space block model: a function's header, capabilities and extended capabilities laid
// out as blocks of the loaded description, with field reads and writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class cBLOCK;
class cCHIP;

namespace vestrel {
class CPCICaps;
class CPCIDevice;
} // namespace vestrel

// One block: the header (kind 0), a capability (kind 1) or an extended capability (kind 2).
class PCIE_RegBlock {
public:
    // For kinds 1 and 2 a capability object is made for the id; `capOffset`, when not 0, is where the
    // list walk met this structure, so that two capabilities with one id are each reached at their own.
    PCIE_RegBlock(int kind, int id, vestrel::CPCIDevice* device, cBLOCK* definition, std::uint16_t capOffset = 0);
    PCIE_RegBlock(const PCIE_RegBlock&) = delete;
    PCIE_RegBlock& operator=(const PCIE_RegBlock&) = delete;
    virtual ~PCIE_RegBlock();

    std::uint16_t GetCapOffset() const;
    std::uint32_t ReadReg32(std::uint32_t offset);
    void WriteReg32(std::uint32_t offset, std::uint32_t value);
    // A field of the register at byte `offset` inside the block, bits start..end of that register.
    std::uint32_t ReadField(std::uint32_t offset, std::uint32_t start, std::uint32_t end);
    // Writes the field through its aligned dword. Other write-1-to-clear fields of the dword (as the
    // definition marks them) are written as 0, so they keep their state.
    void WriteField(std::uint32_t offset, std::uint32_t start, std::uint32_t end, std::uint32_t value);
    // Reads every described field into the definition's field objects.
    void RefreshFields();
    // RefreshFields, or, without a definition, the block's raw header values (one row, replacing the last).
    void ReadBlock();

    // The names the register viewer and its field dialog use for the operations above.
    std::uint16_t GetBaseOffset() const { return GetCapOffset(); }
    std::uint32_t ReadBits(std::uint32_t offset, std::uint32_t start, std::uint32_t end)
    {
        return ReadField(offset, start, end);
    }
    void WriteBits(std::uint32_t offset, std::uint32_t start, std::uint32_t end, std::uint32_t value)
    {
        WriteField(offset, start, end, value);
    }
    void RefreshFieldValues() { RefreshFields(); }

    int m_nID;
    int m_nKind;
    vestrel::CPCICaps* m_pCaps = nullptr;
    vestrel::CPCIDevice* m_pDevice;
    cBLOCK* m_pDefinition;
    std::vector<std::vector<std::uint32_t>> m_RawRows;

private:
    std::uint32_t WriteOneToClearMask(std::uint32_t alignedOffset);
};

class PCIE_ConfigSpace {
public:
    PCIE_ConfigSpace() = default;
    PCIE_ConfigSpace(const PCIE_ConfigSpace&) = delete;
    PCIE_ConfigSpace& operator=(const PCIE_ConfigSpace&) = delete;
    virtual ~PCIE_ConfigSpace();

    void SetDevice(vestrel::CPCIDevice* device) { m_pDevice = device; }
    void SetDefinition(cCHIP* chip) { m_pChip = chip; }
    void Clear();
    // Builds the block list of the function; throws std::runtime_error with the reason. The blocks
    // appended before a failure stay in the list.
    void LoadBlocks();
    void ReadBlocks();
    void RefreshBlocks();

    // The names the register viewer uses for the operations above.
    void ClearBlocks() { Clear(); }
    void LoadValues() { ReadBlocks(); }
    void RefreshValues() { RefreshBlocks(); }

    static std::string GetBlockName(int kind, int id);
    static bool GetBlockKind(const std::string& name, int& kind, int& id);

    const std::vector<PCIE_RegBlock*>& GetBlocks() const { return m_Blocks; }

private:
    void Append(int kind, int id, const std::string& name, std::uint16_t offset);

    std::vector<PCIE_RegBlock*> m_Blocks;
    vestrel::CPCIDevice* m_pDevice = nullptr;
    cCHIP* m_pChip = nullptr;
};
