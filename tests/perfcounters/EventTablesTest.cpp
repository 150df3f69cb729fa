// The TXCLK event tables: sizes, edge rows, and every derived table re-derived from its source table by
// its rule, so a slip in either data set fails.
#include "perfcounters/EventTables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace hvx::test {
namespace {

using Texts = std::vector<std::string>;

Texts texts(const char* table, int lo, int hi)
{
    Texts r;
    for (const TxclkEvent& e : PerfEventTable(table))
        if (e.Code >= lo && e.Code <= hi)
            r.push_back(e.Text);
    return r;
}
void append(Texts& to, const Texts& more)
{
    to.insert(to.end(), more.begin(), more.end());
}
Texts textsOf(const EventTable& t)
{
    Texts r;
    for (const TxclkEvent& e : t)
        r.push_back(e.Text);
    return r;
}
std::vector<int> codesOf(const EventTable& t)
{
    std::vector<int> r;
    for (const TxclkEvent& e : t)
        r.push_back(e.Code);
    return r;
}
std::vector<int> codes(std::size_t n, std::size_t from, int shift)
{
    std::vector<int> r;
    for (std::size_t p = 0; p < n; ++p)
        r.push_back(static_cast<int>(p) + (p >= from ? shift : 0));
    return r;
}
Texts lcNames()
{
    return {"LC_PERF_SpdChg",       "LC_PERF_SpdChg_2P5",   "LC_PERF_SpdChg_5P0",  "PI_PERF_DeskewErr",
            "PI_PERF_SymUnlockErr", "PI_PERF_UnderflowErr", "PI_PERF_OverflowErr", "PI_PERF_DecodeErr"};
}

TEST(EventTablesTest, SizesAndEdgeRows)
{
    const std::map<std::string, std::size_t> sizes = {
        {"NAK_RECEIVED_EVENTS", 1},      {"NAK_GENERATED_EVENTS", 1},     {"RESET_ONLY_EVENTS", 1},
        {"TXCLK_EVENTS_KT790_SHORT", 6}, {"TXCLK_EVENTS_KT890_SHORT", 5}, {"TXCLK_EVENTS_SOC_SHORT", 5},
        {"TXCLK_LC_EVENTS_SHORT", 8},    {"TXCLK_EVENTS_KT790", 187},     {"TXCLK_EVENTS_KT890", 208},
        {"TXCLK_EVENTS_FERRITH", 175},   {"TXCLK_EVENTS_GRELMONT", 175},  {"TXCLK_EVENTS_LURVANE", 179},
        {"TXCLK_EVENTS_MORVANE", 176},   {"TXCLK_LC_EVENTS_YENNICK", 49}, {"TXCLK_DL_EVENTS_YENNICK", 173},
        {"SCLK_EVENTS_YENNICK", 137},    {"TXCLK_LC_EVENTS_PALLIX", 50},  {"TXCLK_DL_EVENTS_PALLIX", 127},
        {"SCLK_EVENTS_PALLIX", 137}};
    for (const auto& [name, size] : sizes)
        EXPECT_EQ(PerfEventTable(name).size(), size) << name;
    EXPECT_TRUE(PerfEventTable("NO_SUCH_TABLE").empty());

    struct Row {
        const char* table;
        std::size_t row;
        int code;
        const char* text;
    };
    const Row rows[] = {
        {"TXCLK_EVENTS_KT790", 108, 117, "Number of replays by TX"},
        {"TXCLK_EVENTS_KT790", 186, 219, "Number of cycles non-posted header buffer full"},
        {"TXCLK_EVENTS_KT890", 100, 110, "Number of no snoop completions sent by TX"},
        {"TXCLK_EVENTS_KT890", 207, 217, "PI_PERF_DecodeErr"},
        {"TXCLK_EVENTS_FERRITH", 98, 101, "Number of no snoop completions sent by TX"},
        {"TXCLK_DL_EVENTS_YENNICK", 105, 105, "TX_PERF_msg_send_TXCLK"},
        {"TXCLK_DL_EVENTS_YENNICK", 106, 105, "TX_PERF_msg_send_TXCLK"},
        {"TXCLK_EVENTS_MORVANE", 167, 170, "LC_PERF_Idle_to_Rlock"},
        {"TXCLK_EVENTS_MORVANE", 175, 178, "PI_PERF_DecodeErr"},
        {"RESET_ONLY_EVENTS", 0, 0, "hardwired - Reset counter"},
        {"TXCLK_LC_EVENTS_PALLIX", 24, 24, "LC_PERF_Recovery_A"},
    };
    for (const Row& r : rows) {
        const EventTable& t = PerfEventTable(r.table);
        ASSERT_GT(t.size(), r.row) << r.table;
        EXPECT_EQ(t[r.row].Code, r.code) << r.table << " row " << r.row;
        EXPECT_STREQ(t[r.row].Text, r.text) << r.table << " row " << r.row;
    }
    for (int code : {98, 99, 100})
        EXPECT_EQ(PerfFindEventCode(PerfEventTable("TXCLK_EVENTS_FERRITH"), code), -1);
    EXPECT_EQ(PerfFindEventCode(PerfEventTable("TXCLK_DL_EVENTS_YENNICK"), 105), 105); // the first of the two
}

TEST(EventTablesTest, ShortCodesAppearInTheFullTables)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"TXCLK_EVENTS_KT790_SHORT", "TXCLK_EVENTS_KT790"},   {"TXCLK_EVENTS_KT890_SHORT", "TXCLK_EVENTS_KT890"},
        {"TXCLK_EVENTS_SOC_SHORT", "TXCLK_EVENTS_FERRITH"},   {"TXCLK_EVENTS_SOC_SHORT", "TXCLK_EVENTS_GRELMONT"},
        {"TXCLK_EVENTS_SOC_SHORT", "TXCLK_EVENTS_LURVANE"},   {"TXCLK_EVENTS_SOC_SHORT", "TXCLK_EVENTS_MORVANE"},
        {"TXCLK_LC_EVENTS_SHORT", "TXCLK_LC_EVENTS_YENNICK"}, {"TXCLK_LC_EVENTS_SHORT", "TXCLK_LC_EVENTS_PALLIX"},
        {"RESET_ONLY_EVENTS", "TXCLK_DL_EVENTS_YENNICK"},     {"RESET_ONLY_EVENTS", "SCLK_EVENTS_PALLIX"}};
    for (const auto& [shortName, fullName] : pairs) {
        const EventTable& full = PerfEventTable(fullName);
        for (const TxclkEvent& e : PerfEventTable(shortName)) {
            const int at = PerfFindEventCode(full, e.Code);
            ASSERT_GE(at, 0) << shortName << " code " << e.Code << " in " << fullName;
            if (std::string(fullName).find("PALLIX") == std::string::npos) { // Pallix has texts of its own
                EXPECT_STREQ(full[static_cast<std::size_t>(at)].Text, e.Text) << fullName << " code " << e.Code;
            }
        }
    }
}

TEST(EventTablesTest, DerivedTablesFollowTheirRules)
{
    // KT890 from KT790.
    Texts kt890 = texts("TXCLK_EVENTS_KT790", 0, 55);
    kt890.push_back("Number of RX TLPs with malformed TLP");
    append(kt890, texts("TXCLK_EVENTS_KT790", 65, 107));
    append(kt890, texts("TXCLK_EVENTS_KT790", 118, 121));
    for (const char* base :
         {"Sequence number buffer underflow", "Sequence number buffer overflow", "Posted data buffer underflow"})
        for (int k = 6; k >= 0; --k)
            kt890.push_back(std::string(base) + " (TXCLK_" + std::to_string(k) + ")");
    append(kt890, texts("TXCLK_EVENTS_KT790", 143, 143));
    for (int k = 6; k >= 0; --k)
        kt890.push_back("Posted header buffer underflow (TXCLK_" + std::to_string(k) + ")");
    append(kt890, texts("TXCLK_EVENTS_KT790", 151, 211));
    append(kt890, texts("TXCLK_EVENTS_KT790", 214, 218));
    kt890.push_back("TX_PERF_xmitData");
    append(kt890, lcNames());
    EXPECT_EQ(textsOf(PerfEventTable("TXCLK_EVENTS_KT890")), kt890);
    EXPECT_EQ(codesOf(PerfEventTable("TXCLK_EVENTS_KT890")), codes(208, 100, 10));

    // Ferrith from KT790.
    Texts ferrith = texts("TXCLK_EVENTS_KT790", 0, 1);
    for (const char* n :
         {"RX_PERF_RXP_RX_TailEdb", "RX_PERF_RXP_RX_TailEnd", "RX_PERF_RXP_RX_HeadSdp", "RX_PERF_RXP_RX_HeadStp"})
        for (int k = 0; k < 4; ++k)
            ferrith.push_back(std::string(n) + "_" + std::to_string(k));
    append(ferrith, texts("TXCLK_EVENTS_KT790", 20, 55));
    ferrith.push_back("RX_PERF_FE_malformed_tlp");
    append(ferrith, texts("TXCLK_EVENTS_KT790", 65, 107));
    append(ferrith, texts("TXCLK_EVENTS_KT790", 118, 121));
    append(ferrith, texts("TXCLK_EVENTS_KT790", 151, 187));
    ferrith.push_back("Number of cycles in rcv L0s");
    append(ferrith, texts("TXCLK_EVENTS_KT790", 191, 211));
    append(ferrith, texts("TXCLK_EVENTS_KT790", 214, 219));
    append(ferrith, lcNames());
    EXPECT_EQ(textsOf(PerfEventTable("TXCLK_EVENTS_FERRITH")), ferrith);
    EXPECT_EQ(codesOf(PerfEventTable("TXCLK_EVENTS_FERRITH")), codes(175, 98, 3));

    // Grelmont, Lurvane and Morvane from Ferrith.
    Texts grelmont = ferrith;
    ASSERT_EQ(grelmont[140], "Number of DLLP nack");
    grelmont[140] = "Number of DLLP NAK (Received NAK)";
    EXPECT_EQ(textsOf(PerfEventTable("TXCLK_EVENTS_GRELMONT")), grelmont);
    EXPECT_EQ(codesOf(PerfEventTable("TXCLK_EVENTS_GRELMONT")), codes(175, 98, 3));
    Texts lurvane = grelmont;
    append(lurvane, {"SB_PERF_FCC_npd", "SB_PERF_FCC_pd", "SB_PERF_FCC_nph", "SB_PERF_FCC_ph"});
    EXPECT_EQ(textsOf(PerfEventTable("TXCLK_EVENTS_LURVANE")), lurvane);
    std::vector<int> lurvaneCodes = codes(175, 98, 3);
    for (int c = 178; c <= 181; ++c)
        lurvaneCodes.push_back(c);
    EXPECT_EQ(codesOf(PerfEventTable("TXCLK_EVENTS_LURVANE")), lurvaneCodes);
    Texts morvane = grelmont;
    morvane.insert(morvane.begin() + 167, "LC_PERF_Idle_to_Rlock");
    EXPECT_EQ(textsOf(PerfEventTable("TXCLK_EVENTS_MORVANE")), morvane);
    EXPECT_EQ(codesOf(PerfEventTable("TXCLK_EVENTS_MORVANE")), codes(176, 98, 3));

    // The Yennick LC and DL tables.
    Texts lc = texts("TXCLK_EVENTS_MORVANE", 0, 1);
    append(lc, texts("TXCLK_EVENTS_MORVANE", 107, 142));
    append(lc, texts("TXCLK_EVENTS_MORVANE", 155, 156));
    append(lc, texts("TXCLK_EVENTS_MORVANE", 170, 178));
    EXPECT_EQ(textsOf(PerfEventTable("TXCLK_LC_EVENTS_YENNICK")), lc);
    EXPECT_EQ(codesOf(PerfEventTable("TXCLK_LC_EVENTS_YENNICK")), codes(49, 49, 0));
    Texts dl = texts("TXCLK_EVENTS_FERRITH", 0, 83);
    append(dl, {"SB_PERF_FCC_npd_$c$", "SB_PERF_FCC_pd_$c$", "SB_PERF_FCC_nph_$c$", "SB_PERF_FCC_ph_$c$"});
    append(dl, texts("TXCLK_EVENTS_FERRITH", 84, 97));
    append(dl, {"SB_PERF_non_post_rd_from_FE_$i$", "SB_PERF_non_post_wr_from_FE_$i$", "SB_PERF_post_req_from_FE_$i$",
                "TX_PERF_msg_send_TXCLK", "TX_PERF_msg_send_TXCLK"});
    append(dl, texts("TXCLK_EVENTS_FERRITH", 102, 106));
    append(dl, texts("TXCLK_EVENTS_FERRITH", 143, 154));
    append(dl, texts("TXCLK_EVENTS_FERRITH", 157, 169));
    const Texts dlData = textsOf(PerfEventTable("TXCLK_DL_EVENTS_YENNICK"));
    ASSERT_EQ(dlData.size(), dl.size() + 36);
    EXPECT_EQ(Texts(dlData.begin(), dlData.begin() + static_cast<long>(dl.size())), dl);
    EXPECT_EQ(dlData.front(), "hardwired - Reset counter");
    EXPECT_EQ(dlData.back(), "TXDL_PERF_RBUF_write_1_OW");
    EXPECT_EQ(codesOf(PerfEventTable("TXCLK_DL_EVENTS_YENNICK")), codes(173, 106, -1));

    // Pallix SCLK from Yennick SCLK.
    const EventTable& y = PerfEventTable("SCLK_EVENTS_YENNICK");
    Texts pallix;
    for (const TxclkEvent& e : y) {
        std::string t = e.Text;
        const int c = e.Code;
        if (c == 0)
            t = "off";
        else if (c == 1)
            t = "clock";
        else if (c >= 5 && c <= 7)
            t.replace(t.find("_$c$"), 4, "_2");
        else if (c >= 8 && c <= 13)
            t += "_2";
        else if (c == 44)
            t.replace(t.find("$i$"), 3, "2");
        else if (c >= 45 && c <= 60)
            t += "2";
        else if (c >= 75 && c <= 125)
            t += "_c";
        else if (c == 126 || c == 127)
            t += "_C";
        pallix.push_back(t);
    }
    EXPECT_EQ(textsOf(PerfEventTable("SCLK_EVENTS_PALLIX")), pallix);
    EXPECT_EQ(codesOf(PerfEventTable("SCLK_EVENTS_PALLIX")), codesOf(y));
}

} // namespace
} // namespace hvx::test
