// The host-bridge list: bus order, matching ids only, an unreadable bus 0.
#include "access/ChipsetTestFixture.h"

#include "controls/i2c/NBDetect.h"

using namespace hvx::platform::sim;

namespace hvx::test {

class NBDetectTest : public ChipsetTest {};

TEST_F(NBDetectTest, ListsHostBridgesOfTheSameIdsInBusOrder)
{
    struct Case {
        const char* name;
        std::vector<unsigned> buses;    // host bridges with the ids of bus 0
        std::vector<unsigned> expected; // buses listed
    };
    for (const auto& c :
         {Case{"single node", {}, {0}}, Case{"nodes at 0x40 and 0x80", {0x80, 0x40}, {0, 0x40, 0x80}}}) {
        SCOPED_TRACE(c.name);
        MachineBuilder b;
        host(b);
        for (unsigned bus : c.buses)
            b.pci(0, bus, 0, 0).ids(0x1022, 0x1480);
        b.pci(0, 5, 0, 0).ids(0x1022, 0x1481); // same vendor, other device
        b.pci(0, 6, 0, 0).ids(0x1002, 0x1480); // other vendor, same device
        install(b);
        CNBDetect list;
        std::vector<unsigned> buses;
        for (const auto& e : list.GetList()) {
            buses.push_back(e.bus);
            EXPECT_EQ(e.vendorId, 0x1022);
            EXPECT_EQ(e.deviceId, 0x1480);
            EXPECT_EQ(e.segment, 0);
            EXPECT_EQ(e.device, 0);
            EXPECT_EQ(e.function, 0);
        }
        EXPECT_EQ(buses, c.expected);
        resetAll();
        SetUp();
    }
}

TEST_F(NBDetectTest, NoHostBridgeGivesAnEmptyList)
{
    MachineBuilder b;
    b.pci(0, 1, 0, 0).ids(0x1022, 0x1480);
    install(b);
    CNBDetect list;
    EXPECT_TRUE(list.GetList().empty());
}

} // namespace hvx::test
