// The C20 lane receiver eye collection: the E16 procedure on the C20 register map, with 72 columns and
// every eye point measured by pooled level sweeps of the two comparison patterns; each recorded lane's
// combined eye goes to a CSV file for the plotter.
#include "controls/PhyEyeScan.h"

#include "access/ToolLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

struct LaneTimeout {};

} // namespace

int CPhyEyeScan::C20Collect(std::vector<CollectLane>& lanes, std::int32_t* buffer, std::size_t bufferWords,
                            const CollectOptions& options)
{
    const PhyPhaseTables& tables = Tables();
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (lanes[i].name == "LAST") {
            lanes.resize(i);
            break;
        }
    }
    if (lanes.empty())
        return 0;
    const std::size_t fit = bufferWords / kC20RecordWords;
    if (fit < lanes.size()) {
        CToolLog::Instance().Error << "CPhyEyeScan::C20Collect - the buffer holds " << fit << " of " << lanes.size()
                                   << " lane records" << std::endl;
        lanes.resize(fit);
    }
    const Kind C20 = Kind::C20;
    std::vector<bool> recorded(lanes.size(), false);
    std::vector<std::string> csvFiles(lanes.size());
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (!lanes[i].valid)
            continue;
        const Lane& L = lanes[i].lane;
        std::int32_t* dfe0 = buffer + i * kC20RecordWords + 3;
        std::int32_t* dfe1 = dfe0 + kC20SetWords;
        auto rd = [&](std::uint32_t r) { return LaneRead(C20, L, r); };
        auto wr = [&](std::uint32_t r, std::uint32_t v) { LaneWrite(C20, L, r, v & 0xFFFF); };
        auto upd = [&](std::uint32_t r, std::uint32_t keep, std::uint32_t set) { wr(r, (rd(r) & keep) | set); };
        auto clear44A8 = [&] { wr(0x44A8, rd(0x44A8) & 0xFE); };
        // The level strobe is set and not cleared again on this PHY.
        auto selectLevel = [&](std::uint32_t select, std::uint32_t level) {
            upd(0x44BC, ~0x3Fu, select & 0x3F);
            upd(0x44B0, 0xFF00, level & 0xFF);
            upd(0x44E8, 0xFFFF, 1);
        };
        auto measure = [&] {
            Measurement m;
            if (!Measure(C20, L, false, m))
                throw LaneTimeout{};
            return m;
        };
        try {
            // 3. Prepare the lane.
            wr(0x8500, 0x4000);
            const std::uint32_t r4200 = rd(0x4200);
            const std::uint32_t M = (r4200 & 0x4000) ? (r4200 >> 13) & 1 : (rd(0x4234) >> 14) & 1;
            const std::uint32_t r4204 = rd(0x4204);
            const std::uint32_t Q = (r4204 & 0x800) ? (r4204 >> 8) & 7 : (rd(0x4234) >> 7) & 7;
            {
                std::uint32_t v = rd(0x44CC);
                v = M ? (v | 4) : (v & ~4u);
                wr(0x44CC, v);
                wr(0x44CC, v | 1);
                wr(0x44CC, v | 3);
            }
            {
                const std::uint32_t v = rd(0x4480);
                wr(0x4480, v | (M ? 0x400 : 0x1000));
                wr(0x4480, v | (M ? 0xC00 : 0x3000));
            }
            {
                std::uint32_t a = rd(0x4218);
                if (!(a & 0x1000))
                    a = rd(0x4244);
                const std::uint32_t v = (rd(0x449C) & 0xF000) | (a & 0x7FF) | 0x800;
                wr(0x449C, v);
                wr(0x449C, v | 0x1000);
            }
            const std::uint32_t C = M ? 0x44E0 : 0x44D8, S = M ? 0x44E4 : 0x44DC;
            ResetPhaseStepSettings();
            m_stepCodeReg = C;
            m_stepStrobeReg = S;
            const std::int32_t K = Q == 0 ? 6 : Q == 1 ? 112 : 46;
            {
                const std::uint32_t v = rd(C);
                wr(C, v | 0x100);
                wr(C, ((v | 0x100) & 0xFF00) | static_cast<std::uint32_t>(K));
                upd(S, 0xFFFF, 1);
            }
            // 4. Counter set-up.
            C20ErrorCounterSetup(L);
            // 5. Search set-up and the two selects.
            ResetSearchSettings();
            upd(0x44A4, 0x601F, 0x8200);
            clear44A8();
            upd(0x44D4, ~3u, 0);
            upd(0x44FC, ~1u, 0);
            upd(0x44F4, ~1u, M);
            upd(0x44F8, ~1u, 1 - M);
            upd(0x44B8, 0xFFFF, 1);
            upd(0x43C0, 0x8000, 2499);
            wr(0x43C4, 1);
            upd(0x43C8, 0xC000, 0);
            upd(0x43D0, ~0x3C20u, 0x4000);
            const std::uint32_t A = M ? 15 : 11, B = M ? 14 : 10;
            selectLevel(A, 0x80);
            selectLevel(B, 0x80);
            // 6. Level calibration.
            auto setA = [&] {
                upd(0x44A4, 0x9FE0, 0x2010);
                upd(0x44BC, ~0x3Fu, A);
            };
            auto setB = [&] {
                upd(0x44A4, ~0x1Fu, (M ? 7 : 30) | 0x6000);
                upd(0x44BC, ~0x3Fu, B);
            };
            setA();
            m_levelCoarseSteps = 7;
            m_levelFineSteps = 0;
            const std::int32_t levelA = LevelSearch(C20, L);
            if (m_timedOut)
                throw LaneTimeout{};
            setB();
            m_levelCoarseSteps = 7;
            m_levelFineSteps = 0;
            const std::int32_t levelB = LevelSearch(C20, L);
            if (m_timedOut)
                throw LaneTimeout{};
            setA();
            m_levelStartCode = levelA;
            m_levelCoarseSteps = 0;
            m_levelFineSteps = 16;
            LevelSearch(C20, L);
            setB();
            m_levelStartCode = levelB;
            m_levelCoarseSteps = 0;
            m_levelFineSteps = 16;
            LevelSearch(C20, L);
            if (m_timedOut)
                throw LaneTimeout{};
            upd(0x4400, 0xFFFF, 0x80);
            upd(0x44A4, ~0x8000u, 0);
            upd(0x44F4, ~1u, 0);
            upd(0x44F8, ~1u, 0);
            // 7. Sweep selects.
            upd(0x43C0, 0x8000, 10000);
            wr(0x43C4, 0xFFFF);
            upd(0x43C8, ~0x3FFu, 0x3C00);
            upd(0x43D0, 0x83FF, 0x3020);
            selectLevel(23 - M, 0x80);
            selectLevel(25 - M, 0x80);
            // 8. Phase alignment.
            std::int32_t current = LookupStartCode(K);
            std::int32_t n = 0;
            const double threshold = static_cast<double>(0.9f);
            for (; n < 321; ++n) {
                if (measure().Ratio() > threshold)
                    break;
                m_stepStartIndex = current;
                m_stepCount = 40;
                m_stepDirection = 1;
                current = PhaseStep(C20, L, tables.codes, kPhaseCount);
            }
            if (Q >= 2) {
                std::int32_t f = n;
                while (f < 321) {
                    if (measure().Ratio() < threshold)
                        break;
                    m_stepStartIndex = current;
                    m_stepDirection = 1;
                    current = PhaseStep(C20, L, tables.codes, kPhaseCount);
                    ++f;
                }
                const std::int32_t b = f - (f + n) / 2;
                for (std::int32_t k = 0; k < b; ++k) {
                    m_stepStartIndex = current;
                    m_stepDirection = -1;
                    current = PhaseStep(C20, L, tables.codes, kPhaseCount);
                }
            }
            ResetSearchSettings();
            wr(0x44A4, 0x8631);
            clear44A8();
            upd(0x44D4, 0xFFFF, 1);
            upd(0x43C0, 0x8000, 2499);
            wr(0x43C4, 1);
            upd(0x43C8, 0xC000, 0);
            upd(0x43D0, ~0x7C20u, 0);
            if (Q <= 1) {
                m_phaseStartIndex = current;
                m_phaseCodeReg = C;
                m_phaseStrobeReg = S;
                current = PhaseSearch(C20, L, tables.codes);
                if (m_timedOut)
                    throw LaneTimeout{};
            }
            std::int32_t position = tables.phaseToColumn[current];
            upd(0x44D4, ~2u, 0);
            upd(0x44A4, 0x7800, 0);
            clear44A8();
            // 9. Pattern classes: the class goes into bits 9:5; a class is taken when it has samples.
            upd(0x43C0, 0x8000, 2047);
            upd(0x43C8, ~0x1Fu, 6);
            upd(0x43D0, 0x83DF, 0x7000);
            wr(0x43C4, 0xAAAA);
            upd(0x43C8, 0xC3FF, 0x2800);
            auto classes = [&] {
                std::vector<std::uint32_t> found;
                for (std::uint32_t c : {6u, 4u, 2u, 0u}) {
                    upd(0x43C8, ~0x3E0u, c << 5);
                    if (measure().samples != 0)
                        found.push_back(c);
                }
                return found;
            };
            const std::vector<std::uint32_t> first = classes();
            wr(0x43C4, 0x5555);
            upd(0x43C8, 0xC3FF, 0x1400);
            const std::vector<std::uint32_t> second = classes();
            std::vector<std::uint32_t> sweep;
            for (std::uint32_t c : {6u, 4u, 2u, 0u}) {
                const bool in = std::find(first.begin(), first.end(), c) != first.end() ||
                                std::find(second.begin(), second.end(), c) != second.end();
                if (in)
                    sweep.push_back(c);
            }
            // 10./11. The sweep: per column, ten level sweeps with each pattern, pooled.
            const std::int32_t s = 1 << Q;
            std::vector<std::int32_t> levels(kEyeRows);
            for (std::int32_t r = 0; r < kEyeRows; ++r)
                levels[static_cast<std::size_t>(r)] = r;
            // Per class (index c / 2) the 72 columns of 256 ratios.
            std::vector<std::vector<double>> grid(4);
            for (std::uint32_t c : sweep) {
                std::vector<double>& columns = grid[c / 2];
                columns.assign(kC20SetWords, 0.0);
                upd(0x43C0, 0x8000, 2499);
                wr(0x43C4, 0xFFFF);
                upd(0x43C8, ~0x1Fu, 0x3C00);
                upd(0x43D0, 0x83FF, 0x3020);
                selectLevel(23 - M, 0x80);
                selectLevel(25 - M, 0x80);
                measure();
                upd(0x43C0, 0x8000, 2499);
                wr(0x43C4, 0xFFFF);
                upd(0x43C8, 0xC3E0, 0x3C06);
                upd(0x43D0, 0x83FF, 0x3020);
                upd(0x43C8, ~0x3E0u, c << 5);
                for (int k = 0; k < 35; ++k)
                    current = ColumnStep(C20, L, position, current, s, true);
                for (std::int32_t j = 0; j < kC20Columns; ++j) {
                    current = ColumnStep(C20, L, position, current, s, false);
                    std::vector<double> countA(kEyeRows, 0.0), sampleA(kEyeRows, 0.0);
                    std::vector<double> countB(kEyeRows, 0.0), sampleB(kEyeRows, 0.0);
                    for (int t = 0; t < 10; ++t) {
                        upd(0x44BC, ~0x3Fu, 23 - M);
                        wr(0x43C4, 0xAAAA);
                        upd(0x43C8, 0xC3FF, 0x2800);
                        if (!C20LevelSweep(L, levels, countA.data(), sampleA.data()))
                            throw LaneTimeout{};
                    }
                    for (int t = 0; t < 10; ++t) {
                        upd(0x44BC, ~0x3Fu, 25 - M);
                        wr(0x43C4, 0x5555);
                        upd(0x43C8, 0xC3FF, 0x1400);
                        if (!C20LevelSweep(L, levels, countB.data(), sampleB.data()))
                            throw LaneTimeout{};
                    }
                    for (std::int32_t r = 0; r < kEyeRows; ++r) {
                        const auto k = static_cast<std::size_t>(r);
                        const double samples = sampleA[k] + sampleB[k];
                        // A level without samples counts as ratio 0.
                        columns[static_cast<std::size_t>(j) * kEyeRows + k] =
                            samples > 0.0 ? (countA[k] + countB[k]) / samples * 25000.0 : 0.0;
                    }
                    if (j % 2 == 0) {
                        std::cout << "." << std::flush;
                    }
                }
                for (int k = 0; k < 37; ++k)
                    current = ColumnStep(C20, L, position, current, s, true);
            }
            // The combined eye: DFE0 = classes 0 + 2, DFE1 = classes 4 + 6, and the CSV for the plotter.
            const std::uint32_t tapField = (rd(0x4338) >> 5) & 0xFF;
            const std::int32_t tap = tapField >= 128 ? static_cast<std::int32_t>(tapField) - 256
                                                     : static_cast<std::int32_t>(tapField);
            auto sum = [&](int a, int b, std::int32_t j, std::int32_t r) {
                const std::size_t at = static_cast<std::size_t>(j) * kEyeRows + static_cast<std::size_t>(r);
                double v = 0.0;
                for (int g : {a, b})
                    if (!grid[static_cast<std::size_t>(g)].empty())
                        v += grid[static_cast<std::size_t>(g)][at];
                return v;
            };
            for (std::int32_t r = 0; r < kEyeRows; ++r) {
                for (std::int32_t j = 0; j < kC20Columns; ++j) {
                    dfe0[r * kC20Columns + j] = static_cast<std::int32_t>(sum(0, 1, j, r));
                    dfe1[r * kC20Columns + j] = static_cast<std::int32_t>(sum(2, 3, j, r));
                }
            }
            const std::string csv = options.filePrefix + lanes[i].name + options.fileSuffix + ".csv";
            if (std::FILE* f = std::fopen(csv.c_str(), "w")) {
                const std::int32_t h = std::abs(tap) + 1;
                for (std::int32_t y = h - tap; y <= 255 - tap - h; ++y) {
                    for (std::int32_t j = 0; j < kC20Columns; ++j)
                        std::fprintf(f, "%f,", sum(0, 1, j, y) + sum(2, 3, j, y));
                    std::fprintf(f, "\n");
                }
                std::fclose(f);
            } else {
                CToolLog::Instance().Error << "CPhyEyeScan::C20Collect - cannot open \"" << csv
                                           << "\": " << std::strerror(errno) << std::endl;
            }
            csvFiles[i] = csv;
            // 12. Hand the lane back and plot.
            upd(0x44B8, ~1u, 0);
            upd(0x449C, ~0x1000u, 0);
            upd(0x4480, ~0x3000u, 0);
            upd(C, ~0x100u, 0);
            upd(0x44CC, ~2u, 0);
            wr(0x8500, 0x4000);
            if (options.plot)
                options.plot(csv);
            recorded[i] = true;
        } catch (const LaneTimeout&) {
            CToolLog::Instance().Error << "CPhyEyeScan::C20Collect - lane " << lanes[i].name
                                       << ": eye-scan measurement timed out, lane not recorded" << std::endl;
        }
    }
    // 13. Record headers, parameter words and side files.
    int result = 0;
    for (std::size_t k = 0; k < lanes.size(); ++k) {
        std::int32_t* record = buffer + k * kC20RecordWords;
        record[0] = kEyeRows;
        record[1] = kC20Columns;
        record[2] = recorded[k] ? 1 : 0;
        if (!recorded[k])
            continue;
        result = 1;
        if (options.rxeqRead)
            options.rxeqRead(lanes[k].lane, std::string(), record + 3 + 2 * kC20SetWords);
        if (options.dumpFiles) {
            const std::string stem = options.filePrefix + lanes[k].name + options.fileSuffix;
            WriteDfeFiles(stem, record + 3, kC20Columns, "C20Collect");
            if (options.rxeqRead)
                options.rxeqRead(lanes[k].lane, stem, nullptr);
        }
    }
    return result;
}
