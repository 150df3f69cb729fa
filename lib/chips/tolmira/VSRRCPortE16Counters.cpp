// The E16 margin primitives of the Vessar and Wyndral root ports: the core's error counters, the lane
// whose errors they count, the link check between sweep steps, the transmitter preset and its
// coefficients, and the dwell clock.
#include "chips/tolmira/VSRRCPort.h"

#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <iostream>

namespace {

constexpr std::uint32_t kPerfCountCntl = 0x200;
constexpr std::uint32_t kLcDebugCntl = 0x4E4;

struct PresetCoefficients {
    double cn1;
    double cp1;
};

constexpr PresetCoefficients kPresets[10] = {{0, -0.25}, {0, -0.167},  {0, -0.2},     {0, -0.125},   {0, 0},
                                             {-0.1, 0},  {-0.125, 0}, {-0.1, -0.2}, {-0.125, -0.125}, {-0.166, 0}};

} // namespace

std::int32_t CVSRRCPort::E16_pcie_clear_errors()
{
    auto& debug = CToolLog::Instance().Debug;
    debug << Name() << "::E16_pcie_clear_errors : Entry." << std::endl;
    std::uint32_t value = 0;
    ReadCoreRegister(kPerfCountCntl, &value, 4);
    WriteCoreRegister(kPerfCountCntl, (value & ~1u) | 6u, 4);
    debug << Name() << "::E16_pcie_clear_errors : Exit." << std::endl;
    return 1;
}

std::int32_t CVSRRCPort::E16_pcie_margin_setup()
{
    auto& debug = CToolLog::Instance().Debug;
    debug << Name() << "::E16_pcie_margin_setup : Entry." << std::endl;
    std::uint32_t value = 0;
    ReadCoreRegister(kPerfCountCntl, &value, 4);
    WriteCoreRegister(kPerfCountCntl, (value & ~1u) | 6u, 4);
    for (std::uint32_t offset : {0x24Cu, 0x250u}) {
        ReadCoreRegister(offset, &value, 4);
        WriteCoreRegister(offset, value & ~0xFFu, 4);
    }
    ReadCoreRegister(0x204, &value, 4);
    WriteCoreRegister(0x204, (value & ~0xFFFFu) | 0x1830u, 4);
    ReadCoreRegister(0x21C, &value, 4);
    WriteCoreRegister(0x21C, (value & ~0xFFFFu) | 0x2F01u, 4);
    debug << Name() << "::E16_pcie_margin_setup : Exit." << std::endl;
    return 1;
}

std::int32_t CVSRRCPort::E16_pcie_disable_counter()
{
    auto& debug = CToolLog::Instance().Debug;
    debug << Name() << "::E16_pcie_disable_counter : Entry" << " , (mmPCIE_PERF_COUNT_CNTL * 4):" << std::hex
          << 0x11180200u << std::dec << std::endl;
    std::uint32_t value = 0;
    ReadCoreRegister(kPerfCountCntl, &value, 4);
    value &= ~1u;
    WriteCoreRegister(kPerfCountCntl, value, 4);
    debug << Name() << "::E16_pcie_disable_counter : Exit" << " , (reg_PCIE_PERF_COUNT_CNTL.u32All):" << std::hex
          << value << std::dec << std::endl;
    return 1;
}

std::int32_t CVSRRCPort::E16_pcie_enable_counter()
{
    auto& debug = CToolLog::Instance().Debug;
    debug << Name() << "::E16_pcie_enable_counter : Entry " << ", , (mmPCIE_LC_DEBUG_CNTL * 4):" << std::hex
          << 0x111804E4u << std::dec << std::endl;
    std::uint32_t value = 0;
    ReadCoreRegister(kPerfCountCntl, &value, 4);
    value |= 1u;
    WriteCoreRegister(kPerfCountCntl, value, 4);
    debug << Name() << "::E16_pcie_enable_counter : Exit ." << ",reg_PCIE_PERF_COUNT_CNTL.u32All:" << std::hex
          << value << std::dec << std::endl;
    return 1;
}

std::uint64_t CVSRRCPort::E16_pcie_get_errcnt()
{
    auto& debug = CToolLog::Instance().Debug;
    // Called every poll of a dwell: its trace lines only when Debug lines are written.
    const bool traced = PortDebugTraced();
    if (traced)
        debug << Name() << "::E16_pcie_get_errcnt : Entry." << std::endl;
    std::uint32_t value = 0;
    ReadCoreRegister(kPerfCountCntl, &value, 4);
    WriteCoreRegister(kPerfCountCntl, value | 2u, 4);
    std::uint32_t v[8] = {};
    const std::uint32_t order[8] = {0x8E8, 0x208, 0x8EC, 0x20C, 0x8F8, 0x220, 0x8FC, 0x224};
    for (int i = 0; i < 8; ++i)
        ReadCoreRegister(order[i], &v[i], 4);
    // The first, second and fourth counters; the third (0x220 / 0x8F8) counts another event.
    const std::uint64_t count = (std::uint64_t(v[0]) << 32) + v[1] + (std::uint64_t(v[2]) << 32) + v[3] +
                                (std::uint64_t(v[6]) << 32) + v[7];
    if (count != 0)
        std::cout << "\n COUNTERS= " << count;
    if (traced)
        debug << Name() << "::E16_pcie_get_errcnt : Exit." << std::endl;
    return count;
}

std::int32_t CVSRRCPort::E16_pcie_select_lane(std::uint32_t lane)
{
    auto& log = CToolLog::Instance();
    log.Debug << Name() << "::E16_pcie_select_lane : Entry :" << ", Lane : " << lane
              << ", PCIE_LC_DEBUG_CNTL offset:" << std::hex << kLcDebugCntl << ", m_CoreBase:" << m_CoreBase
              << std::dec << std::endl;
    if (lane > 15) {
        // No lane of the core: selecting none would let a sweep count nothing and report an open eye.
        log.Error << Name() << "::E16_pcie_select_lane : Lane " << lane << " is not a lane of the core (0..15)."
                  << std::endl;
        return 0;
    }
    std::uint32_t value = 0;
    ReadCoreRegister(kLcDebugCntl, &value, 4);
    value = (value & 0xFFFFu) | ((1u << lane) << 16);
    WriteCoreRegister(kLcDebugCntl, value, 4);
    log.Debug << Name() << "::E16_pcie_select_lane : Exit :" << ", Lane : " << lane
              << ", reg_PCIE_LC_DEBUG_CNTL.u32All:" << std::hex << value << std::dec << std::endl;
    return 1;
}

bool CVSRRCPort::E16_Check_Link_State(std::uint32_t /*lane*/, std::string* reason)
{
    auto& debug = CToolLog::Instance().Debug;
    LinkDetails details;
    GetLinkDetails(details, DETAIL_ALL);
    const std::uint32_t initialSpeed = std::uint32_t(GetLinkSpeedSetting());
    // Called every poll of a dwell: its trace lines only when Debug lines are written.
    const bool traced = PortDebugTraced();
    if (traced) {
        debug << std::hex << "Link Speed: 0x" << unsigned(details.linkSpeed) << std::endl;
        debug << "Link Width: 0x" << unsigned(details.linkWidth) << std::endl;
        debug << "Link LTSSM State: 0x" << unsigned(details.linkState) << std::endl;
        debug << "Link Power State: 0x" << unsigned(details.powerState) << std::dec << std::endl;
    }
    std::uint32_t training = 0;
    ReadPortRegister(0x284, &training, 4);
    const std::uint32_t state = (training >> 8) & 7;
    if (traced) {
        debug << std::hex << "The current LTTSM Power state: 0x" << state << std::endl;
        debug << "TPCIE_LC_TRAINING_CNTL: 0x" << training << std::dec << std::endl;
    }
    auto fail = [&](const char* why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (state != 4) {
        std::cout << "Error: The current LTTSM Power state not in L0." << std::endl;
        debug << " The state is: 0x" << std::hex << state << std::dec << std::endl;
        return fail("LTTSM Power state not in L0");
    }
    if (initialSpeed > details.linkSpeed) {
        std::cout << "Link speed downgrade happened from speed : " << initialSpeed << " to speed "
                  << unsigned(details.linkSpeed) << std::endl;
        return fail("Link speed downgrade happened");
    }
    if (details.powerState != 0) {
        std::cout << "Power State is not 0x0. Try with ASPM disabled : " << unsigned(details.powerState) << std::endl;
        return fail("Power State is not 0x0");
    }
    if (details.linkState != 0x10) {
        std::cout << "Link is not stable in L0.  Correct this and check again." << std::endl;
        debug << " Current State: 0x" << std::hex << unsigned(details.linkState) << std::dec << std::endl;
        return fail("Link is not stable in L0");
    }
    if (traced)
        debug << Name() << "::E16_Check_Link_State - Successful." << std::endl;
    return true;
}

std::int32_t CVSRRCPort::E16_get_txeq(std::uint32_t lane, int, double* coefficients, int capacity, int rate,
                                      double unitInterval)
{
    auto& log = CToolLog::Instance();
    log.Debug << Name() << "::E16_get_txeq : Entry , lane:" << lane << std::endl;
    if (rate == 0) {
        if (unitInterval == 6.25e-11) {
            rate = 4;
        } else if (unitInterval == 1.25e-10) {
            rate = 3;
        } else {
            LinkDetails details;
            GetLinkDetails(details, DETAIL_LINK_SPEED);
            if (details.linkSpeed != 3 && details.linkSpeed != 4) {
                log.Error << "Not in Gen4/Gen3.Try at Gen4/Gen3 speed" << std::endl;
                return 0;
            }
            rate = details.linkSpeed;
        }
    }
    std::cout << " ::E16_get_txeq : ui " << unitInterval << " lane   " << lane << " rate " << rate << std::endl;
    std::uint32_t preset = 0;
    if (rate >= 3 && rate <= 5) {
        const std::uint32_t eqReg = rate == 3 ? 0x390 : rate == 4 ? 0x394 : 0x400;
        std::uint32_t eq = 0;
        ReadPortRegister(eqReg, &eq, 4);
        const std::uint32_t force = (eq >> 10) & 1, forced = (eq >> 11) & 0xF;
        if (force) {
            preset = forced;
            if (rate == 3)
                std::cout << " ::E16_get_txeq : (rate==3):" << ", reg_PCIE_LC_CNTL4.bits.LC_FORCE_PRESET_IN_EQ_REQ_PHASE_8GT "
                          << force << " reg_PCIE_LC_CNTL4.bits.LC_FORCE_PRESET_VALUE_8GT   " << forced << " preset "
                          << preset << std::endl;
            else if (rate == 4)
                std::cout << " ::E16_get_txeq : (rate==4):"
                          << ", reg_PCIE_LC_EQ_CNTL_16GT.bits.LC_FORCE_PRESET_IN_EQ_REQ_PHASE_16GT " << force
                          << "  reg_PCIE_LC_EQ_CNTL_16GT.bits.LC_FORCE_PRESET_VALUE_16GT  " << forced << "  preset "
                          << preset << std::endl;
            else
                std::cout << " ::E16_get_txeq : (rate==5):"
                          << ", reg_PCIE_LC_EQ_CNTL_32GT.bits.LC_FORCE_PRESET_IN_EQ_REQ_PHASE_32GT " << force
                          << "  reg_PCIE_LC_EQ_CNTL_32GT.bits.LC_FORCE_PRESET_VALUE_32GT   " << forced << "  preset "
                          << preset << std::endl;
        } else {
            std::uint32_t best = 0;
            ReadPortRegister(0x2E4, &best, 4);
            best = (best & 0x3FFFFFFFu) | (std::uint32_t(rate - 3) << 30);
            WritePortRegister(0x2E4, best, 4);
            ReadPortRegister(0x2E4, &best, 4);
            preset = best & 0xF;
            if (rate == 3) {
                std::cout << " ::E16_get_txeq : (rate==3):"
                          << ", reg_PCIE_LC_EQ_CNTL_8GT.bits.LC_FORCE_PRESET_IN_EQ_REQ_PHASE_8GT " << force
                          << " reg_PCIE_LC_EQ_CNTL_8GT.bits.LC_FORCE_PRESET_VALUE_8GT   " << forced << " preset "
                          << preset << std::endl;
                std::cout << " ::E16_get_txeq : (rate==3):" << ", reg_PCIE_LC_BEST_EQ_SETTINGS.bits.LC_BEST_PRESET "
                          << preset << " preset " << preset << std::endl;
            } else {
                std::cout << " ::E16_get_txeq : (rate==" << rate << "):"
                          << ", reg_PCIE_LC_BEST_EQ_SETTINGS.bits.LC_BEST_PRESET   " << preset << " preset "
                          << preset << std::endl;
            }
        }
    }
    if (preset >= 10) {
        std::cout << "ERROR: invalid preset ()" << preset << std::endl;
        return 0;
    }
    const double cn1 = kPresets[preset].cn1, cp1 = kPresets[preset].cp1, c0 = 1.0 + cn1 + cp1;
    if (coefficients && capacity > 3) {
        coefficients[0] = cn1;
        coefficients[1] = c0;
        coefficients[2] = cp1;
        coefficients[3] = double(preset);
    }
    std::cout << " ::E16_get_txeq : cn1 " << cn1 << " c0   " << c0 << " cp1 " << cp1 << " preset " << preset
              << std::endl;
    log.Debug << Name() << "::E16_get_txeq : Exit , lane:" << lane << std::endl;
    return 1;
}

bool CVSRRCPort::IsTimeElapsed(std::uint64_t startNs, double limitSeconds)
{
    // Monotonic time: setting the clock neither cuts nor stretches a dwell.
    const std::uint64_t now = hvx::platform::Platform::current().clock().monotonicNanoseconds();
    return double(now - startNs) / 1e9 >= limitSeconds;
}
