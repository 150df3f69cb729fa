// The flat entries that reach a Tarsa2x control, after the interface starts on the demo machine and on a
// machine with one GPU of each chip: codes and values as the models give them.
#include "ApiFixture.h"

#include "platform/sim/MachineBuilder.h"

#include <functional>
#include <string>

namespace hvx::test {
namespace {

class Tarsa2xEndToEnd : public ApiTest {
protected:
    void startOn(bool demo)
    {
        if (demo) {
            m_builder = MachineBuilder();
            hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        } else {
            const std::uint16_t chips[] = {kTarsa21Id, kTarsa22Id, kTarsa23Id, kTarsa24Id};
            for (unsigned i = 0; i < 4; ++i)
                addTarsa21(m_builder, 3 + i, 0xF0000000 + 0x1000000ull * i, chips[i]);
        }
        install();
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        m_handles = enumerateAll();
        m_mq2.clear();
        for (DeviceData* handle : m_handles) {
            std::uint32_t mq2 = 0;
            ASSERT_EQ(VESTREL_GetMQ2HandleFromDevice(handle, &mq2), 0);
            m_mq2.push_back(mq2);
        }
    }
    std::vector<DeviceData*> m_handles;
    std::vector<std::uint32_t> m_mq2;
};

struct Entry {
    const char* name;
    std::int32_t code;
    std::function<std::int32_t(DeviceData*, std::uint32_t, std::uint32_t&)> call;
    std::uint32_t value; // checked when the code is 0
};

std::vector<Entry> entries()
{
    return {
        {"VESTREL_Get_SMUGenerationNumber", 0,
         [](DeviceData* h, std::uint32_t, std::uint32_t& v) {
             std::uint32_t second = 99;
             const std::int32_t code = VESTREL_Get_SMUGenerationNumber(h, &v, &second);
             return second == 0 ? code : -1;
         },
         9},
        // No class of the family reports graphics activity; data agent 0 has no control yet.
        {"VESTREL_DEVICE_GetStatus 3", 3, [](DeviceData* h, std::uint32_t, std::uint32_t& v) {
             return VESTREL_DEVICE_GetStatus(h, 3, &v);
         }, 0},
        {"VESTREL_DEVICE_GetStatus 17", 1, [](DeviceData* h, std::uint32_t, std::uint32_t& v) {
             return VESTREL_DEVICE_GetStatus(h, 17, &v);
         }, 0},
        // The Prys control forwards to the bring-up library, whose graphics-core part is not in this build.
        {"MQ2_DEVICE_ControlClockGating", 1, [](DeviceData*, std::uint32_t mq2, std::uint32_t&) {
             return MQ2_DEVICE_ControlClockGating(mq2, 1);
         }, 0},
        {"MQ2_DEVICE_ControlPrysMessage", 1, [](DeviceData*, std::uint32_t mq2, std::uint32_t&) {
             return MQ2_DEVICE_ControlPrysMessage(mq2, 1);
         }, 0},
    };
}

TEST_F(Tarsa2xEndToEnd, EntriesAgreeWithTheModelsOnBothMachines)
{
    for (bool demo : {true, false}) {
        SCOPED_TRACE(demo ? "demo" : "four chips");
        restart();
        const std::size_t headings = countLogged("== Tarsa21 Prys Control ==");
        const std::size_t gating = countLogged("CTarsa21PrysControl::ControlClockGating()");
        startOn(demo);
        ASSERT_EQ(m_handles.size(), demo ? 1u : 4u);
        for (std::size_t i = 0; i < m_handles.size(); ++i) {
            for (const Entry& e : entries()) {
                std::uint32_t value = 0;
                const std::int32_t code = e.call(m_handles[i], m_mq2[i], value);
                EXPECT_EQ(code, e.code) << e.name << " device " << i;
                if (code == 0) {
                    EXPECT_EQ(value, e.value) << e.name;
                }
            }
        }
        EXPECT_EQ(countLogged("== Tarsa21 Prys Control ==") - headings, m_handles.size()) << "made once per device";
        EXPECT_EQ(countLogged("CTarsa21PrysControl::ControlClockGating()") - gating, m_handles.size());
        VESTREL_DeInitialize();
    }
}

} // namespace
} // namespace hvx::test
