// The video BIOS control base: record values only for the two record kinds and only when both fields exist.
#include "controls/VbiosControl.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace hvx::test {
namespace {

class RecordTable : public CVbiosControl {
public:
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint16_t> fields;

protected:
    bool ReadRecordField(std::uint32_t kind, std::uint32_t field, std::uint16_t& value) override
    {
        auto found = fields.find({kind, field});
        if (found == fields.end())
            return false;
        value = found->second;
        return true;
    }
};

TEST(VbiosControlTest, BothFieldsOrNothing)
{
    RecordTable control;
    control.fields = {{{4, 0}, 0x11}, {{4, 1}, 0x22}, {{13, 0}, 0x33}, {{5, 0}, 1}, {{5, 1}, 2}};
    std::uint16_t a = 0xAAAA, b = 0xBBBB;
    EXPECT_TRUE(control.QueryRecordValues(4, a, b));
    EXPECT_EQ(a, 0x11);
    EXPECT_EQ(b, 0x22);
    a = 0xAAAA, b = 0xBBBB;
    EXPECT_FALSE(control.QueryRecordValues(13, a, b)); // second field missing
    EXPECT_FALSE(control.QueryRecordValues(5, a, b));  // not a record kind the query reads
    EXPECT_EQ(a, 0xAAAA);
    EXPECT_EQ(b, 0xBBBB);
    CVbiosControl base;
    EXPECT_FALSE(base.QueryRecordValues(4, a, b));
}

} // namespace
} // namespace hvx::test
