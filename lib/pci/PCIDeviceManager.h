// The PCI device manager: finds every PCI function once, owns the function objects, links them into a
// tree under their bridges and serves lookups and iteration.
#pragma once

#include <cstdint>
#include <vector>

namespace vestrel {

class CPCIDevice;
class CPCIDeviceNode;

class CPCIDeviceManager {
public:
    // The process-wide manager; detects the functions on every call until a detection has succeeded.
    static CPCIDeviceManager& Instance();
    // Tests only: deletes every function object and forgets the detection, so the next Instance() call
    // scans the machine then installed. Restores the bus count to 256.
    static void ResetForTests();

    CPCIDeviceManager(const CPCIDeviceManager&) = delete;
    CPCIDeviceManager& operator=(const CPCIDeviceManager&) = delete;

    // Factories: a new function object (the caller owns it), null in this base.
    virtual CPCIDevice* CreateDevice(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                     std::uint8_t function);
    // A virtual function's object on the physical function's segment.
    virtual CPCIDevice* CreateVFDevice(std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                       std::uint16_t segment = 0);
    virtual ~CPCIDeviceManager();

    // Scans the present devices; does nothing when functions are already known.
    void DetectDevices();

    // The first function with these numbers, or null.
    CPCIDevice* GetDevice(std::uint8_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function);
    // Iteration with the manager's one cursor (not for concurrent use: see GetDeviceList).
    CPCIDevice* GetFirstDevice();
    CPCIDevice* GetNextDevice();
    CPCIDevice* GetRootDevice() { return m_pRoot; }
    // A copy of the function list in detection order, for threads that iterate on their own.
    std::vector<CPCIDevice*> GetDeviceList() const { return m_Devices; }

    CPCIDevice* GetCXLListFront();
    CPCIDevice* GetFirstCXLDevice();
    CPCIDevice* GetNextCXLDevice();
    std::vector<CPCIDevice*> GetCXLDeviceList() const { return m_CXLDevices; }

    // 1, or 0 when the node is refused as a parent.
    int BuildDeviceTree(CPCIDevice* node);
    int AttachDevicesNoParent();
    int DumpDeviceTree(CPCIDeviceNode* node);
    // The next function of the same segment, bus and device, or null; links the rest of the chain too.
    CPCIDevice* LinkNextFunction(CPCIDevice* function);

    CPCIDevice* GetISABridge() const { return m_pISABridge; }
    std::uint32_t GetISABridgeIOBase() const { return m_nISABridgeIOBase; }
    bool IsDetected() const { return m_bDetected; }

    // Buses below this number are scanned; the device registry sets it from the command line.
    static std::uint16_t m_nBuses;

protected:
    CPCIDeviceManager() = default;
    void Release();

    std::vector<CPCIDevice*> m_Devices;
    CPCIDevice* m_pRoot = nullptr;
    CPCIDevice* m_pISABridge = nullptr;
    std::uint32_t m_nISABridgeIOBase = 0xFFFF;
    bool m_bDetected = false;
    std::size_t m_itDevice = 0;
    std::vector<CPCIDevice*> m_CXLDevices;
    std::size_t m_itCXLDevice = 0;
    std::uint16_t m_nMaxDevices = 32;
    std::uint16_t m_nMaxFunctions = 8;

private:
    static int m_nDumpDepth;
};

} // namespace vestrel

// The manager of this system, whose factories build the typed function objects.
class CPCIDeviceManagerVestRel : public vestrel::CPCIDeviceManager {
public:
    CPCIDeviceManagerVestRel() = default;
    ~CPCIDeviceManagerVestRel() override = default;

    vestrel::CPCIDevice* CreateDevice(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                      std::uint8_t function) override;
    vestrel::CPCIDevice* CreateVFDevice(std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                        std::uint16_t segment = 0) override;
};
