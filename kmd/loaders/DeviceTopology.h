// Chip families of the bring-up library: their device-id ranges, the lookup of a PCI function's family
// and the factories that build the family's devices.
#pragma once

#include "kmd/KmdTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CDevFactory;
class CKMDDev;

struct DeviceRange {
    std::uint16_t devLo = 0;
    std::uint16_t devHi = 0;
    std::uint16_t revLo = 0;
    std::uint16_t revHi = 0;
};

class CDeviceFamilyDetails {
public:
    static constexpr std::uint16_t kAnyRevision = 0xFFFE;

    explicit CDeviceFamilyDetails(int familyCode = 0) : m_familyCode(familyCode) {}

    // A last device id of 0xFFFF means the first one; a last revision of 0xFFFE means the first revision
    // (unless that is itself 0xFFFE, which stands for any revision).
    void AddDeviceRange(std::uint16_t devLo, std::uint16_t revLo, std::uint16_t devHi = 0xFFFF,
                        std::uint16_t revHi = kAnyRevision);
    bool Matches(vestrel::CPCIDevice* function) const;
    bool MatchesIds(std::uint16_t vendor, std::uint16_t device, std::uint8_t revision) const;
    // Always true; a function already in the list is not added again.
    bool AddDevice(vestrel::CPCIDevice* function);

    int familyCode() const { return m_familyCode; }
    const std::vector<vestrel::CPCIDevice*>& devices() const { return m_devices; }
    const std::vector<DeviceRange>& ranges() const { return m_ranges; }

private:
    int m_familyCode;
    std::vector<vestrel::CPCIDevice*> m_devices;
    std::vector<DeviceRange> m_ranges;
};

// The one lock of the front and the topology: pages create devices from worker threads.
std::recursive_mutex& BrundleMutex();

// The name loader messages use for a family ("TARSA21", "Tolmira", ...); "" for an unknown code.
const char* FamilyName(int familyCode);

class CDeviceTopology {
public:
    static CDeviceTopology& GetInstance();
    // Tests only: deletes every factory and device and builds the topology afresh on next use.
    static void ResetForTests();

    CDeviceTopology();
    virtual ~CDeviceTopology();
    CDeviceTopology(const CDeviceTopology&) = delete;
    CDeviceTopology& operator=(const CDeviceTopology&) = delete;

    virtual void RegisterFamilies();
    virtual bool CreateDevice(vestrel::CPCIDevice* function, const KmdDeviceContext& context, CKMDDev*& device);

    void RegisterFamily(const CDeviceFamilyDetails& family);
    // The family of a function; false when none matches. Families are always searched in registration
    // order, so the answer never depends on which boards were found before.
    bool FindFamily(vestrel::CPCIDevice* function, int& familyCode);
    // The same search on bare ids (no device list is kept).
    bool FindFamilyByIds(std::uint16_t vendor, std::uint16_t device, std::uint8_t revision, int& familyCode);
    CDeviceFamilyDetails& GetFamily(int familyCode);
    bool CreateFactory(int familyCode);
    CDevFactory* GetFactory(int familyCode);

private:
    std::map<int, CDeviceFamilyDetails> m_families;
    std::map<int, CDevFactory*> m_factories;
    std::vector<int> m_registrationList;
    std::vector<int> m_matchedList;
    // (device id, revision) -> family code of earlier lookups; only a cache of the ordered search.
    std::map<std::pair<std::uint16_t, std::uint8_t>, int> m_matchCache;
};
