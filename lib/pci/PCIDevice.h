// PCI function objects: the nodes of the PCI device tree, typed by header (type 0, type 1, host bridge,
// SR-IOV virtual function), each reading and writing its configuration space through the platform service.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vestrel {

// A node of the device tree. Parent and children are links only: the device manager owns every node.
class CPCIDeviceNode {
public:
    CPCIDeviceNode() = default;
    CPCIDeviceNode(const CPCIDeviceNode&) = delete;
    CPCIDeviceNode& operator=(const CPCIDeviceNode&) = delete;
    virtual ~CPCIDeviceNode() = default;

    CPCIDeviceNode* m_pParent = nullptr;
    std::vector<CPCIDeviceNode*> m_Children;
};

// One PCI function. Nothing but the identity read at construction is cached: every accessor reads or
// writes configuration space when called. A read that fails answers all ones of its width.
class CPCIDevice : public CPCIDeviceNode {
public:
    // A placeholder object at FFh:1Fh.7 that never touches configuration space.
    CPCIDevice();
    // Reads the function's vendor and class once to compose its description.
    CPCIDevice(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function);
    ~CPCIDevice() override = default;

    virtual std::uint64_t ReadPCIReg64(std::uint16_t offset);
    // Writes the low dword, then the high one; answers the success of the second write.
    virtual bool WritePCIReg64(std::uint16_t offset, std::uint64_t value);
    virtual std::uint32_t ReadPCIReg32(std::uint16_t offset);
    virtual bool WritePCIReg32(std::uint16_t offset, std::uint32_t value);
    virtual std::uint16_t ReadPCIReg16(std::uint16_t offset);
    virtual bool WritePCIReg16(std::uint16_t offset, std::uint16_t value);
    virtual std::uint8_t ReadPCIReg8(std::uint16_t offset);
    virtual bool WritePCIReg8(std::uint16_t offset, std::uint8_t value);
    virtual bool IsMultiFunction();

    std::uint16_t GetVendorID();
    std::uint16_t GetDeviceID();
    bool IsDevicePresent();
    std::uint32_t GetClassCodeRevision();
    std::uint8_t GetBaseClass();
    std::uint8_t GetClassCode(); // the sub-class code
    std::uint8_t GetProgrammingInterface();
    std::uint8_t GetHeaderType(); // without the multi-function bit

    // Command register (04h). Setters write the 16-bit command register alone, so the status
    // register's write-1-to-clear bits sharing its dword are never cleared as a side effect.
    std::uint32_t GetCommandStatus(); // the whole dword at 04h
    bool IsIOSpaceEnabled();
    bool SetIOSpaceEnable(bool enable);
    bool IsMemorySpaceEnabled();
    bool SetMemorySpaceEnable(bool enable);
    bool IsBusMasterEnabled();
    bool SetBusMasterEnable(bool enable);
    bool IsParityErrorResponseEnabled();
    bool SetParityErrorResponseEnable(bool enable);
    bool IsSERREnabled();
    bool SetSERREnable(bool enable);
    bool IsInterruptDisabled();
    bool SetInterruptDisable(bool disable);
    // Bridge control register (3Eh, 16 bits).
    bool IsBridgeParityErrorResponseEnabled();
    bool SetBridgeParityErrorResponseEnable(bool enable);
    bool IsBridgeSERREnabled();
    bool SetBridgeSERREnable(bool enable);

    // Saves the first 256 bytes; restore writes them back with the command register last, so decoding
    // is switched on only once the base address registers hold their values again.
    void SaveConfigSpace();
    void RestoreConfigSpace();

    std::uint16_t m_nSegment = 0;
    std::uint8_t m_nBus = 0xFF;
    std::uint8_t m_nDevice = 0x1F;
    std::uint8_t m_nFunction = 7;
    CPCIDevice* m_pNextFunction = nullptr;
    std::uint32_t m_ConfigSave[64] = {};
    std::string m_sName = "SPECIAL_PCI_DEVICE";
    std::string m_sDescription;

protected:
    bool SetCommandBit(unsigned bit, bool set);
    bool SetBridgeControlBit(unsigned bit, bool set);
};

// "(0xSSSS(0xBB,0xDD,0xFF) 0xDDDD": address and device id.
std::ostream& operator<<(std::ostream& stream, CPCIDevice& device);

// A type-0 function with the base address registers found at construction.
class CPCIDeviceType0 : public CPCIDevice {
public:
    CPCIDeviceType0();
    CPCIDeviceType0(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function);
    ~CPCIDeviceType0() override = default;

    // Size in bytes of the n-th counting base address register (see the source); memory and I/O
    // decoding are switched off while the registers are probed.
    std::uint64_t GetBarSize(std::uint32_t n);

    std::uint32_t m_nBarCount = 0;
    std::uint64_t m_BarValue[6] = {};
    std::uint32_t m_BarOffset[6] = {};

protected:
    void ScanBars();
};

// A virtual function of an SR-IOV physical function.
class CPCIVFDevice : public CPCIDeviceType0 {
public:
    CPCIVFDevice(std::uint8_t bus, std::uint8_t device, std::uint8_t function);
    // The same on the physical function's segment.
    CPCIVFDevice(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function);
    ~CPCIVFDevice() override = default;

    void SetPhysicalFunction(CPCIDevice* physicalFunction) { m_pPhysicalFunction = physicalFunction; }
    CPCIDevice* GetPhysicalFunction() const { return m_pPhysicalFunction; }
    std::uint32_t GetVFIndex() const { return m_nVFIndex; }

    CPCIDevice* m_pPhysicalFunction = nullptr;
    std::uint32_t m_nVFIndex = 0;
};

// A type-1 (bridge) function.
class CPCIDeviceType1 : public CPCIDevice {
public:
    CPCIDeviceType1();
    CPCIDeviceType1(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function);
    ~CPCIDeviceType1() override = default;

    std::uint32_t GetBusNumbers(); // primary, secondary, subordinate, secondary latency timer
    std::uint8_t GetPrimaryBusNumber();
    std::uint8_t GetSecondaryBusNumber();
    std::uint8_t GetSubordinateBusNumber();
    std::uint16_t GetBridgeControl();
    bool SetBridgeControl(std::uint16_t value);
    // Pulses the secondary bus reset bit for 30 ms; true when the bit read back set while asserted.
    bool SecondaryBusReset();
    std::uint64_t GetPrefetchableBase();
    std::uint64_t GetPrefetchableLimit();
    bool SetPrefetchableBase(std::uint64_t address);
    bool SetPrefetchableLimit(std::uint64_t address);

private:
    bool SetPrefetchableWindow(std::uint16_t wordOffset, std::uint16_t upperOffset, std::uint64_t address);
    std::uint64_t GetPrefetchableWindow(std::uint16_t wordOffset, std::uint16_t upperOffset);
};

// The function at 00:00.0 of a segment: the root of the tree.
class CPCIDeviceHostBridge : public CPCIDeviceType1 {
public:
    CPCIDeviceHostBridge(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function);
    ~CPCIDeviceHostBridge() override = default;
};

} // namespace vestrel
