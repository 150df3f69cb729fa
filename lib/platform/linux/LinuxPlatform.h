// The real machine as a Platform: the Linux backend's parts put together.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxProcessor.h"
#include "platform/linux/LinuxPrograms.h"

namespace hvx::platform {

// Holds no state of its own: every call goes straight to the kernel. linuxPlatform() gives the one
// instance of the process.
class LinuxPlatform final : public Platform {
public:
    FileSystem& fileSystem() override { return m_fileSystem; }
    int openPhysical(const std::string& path, int flags, std::unique_ptr<PhysicalDevice>& device) override;
    Ports& ports() override { return m_ports; }
    Processor& processor() override { return m_processor; }
    Programs& programs() override { return m_programs; }
    Clock& clock() override { return m_clock; }
    bool simulated() const override { return false; }
    std::string description() const override;
    int openSmbusAdapter(const std::string& node, std::unique_ptr<SmbusAdapter>& adapter) override;

private:
    LinuxFileSystem m_fileSystem;
    LinuxPorts m_ports;
    LinuxProcessor m_processor;
    LinuxPrograms m_programs;
    LinuxClock m_clock;
};

} // namespace hvx::platform
