// The interface through which microcode loaders reach the security processor (OSK), and the record
// of one firmware image handed to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using osk_firmware_id = std::int32_t;

struct OskFirmwareEntry {
    std::uint32_t recordBytes = 64;
    osk_firmware_id firmwareId = 0;
    const std::uint8_t* image = nullptr; // not owned
    std::uint32_t imageBytes = 0;
    std::uint64_t loadAddress = 0;
    const char* versionText = nullptr;
    std::uint32_t startAddressLo = 0;
    std::uint32_t startAddressHi = 0;
};

struct OskRegisterRequest {
    std::uint64_t address = 0;
    std::uint32_t value = 0;
    std::uint32_t mask = 0;
    std::uint32_t flags = 0;
};

class COskUcodeLoad {
public:
    virtual ~COskUcodeLoad() = default;
    virtual bool Initialize() { return false; }
    virtual bool LoadMicroEngineUcodes(std::vector<OskFirmwareEntry>&, std::uint32_t) { return false; }
    virtual bool LoadTrustedApplication(const std::uint8_t*, std::uint32_t, std::uint64_t, std::uint32_t,
                                        std::uint32_t*)
    {
        return false;
    }
    virtual bool UnloadTrustedApplication(std::uint32_t) { return false; }
    virtual bool InvokeTrustedApplicationCommand(std::uint32_t, std::uint32_t) { return false; }
    virtual bool LoadOSKSoSDrv(const std::string&, const std::string&) { return false; }
    virtual bool LoadIFWI(const std::string&) { return false; }
    virtual bool LoadAsd(const std::uint8_t*, std::uint32_t, std::uint32_t*) { return false; }
    virtual bool UnloadAsd(std::uint32_t) { return false; }
    virtual bool OskBootloaderLoadSw(std::uint32_t, const std::uint8_t*, std::uint32_t) { return false; }
    virtual bool ProgramRegister(const OskRegisterRequest&) { return false; }
    virtual bool BootConfigControl(std::uint32_t, std::uint32_t, std::uint32_t*) { return false; }
    virtual bool SriovSpatialPartMode(std::uint32_t) { return false; }
    virtual bool NpsMode(std::uint32_t) { return false; }
    virtual bool CopyVfChipletRegs(std::uint32_t) { return false; }
    virtual void SetSkipMemoryTraining(bool) {}
    virtual void SetNumberOfVfs(std::int32_t count) { m_numberOfVfs = count; }
    virtual bool SendPbAPICmd(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) { return false; }
    virtual bool SetQOLTSpeed(std::uint32_t) { return false; }
    virtual bool SetULDOVoltage(std::uint32_t) { return false; }

    // Display name of a firmware id; "" for 0, 72 and ids above 98.
    static std::string GetFirmwareName(osk_firmware_id id);

    std::int32_t m_numberOfVfs = 0;
};
