// A graphics device of the base class for register-capture tests: a register file in memory with the
// seven index/data pairs of the capture's indirect spaces, I/O registers, PCIe indirect registers, and
// scripted Gavrel, thermal, hardware-id and PCIe controls. A register description of our own
// (tests/fixtures/rai/capture/tarsa21.rai) is chosen through RAIPATH for the time of a CaptureRaiScope.
#pragma once

#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "access/DeviceAccess.h"
#include "controls/GavrelControl.h"
#include "controls/PCIEControl.h"
#include "device/Device.h"
#include "regdb/RAIWrapper.h"
#include "support/ScriptedDevice.h"

namespace hvx::test {

// Memory-mapped registers by byte offset. Writing an index register of a pair selects a register of its
// space; reading the pair's data register reads it.
class CaptureAccess : public CDeviceAccess {
public:
    std::map<std::uint32_t, std::uint32_t> mm;
    std::map<std::uint32_t, std::map<std::uint32_t, std::uint32_t>> spaces; // by index dword
    std::map<std::uint32_t, std::uint32_t> io;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes; // byte offset, value
    std::vector<std::uint32_t> reads;                           // byte offsets

    static const std::map<std::uint32_t, std::uint32_t>& pairs()
    {
        // index dword -> data dword
        static const std::map<std::uint32_t, std::uint32_t> table = {{14, 15}, {64, 65},   {2705, 2706},
                                                                     {2, 3},   {4, 5},     {574, 575},
                                                                     {15656, 15657}};
        return table;
    }
    bool ReadMMIO32(std::uint32_t offset, std::uint32_t* value) override
    {
        reads.push_back(offset);
        for (const auto& [index, data] : pairs())
            if (offset == data * 4) {
                *value = spaces[index][mm[index * 4]];
                return true;
            }
        *value = mm.count(offset) ? mm[offset] : 0;
        return true;
    }
    bool WriteMMIO32(std::uint32_t offset, std::uint32_t value) override
    {
        writes.emplace_back(offset, value);
        mm[offset] = value;
        return true;
    }
    bool ReadIO32(std::uint32_t port, std::uint32_t* value) override
    {
        *value = io.count(port) ? io[port] : 0;
        return true;
    }
    bool ReadIO16(std::uint32_t, std::uint16_t*) override { return false; }
    bool ReadIO8(std::uint32_t, std::uint8_t*) override { return false; }
    bool WriteIO32(std::uint32_t port, std::uint32_t value) override
    {
        io[port] = value;
        return true;
    }
    bool WriteIO16(std::uint32_t, std::uint32_t) override { return false; }
    bool WriteIO8(std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPCI32(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    bool ReadPCI16(std::uint32_t, std::uint32_t, std::uint32_t, std::uint16_t*) override { return false; }
    bool ReadPCI8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t*) override { return false; }
    bool WritePCI32(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool WritePCI16(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool WritePCI8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPCIEx32(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    bool WritePCIEx32(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPCIEx16(std::uint32_t, std::uint32_t, std::uint32_t, std::uint16_t*) override { return false; }
    bool WritePCIEx16(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPCIEx8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t*) override { return false; }
    bool WritePCIEx8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPhysicalMemory(std::uint64_t, std::uint32_t, void*) override { return false; }
    bool WritePhysicalMemory(std::uint64_t, std::uint32_t, const void*) override { return false; }
    std::int32_t MapPhysicalMemory(std::uint64_t, std::uint32_t, hvx::platform::Mapping** mapping) override
    {
        *mapping = nullptr;
        return -1;
    }
    bool UnmapPhysicalMemory(std::int32_t) override { return false; }
};

// A Gavrel control whose current DPM state per DPM domain follows a script: each call takes the next
// state of the domain's list, the last one repeating.
class CaptureGavrel : public CGavrelControl {
public:
    CaptureGavrel() : CGavrelControl(nullptr) {}
    std::map<std::uint32_t, std::deque<std::uint32_t>> states; // DPM domain -> states of the next calls
    std::map<std::uint32_t, std::uint32_t> counts;             // DPM domain -> number of states
    std::map<std::uint32_t, std::uint32_t> calls;              // DPM domain -> GetCurrentDPMState calls
    std::map<std::uint32_t, std::vector<std::string>> levelTexts;
    std::uint32_t mode = 1;
    std::string modeDescription;

    bool GetPPMode(std::uint32_t& value) override
    {
        value = mode;
        return true;
    }
    std::uint8_t SetPPMode(std::uint32_t) override { return STATUS_FAILED; }
    bool QueryGavrelMode(char* buffer, std::uint32_t length, std::uint32_t, std::uint32_t) override
    {
        if (modeDescription.empty() || length == 0)
            return false;
        std::snprintf(buffer, length, "%s", modeDescription.c_str());
        return true;
    }
    bool QueryDPMStatus(char*, std::uint32_t*, bool) override { return false; }
    std::uint8_t ForceDPMState(std::uint32_t, std::uint32_t) override { return STATUS_FAILED; }
    std::uint8_t UnForceDPMState(std::uint32_t) override { return STATUS_FAILED; }
    std::uint8_t QueryDPMForced(std::uint32_t) override { return 1; }
    std::uint8_t QueryDPMEnabled(std::uint32_t) override { return 0; }
    bool IsDPMSupported(std::uint32_t) override { return true; }
    bool IsDPMEnabled(std::uint32_t domain) override { return domain != 4; }
    bool EnableDPM(std::uint32_t, bool) override { return false; }
    std::uint32_t GetCurrentDPMState(std::uint32_t domain) override
    {
        ++calls[domain];
        auto& list = states[domain];
        if (list.empty())
            return 0;
        const std::uint32_t state = list.front();
        if (list.size() > 1)
            list.pop_front();
        return state;
    }
    std::uint32_t GetNumDPMStates(std::uint32_t domain) override { return counts.count(domain) ? counts[domain] : 0; }
    bool GetDPMStateInfo(std::uint32_t domain, std::uint32_t level, char* buffer, std::uint32_t length) override
    {
        const auto& texts = levelTexts[domain];
        if (level >= texts.size())
            return false;
        std::snprintf(buffer, length, "%s", texts[level].c_str());
        return true;
    }
    bool IsDpmStateActive(std::uint32_t, std::uint32_t level) override { return level != 1; }
    bool IsFeatureBit18Running() override { return false; }
};

class CaptureHWID : public ScriptedHWID {
public:
    bool active = true;
    std::uint32_t cus = 36;
    bool GetActiveCUCount(std::uint32_t& count) override
    {
        count = cus;
        return active;
    }
};

class CapturePCIE : public CPCIEControl {
public:
    std::uint32_t width = 16, speed = 4;
    std::uint32_t PCIEGetStatus(std::uint32_t kind, std::uint32_t* buffer, std::uint32_t) override
    {
        if (kind == 5)
            *buffer = width;
        else if (kind == 6)
            *buffer = speed;
        else
            return 1;
        return 0;
    }
};

// The controls a capture device answers with; a null member answers "no control".
struct CaptureControls {
    std::unique_ptr<CaptureGavrel> gavrel = std::make_unique<CaptureGavrel>();
    std::unique_ptr<ScriptedThermal> thermal = std::make_unique<ScriptedThermal>();
    std::unique_ptr<CaptureHWID> hwid = std::make_unique<CaptureHWID>();
    std::unique_ptr<CapturePCIE> pcie = std::make_unique<CapturePCIE>();
};

class CaptureDevice : public CGraphicsDevice {
public:
    // The controls are not owned and must outlive the device.
    explicit CaptureDevice(CaptureControls& controls)
        : CGraphicsDevice(0, 0, std::make_unique<CaptureAccess>()), m_controls(controls)
    {
    }
    CGavrelControl* GetGavrelControl() override { return m_controls.gavrel.get(); }
    CThermalControl* GetThermalControl() override { return m_controls.thermal.get(); }
    CHWIDControl* GetHWIDControl() override { return m_controls.hwid.get(); }
    CPCIEControl* GetPCIEControl() override { return m_controls.pcie.get(); }
    std::uint32_t ReadPCIEReg32(std::uint32_t index) override { return pcie.count(index) ? pcie[index] : 0; }
    CaptureAccess& registers() { return *static_cast<CaptureAccess*>(GetDeviceAccess()); }
    std::map<std::uint32_t, std::uint32_t> pcie;

private:
    CaptureControls& m_controls;
};

// RAIPATH at our capture description and the chip type that picks its file name, for one scope.
class CaptureRaiScope {
public:
    CaptureRaiScope()
    {
        const char* old = std::getenv("RAIPATH");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        const std::string path = std::string(HALVEX_SOURCE_DIR) + "/tests/fixtures/rai/capture";
        setenv("RAIPATH", path.c_str(), 1);
        CRAIWrapper::SetChipTypeDetector([](std::uint16_t, std::uint16_t, std::uint16_t) -> std::uint32_t { return 149; });
        CRAIManager::ResetForTests();
    }
    ~CaptureRaiScope()
    {
        CRAIManager::ResetForTests();
        CRAIWrapper::SetChipTypeDetector(nullptr);
        if (m_had)
            setenv("RAIPATH", m_old.c_str(), 1);
        else
            unsetenv("RAIPATH");
    }
    CaptureRaiScope(const CaptureRaiScope&) = delete;
    CaptureRaiScope& operator=(const CaptureRaiScope&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace hvx::test
