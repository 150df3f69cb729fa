// The E16/ESM25 lane receiver eye collection: lane preparation, level calibration, phase alignment,
// pattern classes and the 71 x 256 sweep into per-lane records.
#include "controls/PhyEyeScan.h"

#include "access/ToolLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// Thrown inside one lane's recording when a measurement times out; ends that lane only.
struct LaneTimeout {};

} // namespace

void CPhyEyeScan::WriteDfeFiles(const std::string& stem, const std::int32_t* sets, std::int32_t columns,
                                const char* operation)
{
    const std::size_t setWords = static_cast<std::size_t>(kEyeRows) * static_cast<std::size_t>(columns);
    for (int set = 0; set < 2; ++set) {
        const std::string name = stem + (set == 0 ? ".DFE0" : ".DFE1");
        std::FILE* f = std::fopen(name.c_str(), "w");
        if (!f) {
            CToolLog::Instance().Error << "CPhyEyeScan::" << operation << " - cannot open \"" << name
                                       << "\": " << std::strerror(errno) << std::endl;
            continue;
        }
        const std::int32_t* cells = sets + set * setWords;
        for (std::int32_t j = 0; j < columns; ++j)
            for (std::int32_t r = 0; r < kEyeRows; ++r)
                std::fprintf(f, "0x%x\n", static_cast<unsigned>(cells[r * columns + j]));
        std::fclose(f);
    }
}

int CPhyEyeScan::E16Collect(std::vector<CollectLane>& lanes, std::int32_t* buffer, std::size_t bufferWords,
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
    const std::size_t fit = bufferWords / kE16RecordWords;
    if (fit < lanes.size()) {
        CToolLog::Instance().Error << "CPhyEyeScan::E16Collect - the buffer holds " << fit << " of " << lanes.size()
                                   << " lane records" << std::endl;
        lanes.resize(fit);
    }
    const Kind E16 = Kind::E16;
    std::vector<bool> recorded(lanes.size(), false);
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (!lanes[i].valid)
            continue;
        const Lane& L = lanes[i].lane;
        std::int32_t* dfe0 = buffer + i * kE16RecordWords + 3;
        std::int32_t* dfe1 = dfe0 + kE16SetWords;
        auto rd = [&](std::uint32_t r) { return LaneRead(E16, L, r); };
        auto wr = [&](std::uint32_t r, std::uint32_t v) { LaneWrite(E16, L, r, v & 0xFFFF); };
        auto upd = [&](std::uint32_t r, std::uint32_t keep, std::uint32_t set) { wr(r, (rd(r) & keep) | set); };
        auto strobe = [&] {
            const std::uint32_t v = rd(0x10C8);
            wr(0x10C8, v | 1);
            wr(0x10C8, (v | 1) & ~1u);
        };
        auto selectLevel = [&](std::uint32_t select, std::uint32_t level) {
            upd(0x10BE, ~0x3Fu, select & 0x3F);
            upd(0x10BB, 0xFF00, level & 0xFF);
            strobe();
        };
        auto ratio = [&] {
            Measurement m;
            if (!Measure(E16, L, false, m))
                throw LaneTimeout{};
            return m.Ratio();
        };
        try {
            // 3. Prepare the lane.
            wr(0x3040, 0x4000);
            const std::uint32_t r1007 = rd(0x1007);
            const std::uint32_t M = (r1007 & 0x4000) ? (r1007 >> 13) & 1 : (rd(0x1019) >> 14) & 1;
            const std::uint32_t r1008 = rd(0x1008);
            const std::uint32_t Q = (r1008 & 0x800) ? (r1008 >> 8) & 7 : (rd(0x1019) >> 7) & 7;
            {
                std::uint32_t v = rd(0x10C1);
                v = M ? (v | 4) : (v & ~4u);
                wr(0x10C1, v);
                wr(0x10C1, v | 1);
                wr(0x10C1, v | 3);
            }
            {
                const std::uint32_t v = rd(0x10B1);
                wr(0x10B1, v | (M ? 0x400 : 0x1000));
                wr(0x10B1, v | (M ? 0xC00 : 0x3000));
            }
            {
                std::uint32_t a = rd(0x100D);
                if (!(a & 0x1000))
                    a = rd(0x101D);
                const std::uint32_t v = (rd(0x10B7) & 0xF000) | (a & 0x7FF) | 0x800;
                wr(0x10B7, v);
                wr(0x10B7, v | 0x1000);
            }
            const std::uint32_t C = M ? 0x10C6 : 0x10C4, S = M ? 0x10C7 : 0x10C5;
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
            upd(0x1082, 0x3FFF, 0);
            upd(0x1083, 0xF000, 0);
            for (std::uint32_t r : {0x108Fu, 0x1090u, 0x1091u, 0x1092u})
                upd(r, 0x8000, 0);
            upd(0x1084, 0x7C21, 0);
            upd(0x1085, 0x0180, 0x2408);
            upd(0x1093, ~1u, 0);
            upd(0x108E, ~0x3Fu, 8);
            // 5. Search set-up and the two selects.
            ResetSearchSettings();
            upd(0x10B9, 0x601F, 0x8200);
            upd(0x10C3, ~3u, 0);
            upd(0x10CC, ~1u, 0);
            upd(0x10CA, ~1u, M);
            upd(0x10CB, ~1u, 1 - M);
            upd(0x10BD, 0xFFFF, 1);
            upd(0x1080, 0x8000, 29999);
            wr(0x1081, 1);
            upd(0x1082, 0xC000, 0);
            upd(0x1084, ~0x7C20u, 0);
            const std::uint32_t A = M ? 15 : 11, B = M ? 14 : 10;
            selectLevel(A, 0x80);
            selectLevel(B, 0x80);
            // 6. Level calibration.
            auto setA = [&] {
                upd(0x10B9, 0x9FE0, 0x2010);
                upd(0x10BE, ~0x3Fu, A);
            };
            auto setB = [&] {
                upd(0x10B9, ~0x1Fu, (M ? 7 : 30) | 0x6000);
                upd(0x10BE, ~0x3Fu, B);
            };
            setA();
            m_levelCoarseSteps = 7;
            m_levelFineSteps = 0;
            const std::int32_t levelA = LevelSearch(E16, L);
            if (m_timedOut)
                throw LaneTimeout{};
            setB();
            m_levelCoarseSteps = 7;
            m_levelFineSteps = 0;
            const std::int32_t levelB = LevelSearch(E16, L);
            if (m_timedOut)
                throw LaneTimeout{};
            setA();
            m_levelStartCode = levelA;
            m_levelCoarseSteps = 0;
            m_levelFineSteps = 4;
            LevelSearch(E16, L);
            setB();
            m_levelStartCode = levelB;
            m_levelCoarseSteps = 0;
            m_levelFineSteps = 4;
            LevelSearch(E16, L);
            if (m_timedOut)
                throw LaneTimeout{};
            upd(0x10CA, ~1u, 0);
            upd(0x10CB, ~1u, 0);
            // 7. Sweep selects.
            upd(0x1080, 0x8000, 29999);
            wr(0x1081, 0xFFFF);
            upd(0x1082, ~0x3FFu, 0x3C00);
            upd(0x1084, 0x83FF, 0x3020);
            selectLevel(23 - M, 0x80);
            selectLevel(25 - M, 0x80);
            // 8. Phase alignment.
            std::int32_t current = LookupStartCode(K);
            std::int32_t n = 0;
            const double threshold = static_cast<double>(0.9f);
            for (; n < 321; ++n) {
                if (ratio() > threshold)
                    break;
                m_stepStartIndex = current;
                m_stepCount = 40;
                m_stepDirection = 1;
                current = PhaseStep(E16, L, tables.codes, kPhaseCount);
            }
            if (Q >= 2) {
                std::int32_t f = n;
                while (f < 321) {
                    if (ratio() < threshold)
                        break;
                    m_stepStartIndex = current;
                    m_stepDirection = 1;
                    current = PhaseStep(E16, L, tables.codes, kPhaseCount);
                    ++f;
                }
                const std::int32_t b = f - (f + n) / 2;
                for (std::int32_t k = 0; k < b; ++k) {
                    m_stepStartIndex = current;
                    m_stepDirection = -1;
                    current = PhaseStep(E16, L, tables.codes, kPhaseCount);
                }
            }
            ResetSearchSettings();
            wr(0x10B9, 0x8631);
            upd(0x10C3, 0xFFFF, 1);
            upd(0x1080, 0x8000, 29999);
            wr(0x1081, 1);
            upd(0x1082, 0xC000, 0);
            upd(0x1084, ~0x7C20u, 0);
            if (Q <= 1) {
                m_phaseStartIndex = current;
                m_phaseCodeReg = C;
                m_phaseStrobeReg = S;
                current = PhaseSearch(E16, L, tables.codes);
                if (m_timedOut)
                    throw LaneTimeout{};
            }
            std::int32_t position = tables.phaseToColumn[current];
            upd(0x10C3, ~2u, 0);
            upd(0x10B9, 0x7800, 0);
            // 9. Pattern classes.
            upd(0x1080, 0x8000, 2047);
            upd(0x1082, ~0x1Fu, 6);
            upd(0x1084, 0x83DF, 0x7000);
            wr(0x1081, 0xAAAA);
            upd(0x1082, 0xC3FF, 0x2800);
            auto classes = [&] {
                std::vector<std::uint32_t> found;
                for (std::uint32_t c : {6u, 4u, 2u, 0u}) {
                    upd(0x1082, ~0x1Fu, c);
                    Measurement m;
                    if (!Measure(E16, L, false, m))
                        throw LaneTimeout{};
                    if (m.samples != 0)
                        found.push_back(c);
                }
                return found;
            };
            const std::vector<std::uint32_t> first = classes();
            wr(0x1081, 0x5555);
            upd(0x1082, 0xC3FF, 0x1400);
            const std::vector<std::uint32_t> second = classes();
            std::vector<std::uint32_t> sweep;
            for (std::uint32_t c : {0u, 2u, 4u, 6u}) {
                const bool in = std::find(first.begin(), first.end(), c) != first.end() ||
                                std::find(second.begin(), second.end(), c) != second.end();
                if (in)
                    sweep.push_back(c);
            }
            // 10. Sweep set-up.
            upd(0x1080, 0x8000, 29999);
            wr(0x1081, 0xFFFF);
            upd(0x1082, 0xC3E0, 0x3C06);
            upd(0x1084, 0x83DF, 0x2C00);
            wr(0x1081, 0xAAAA);
            upd(0x1082, 0xC3FF, 0x2800);
            // 11. The sweep.
            const std::int32_t s = 1 << Q;
            for (std::uint32_t c : sweep) {
                upd(0x1082, ~0x3E0u, c << 5);
                for (int k = 0; k < 36; ++k)
                    current = ColumnStep(E16, L, position, current, s, true);
                for (std::int32_t j = 0; j < kEyeColumns; ++j) {
                    current = ColumnStep(E16, L, position, current, s, false);
                    for (std::int32_t r = 0; r < kEyeRows; ++r) {
                        selectLevel(23 - M, static_cast<std::uint32_t>(r));
                        selectLevel(25 - M, static_cast<std::uint32_t>(r));
                        const std::int32_t value = static_cast<std::int32_t>(ratio() * 30000.0);
                        std::int32_t& cell = (c < 4 ? dfe0 : dfe1)[r * kEyeColumns + j];
                        cell = (c == 0 || c == 4) ? value : cell + value;
                    }
                    if (j % 2 == 0 && j < 70) {
                        std::cout << "." << std::flush;
                    }
                }
                for (int k = 0; k < 35; ++k)
                    current = ColumnStep(E16, L, position, current, s, true);
            }
            // 12. Hand the lane back.
            upd(0x10BD, ~1u, 0);
            upd(0x10B7, ~0x1000u, 0);
            upd(0x10B1, ~0x3000u, 0);
            upd(C, ~0x100u, 0);
            upd(0x10C1, ~2u, 0);
            recorded[i] = true;
        } catch (const LaneTimeout&) {
            CToolLog::Instance().Error << "CPhyEyeScan::E16Collect - lane " << lanes[i].name
                                       << ": eye-scan measurement timed out, lane not recorded" << std::endl;
        }
    }
    int result = 0;
    for (std::size_t k = 0; k < lanes.size(); ++k) {
        std::int32_t* record = buffer + k * kE16RecordWords;
        record[0] = kEyeRows;
        record[1] = kEyeColumns;
        record[2] = recorded[k] ? 1 : 0;
        if (!recorded[k])
            continue;
        result = 1;
        if (options.rxeqRead)
            options.rxeqRead(lanes[k].lane, std::string(), record + 3 + 2 * kE16SetWords);
        if (options.dumpFiles) {
            const std::string stem = options.filePrefix + lanes[k].name + options.fileSuffix;
            WriteDfeFiles(stem, record + 3, kEyeColumns, "E16Collect");
            if (options.rxeqRead)
                options.rxeqRead(lanes[k].lane, stem, nullptr);
        }
    }
    return result;
}
