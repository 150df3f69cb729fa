// The demo machine for the benchmarks: installed with its devices detected, in a scratch directory that
// is the home and working directory for the run (result files land there), with lock names of this process;
// everything is put back and removed at the end.
#pragma once

#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "chips/ChipRegistration.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "device/Tool.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/Platform.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineBuilder.h"

#include <semaphore.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace hvx::bench {

class DemoMachine {
public:
    // logLevel: the tool log's level for the run (0 silent); description: a machine description to load in
    // place of the demo's.
    explicit DemoMachine(int logLevel = 0, const std::string& description = {})
    {
        char pattern[] = "/tmp/halvex-chips-bench-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        m_dir = dir ? dir : "";
        if (const char* home = std::getenv("HOME"))
            m_home = home;
        if (!m_dir.empty())
            ::setenv("HOME", m_dir.c_str(), 1);
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) != nullptr)
            m_cwd = cwd;
        if (m_dir.empty() || ::chdir(m_dir.c_str()) != 0)
            m_cwd.clear();
        m_prefix = "hvxbench" + std::to_string(::getpid()) + "_";
        ::setenv("HALVEX_LOCK_PREFIX", m_prefix.c_str(), 1);
        CToolLog::ResetForTests();
        if (!m_dir.empty())
            CToolLog::SetTargetPath(m_dir + "/");
        CToolLog::Instance().SetLevel(logLevel);
        hvx::platform::sim::MachineBuilder builder;
        hvx::platform::sim::loadDescription(
            description.empty() ? std::string(HALVEX_SOURCE_DIR) + "/sim/machines/demo.json" : description, builder);
        m_machine = builder.build();
        hvx::platform::Platform::install(m_machine);
        resetServices();
        RegisterChipDeviceClasses();
        CTool& tool = CTool::Instance();
        tool.EnumerateDevices();
        if (tool.GetGraphicsDeviceCount() > 0)
            device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    }
    ~DemoMachine()
    {
        CTool::ResetForTests();
        hvx::platform::Platform::install(nullptr);
        resetServices();
        CToolLog::ResetForTests();
        if (!m_home.empty())
            ::setenv("HOME", m_home.c_str(), 1);
        if (!m_cwd.empty() && ::chdir(m_cwd.c_str()) != 0)
            m_cwd.clear();
        ::unsetenv("HALVEX_LOCK_PREFIX");
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("sem." + m_prefix, 0) == 0)
                ::sem_unlink(name.substr(4).c_str());
        }
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ignored);
    }
    DemoMachine(const DemoMachine&) = delete;
    DemoMachine& operator=(const DemoMachine&) = delete;

    hvx::platform::sim::Machine& machine() { return *m_machine; }

    // The demo's Tarsa21 (null when detection failed).
    CTarsa21GraphicsDevice* device = nullptr;

private:
    static void resetServices()
    {
        vestrel::CPCIDeviceManager::ResetForTests();
        CHWService::ResetForTests();
        CPlatformServiceHWService::Instance().ResetForTests();
    }

    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
    std::string m_dir, m_home, m_cwd, m_prefix;
};

} // namespace hvx::bench
