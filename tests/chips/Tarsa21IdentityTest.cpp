// The Tarsa2x serial-id control over built fuse images of each chip, and the security-processor
// violation log over simulated SMN records.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21OskControl.h"
#include "chips/tarsa2x/Tarsa21SIDControl.h"
#include "platform/sim/models/FuseImage.h"

#include <stdexcept>

namespace hvx::test {
namespace {

using hvx::platform::sim::FuseImage;

class Tarsa21IdentityTest : public DeviceModelTest {
protected:
    CTarsa21GraphicsDevice* build(const FuseImage& fuses, std::uint16_t id = kTarsa21Id)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, id);
        fuses.apply(*m_gpu.regs);
        install();
        CTool& tool = enumerate();
        if (tool.GetGraphicsDeviceCount() != 1)
            return nullptr;
        return dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    }
    SimTarsa21 m_gpu;
};

TEST_F(Tarsa21IdentityTest, SerialIdFromEachChipsFusesWithFallback)
{
    struct Case {
        std::uint16_t id;
        std::uint32_t low, fallbackLow;
    } chips[] = {{kTarsa21Id, 32118, 44896}, {kTarsa22Id, 32118, 44672}, {kTarsa23Id, 16822, 26272},
                 {kTarsa24Id, 7702, 15808}};
    const std::uint64_t primary = 0x1122334455667788ull, fallback = 0x0102030405060708ull;
    for (const Case& chip : chips) {
        for (int variant = 0; variant < 3; ++variant) {
            SCOPED_TRACE(testing::Message() << std::hex << chip.id << " variant " << variant);
            restart();
            FuseImage fuses;
            fuses.set(chip.fallbackLow, chip.fallbackLow + 63, fallback);
            std::uint64_t expected = fallback;
            if (variant == 1) {
                fuses.set(chip.low, chip.low + 63, primary);
                expected = primary;
            } else if (variant == 2) {
                // Only the high word set: no fallback.
                fuses.set(chip.low + 32, chip.low + 63, 0x5);
                expected = 0x5ull << 32;
            }
            CTarsa21GraphicsDevice* device = build(fuses, chip.id);
            ASSERT_NE(device, nullptr);
            auto* sid = dynamic_cast<CTarsa21SIDControl*>(device->GetSIDControl());
            ASSERT_NE(sid, nullptr);
            std::uint64_t id = 0;
            ASSERT_TRUE(sid->GetASICSerialID(id));
            EXPECT_EQ(id, expected);
            ASSERT_TRUE(sid->RefreshSerialID(false));
            for (unsigned i = 0; i < 8; ++i)
                EXPECT_EQ(sid->GetDataValue(i), static_cast<std::uint8_t>(expected >> (8 * i))) << i;
        }
    }
}

TEST_F(Tarsa21IdentityTest, SerialIdFieldsDataAndBase37)
{
    FuseImage fuses;
    fuses.set(32118, 32181, 0xFFFFFFFF000000FFull);
    CTarsa21GraphicsDevice* device = build(fuses);
    ASSERT_NE(device, nullptr);
    CSIDControl* control = device->GetSIDControl();
    EXPECT_EQ(device->GetSIDControl(), control);
    EXPECT_EQ(countLogged("== Tarsa21 SID Control =="), 1u);
    EXPECT_EQ(countLogged("CTarsa21GraphicsDevice:: instantiating CSIDControl member"), 1u);
    auto* sid = dynamic_cast<CTarsa21SIDControl*>(control);
    ASSERT_NE(sid, nullptr);
    EXPECT_FALSE(sid->IsSerialIdSupported());
    EXPECT_EQ(sid->GetFieldCount(), 5u);
    EXPECT_EQ(sid->GetDataSize(), 8u);
    const char* names[] = {"LOT", "WFR", "WFRX", "WFRY", "FAB"};
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sid->GetFieldName(i), names[i]);
        EXPECT_EQ(sid->GetFieldValue(i), "");
    }
    EXPECT_THROW(sid->GetFieldName(5), std::range_error);
    std::string text = "x";
    EXPECT_FALSE(sid->GetSerialIdString(text));
    EXPECT_EQ(text, "");
    // The alternative read clears bits 0..4 and leaves the data-read flag alone.
    ASSERT_TRUE(sid->RefreshSerialIDAlternate(false));
    EXPECT_EQ(sid->GetDataValue(0), 0xE0);
    EXPECT_FALSE(sid->IsSerialIDRead());
    ASSERT_TRUE(sid->RefreshSerialID(false));
    EXPECT_EQ(sid->GetDataValue(0), 0xFF);
    EXPECT_TRUE(sid->IsSerialIDRead());
    std::uint64_t secondary = 9;
    EXPECT_FALSE(sid->GetSecondaryASICSerialID(secondary));
    EXPECT_EQ(secondary, 0u);

    const std::uint64_t top = 3512479453921ull; // 37^8
    EXPECT_EQ(sid->ToBase37Text8(1), "       A");
    EXPECT_EQ(sid->ToBase37Text8(top - 1), "99999999");
    EXPECT_EQ(sid->ToBase37Text8(top), "?       ");
    EXPECT_EQ(sid->ToBase37Text8(~0ull).front(), '?');
}

TEST_F(Tarsa21IdentityTest, ViolationLogRecordsFieldsAndNames)
{
    CTarsa21GraphicsDevice* device = build(FuseImage());
    ASSERT_NE(device, nullptr);
    // The security processor answers the selected record.
    std::uint32_t selected = 0;
    m_gpu.smn->reg(0x3810568).value(2).onWrite([&](std::uint64_t, unsigned, std::uint64_t v) {
        selected = static_cast<std::uint32_t>(v);
    });
    m_gpu.smn->reg(0x38109F0).onRead([&](std::uint64_t, unsigned) -> std::uint64_t { return 0xABCD0000u | selected; });
    m_gpu.smn->reg(0x38109F4).onRead(
        [&](std::uint64_t, unsigned) -> std::uint64_t { return selected == 1 ? 0xC0F00400u : 0x80000000u; });
    m_gpu.smn->reg(0x38109F8).onRead(
        [&](std::uint64_t, unsigned) -> std::uint64_t { return selected == 1 ? 0x12345678u : 0; });
    COSKControl* osk = device->GetOskControl();
    ASSERT_NE(osk, nullptr);
    EXPECT_EQ(device->GetOskControl(), osk);
    EXPECT_EQ(countLogged("== OSK Control =="), 1u);
    std::uint32_t value = 0;
    EXPECT_FALSE(osk->GetViolationField(1, value));
    EXPECT_TRUE(osk->GetViolationCount(value));
    EXPECT_EQ(value, 2u);
    EXPECT_TRUE(logged("CTarsa21OskControl::GetViolationCount - Total violation count : 2"));
    EXPECT_TRUE(osk->GetMaxViolationIndex(value));
    EXPECT_EQ(value, 127u);
    EXPECT_TRUE(osk->GetViolationFieldMask(value));
    EXPECT_EQ(value, 127u);

    ASSERT_TRUE(osk->SaveRawViolationData(1));
    EXPECT_TRUE(logged("CTarsa21OskControl::SaveRawViolationData - Index : 1  C2PMSG_61 = 0xc0f00400"));
    struct Field {
        std::uint32_t id;
        bool ok;
        std::uint32_t value;
    } fields[] = {{1, true, 1},     {8, true, 0x45678}, {9, true, 0x123}, {10, true, 1}, {11, true, 1},
                  {12, true, 1},    {13, true, 0x0F},   {0, false, 0},    {2, false, 0}, {7, false, 0},
                  {14, false, 0}};
    for (const Field& f : fields) {
        SCOPED_TRACE(f.id);
        value = 0;
        EXPECT_EQ(osk->GetViolationField(f.id, value), f.ok);
        EXPECT_EQ(value, f.value);
    }
    // An empty record (C2PMSG_62 = 0) answers no field.
    ASSERT_TRUE(osk->SaveRawViolationData(0));
    EXPECT_FALSE(osk->GetViolationField(12, value));
    // An index above the log is refused before it reaches the security processor.
    selected = 77;
    EXPECT_FALSE(osk->SaveRawViolationData(128));
    EXPECT_EQ(selected, 77u);

    std::string name;
    struct Unit {
        std::uint32_t id;
        const char* name;
    } units[] = {{1, "MP1"}, {2, "UNKNOWN"}, {128, "SYSTEMHUB0"}, {255, "MP0"}, {276, "JOQ1"}, {277, "UNKNOWN"}};
    for (const Unit& u : units) {
        EXPECT_TRUE(osk->GetUnitName(u.id, name));
        EXPECT_EQ(name, u.name);
    }
    EXPECT_TRUE(osk->GetIPBlockName(11, name));
    EXPECT_EQ(name, "GC");
}

} // namespace
} // namespace hvx::test
