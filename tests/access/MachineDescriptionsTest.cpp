// Every host-bridge family's machine description reaches its check register through its own path.
#include "ChipsetTestFixture.h"

#include <nlohmann/json.hpp>

#include <filesystem>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class MachineDescriptions : public ChipsetTest {};

TEST_F(MachineDescriptions, EachPlatformReachesItsPortOrCoreRegister)
{
    unsigned checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sourceDir() + "/sim/machines")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("chipset-", 0) != 0)
            continue;
        SCOPED_TRACE(name);
        const auto description = nlohmann::json::parse(readFile(entry.path().string()));
        // A chipset machine made for other checks (the PCIe pages' table chipset) names no check register.
        if (!description.contains("chipsetCheck"))
            continue;
        const auto& check = description.at("chipsetCheck");
        MachineBuilder b;
        loadDescription(entry.path().string(), b);
        install(b);
        const auto bus = static_cast<std::uint8_t>(check.at("bus").get<int>());
        const auto devfn = static_cast<std::uint8_t>(check.at("devfn").get<int>());
        const auto offset = static_cast<std::uint32_t>(std::stoul(check.at("offset").get<std::string>(), nullptr, 0));
        const auto value = static_cast<std::uint32_t>(std::stoul(check.at("value").get<std::string>(), nullptr, 0));
        if (check.at("kind") == "port")
            EXPECT_EQ(PCIE_ReadPortReg(bus, devfn, offset), value);
        else
            EXPECT_EQ(PCIE_ReadCoreReg(bus, devfn, offset, 255), value);
        ++checked;
        resetAll();
        SetUp();
    }
    EXPECT_EQ(checked, 10u);
}

} // namespace
} // namespace hvx::test
