// The Tarsa21 memory tool's command switch: settings the tools read, and the tools by command number.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "access/ToolLog.h"
#include "chips/tarsa2x/mc/McOutlierCollector.h"
#include "chips/tarsa2x/mc/ParamSettingLog.h"
#include "chips/tarsa2x/mc/Tarsa21McBist.h"
#include "chips/tarsa2x/mc/Tarsa21McRemap.h"
#include "controls/mc/Gddr6.h"
#include "controls/mc/McOutput.h"
#include "device/Device.h"

namespace {

constexpr std::uint32_t kMaxCommandWords = 64;

std::unique_ptr<hvx::mc::McOutlierCollector> collector(CTarsa21McControl& mc, CDevice* device, const char* file,
                                                       const char* operation)
{
    hvx::mc::McOutlierSetup setup;
    setup.device = device;
    setup.umcCount = mc.m_nUmcCount;
    setup.activeUmcs = mc.bActiveUMCList;
    setup.fileName = file;
    setup.rawRows = true;
    setup.level = 0;
    std::unique_ptr<hvx::mc::McOutlierCollector> made = hvx::mc::MakeOutlierCollector(setup);
    if (!made)
        CToolLog::Instance().Error << "CTarsa21McControl::" << operation << " - outlier collector not available"
                                   << std::endl;
    return made;
}

} // namespace

bool CTarsa21McControl::DumpPhasesToLog(std::uint32_t mode)
{
    EnsureSetUp();
    static constexpr const char* kFile = "RX_TX_PHASE_DUMP.log";
    auto made = collector(*this, m_pDevice, kFile, "DumpPhasesToLog");
    if (!made)
        return false;
    made->WritePhaseReport(mode);
    if (hvx::mc::ParamSettingLog::IsOpen()) {
        std::ifstream dump(kFile);
        for (std::string line; std::getline(dump, line);)
            hvx::mc::ParamSettingLog::Line(line);
    } else {
        hvx::mc::Out() << "Phase data is dumped into " << kFile << "\n";
        hvx::mc::Out().flush();
    }
    return true;
}

bool CTarsa21McControl::DumpTrainingData(std::uint32_t mask)
{
    EnsureSetUp();
    auto made = collector(*this, m_pDevice, "TRAIN_DATA.log", "DumpTrainingData");
    if (!made)
        return false;
    made->DumpTrainData(mask);
    made.reset();
    hvx::mc::Out() << "Train data is dumped into TRAIN_DATA.log\n";
    hvx::mc::Out().flush();
    return true;
}

bool CTarsa21McControl::CollectFrameOutliers(std::uint32_t samples)
{
    EnsureSetUp();
    auto made = collector(*this, m_pDevice, "FRAME_OUTLIER.log", "CollectFrameOutliers");
    if (!made)
        return false;
    for (std::uint32_t i = 0; i < samples; ++i) {
        MCUcodeTrain();
        made->TakeFrameSample();
    }
    made->WriteFrameReport();
    made.reset();
    hvx::mc::Out() << "Outlier data is dumped into FRAME_OUTLIER.log\n";
    hvx::mc::Out().flush();
    return true;
}

bool CTarsa21McControl::MiscFunctions(std::uint32_t command, void* input, void* output)
{
    auto* p = static_cast<std::uint32_t*>(input);
    char* text = static_cast<char*>(output);
    // Commands that read or write the parameter array refuse a missing one.
    auto needP = [&] { return p != nullptr; };
    EnsureSetUp();
    switch (command) {
    case 0: {
        std::uint32_t version = 0;
        char formatted[16] = {};
        if (!needP() || !GetMcUcodeVersion(&version, formatted))
            return false;
        p[0] = version;
        if (text != nullptr) {
            // At most ten characters and the terminator.
            const std::size_t length = std::min<std::size_t>(std::strlen(formatted), 10);
            std::memcpy(text, formatted, length);
            text[length] = '\0';
        }
        return true;
    }
    case 1: FrameBufferBackup(2); return true;
    case 2:
        if (!FrameBufferBackup(3)) {
            hvx::mc::Out() << "FB save/restore file could not be opened.\n";
            hvx::mc::Out().flush();
            return false;
        }
        return true;
    case 5:
        FrameBufferBackup(0);
        // The channel numbers of the active channels, as the channel map lists them.
        for (std::uint32_t i = 0; i < nTotalActiveChannels && i < kMaxChannels; ++i) {
            const std::uint32_t ch = ChannelList[i];
            UMCCHReg_Write_CH(0x14051, UMCCHReg_Read_CH(0x14051, ch) & ~1u, ch);
        }
        FrameBufferBackup(1);
        return true;
    case 13:
        if (!needP())
            return false;
        p[0] = (UMCReg_Read(0x1507A) >> 27) & 1;
        return true;
    case 15:
        if (!needP())
            return false;
        p[0] = (UMCReg_Read(0x1504F) >> 5) & 1;
        return true;
    case 17:
        if (!needP())
            return false;
        p[0] = 1;
        return true;
    case 24:
        if (!needP())
            return false;
        p[0] = (m_pGraphicsDevice->MMRegRead32(0x1507B) >> 19) & 1;
        return true;
    case 25:
    case 26:
    case 27:
    case 56:
    case 68:
    case 69:
    case 70:
    case 78:
    case 86:
    case 87: {
        if (!needP())
            return false;
        std::uint32_t* field = command == 25   ? &m_nTempLimit
                               : command == 26 ? &m_nTempMonIntervalMs
                               : command == 27 ? &m_nTempMonDurationS
                               : command == 56 ? &m_nUmcSelectMask
                               : command == 68 ? &m_nOutlierIntervalMs
                               : command == 69 ? &m_nOutlierDurationS
                               : command == 70 ? &m_nOutlierThreshold
                               : command == 78 ? &m_nChannelSelectMask
                               : command == 86 ? &m_nOutlierPstateStart
                                               : &m_nOutlierPstateEnd;
        *field = p[0];
        return true;
    }
    case 30: return DumpPHYCSRRegisters(nullptr);
    case 32: DisplayAddressMapping(); return true;
    case 39: {
        if (!needP())
            return false;
        std::uint32_t any = 0;
        for (std::uint32_t u = 0; u < kMaxUmcs; ++u)
            if (IsTuningUmc(u) && (UMCReg_Read_UMC(0x1507B, u) & 0x1F000000u))
                any = 1;
        p[0] = any;
        return true;
    }
    case 40:
        if (text == nullptr)
            return false;
        GetAsicName(text);
        return true;
    case 45:
        if (!needP())
            return false;
        GetMclkDpmState(p);
        return true;
    case 50: return true;
    case 51: m_bDummyPStateSwitch = true; return true;
    case 57: DisplayGDDR6Information(); return true;
    case 58: DumpDramTimings(); return true;
    case 60:
        if (!needP())
            return false;
        return DumpPHYINDRegisters(p[0], p[1]) != 0;
    case 64: return DumpMPLLRegisters();
    case 59: {
        if (!needP() || m_pGddr6 == nullptr)
            return false;
        const std::uint32_t n = p[0];
        if (n > kMaxCommandWords) {
            CToolLog::Instance().Error << "CTarsa21McControl::MiscFunctions - " << n
                                       << " command words are more than " << kMaxCommandWords << std::endl;
            return false;
        }
        std::uint32_t words[kMaxCommandWords];
        std::memcpy(words, p + 1, n * sizeof(std::uint32_t));
        return m_pGddr6->SendUmcCommands(n, words, 255);
    }
    case 61:
    case 62: {
        if (!needP())
            return false;
        using Remap = bool (*)(CTarsa21McControl&);
        static constexpr Remap kBits[] = {hvx::mc::ShowBitRemap, hvx::mc::EnterBitRemap, hvx::mc::ApplyBitRemapFile};
        static constexpr Remap kBytes[] = {hvx::mc::ShowByteRemap, hvx::mc::EnterByteRemap,
                                           hvx::mc::ApplyByteRemapFile};
        if (p[0] < 1 || p[0] > 3)
            return false;
        return (command == 61 ? kBits : kBytes)[p[0] - 1](*this);
    }
    case 65:
        if (!needP())
            return false;
        SetupEdcCounters(p[0]);
        return true;
    case 66:
        if (!needP())
            return false;
        ReportEdcCounters(p[0]);
        return true;
    case 67:
        if (!needP())
            return false;
        DumpPhasesToLog(p[0]);
        return true;
    case 71:
    case 93:
    case 94: {
        if (!needP())
            return false;
        const bool done = command == 71 ? DumpTrainingOutliers()
                          : command == 93 ? DumpSamplerOutliers()
                                          : DumpPerBitVrefBistOutliers();
        p[0] = done ? 0 : 1;
        return true;
    }
    case 72: DumpModeRegisters(); return true;
    case 73: return DumpAllUmcRegs();
    case 74:
        if (text == nullptr)
            return false;
        return DumpPHYCSRRegisters(text);
    case 76:
        if (!needP())
            return false;
        return DumpApbPhyRange(p);
    case 75: {
        if (!needP())
            return false;
        // Selectors without a test run nothing; a test whose completion never came answers false.
        switch (p[0]) {
        case 1: return hvx::mc::BistPrbsRetention(*this, m_pDevice);
        case 2: return hvx::mc::BistPrbsRetentionSeeded(*this, m_pDevice);
        case 3: return hvx::mc::BistPrbsWriteRead(*this, m_pDevice, 0);
        case 4: return hvx::mc::BistCustom(*this, m_pDevice);
        case 5: return hvx::mc::BistPrbsWriteReadHadrCfg(*this, m_pDevice, p[1]);
        case 6: return hvx::mc::BistPrbsWriteRead(*this, m_pDevice, 1);
        case 7: return hvx::mc::BistPrbsWriteRead(*this, m_pDevice, 2);
        case 8: return hvx::mc::BistFromFirmware(*this, m_pDevice);
        default: return true;
        }
    }
    case 92:
        if (!needP())
            return false;
        return hvx::mc::InjectErrors(*this, m_pDevice, p);
    case 63: return ReportTrainingHistory();
    case 77:
        if (!needP())
            return false;
        return ReportTrainingTime(p[0]);
    case 88: return ReportTrainingSuccess();
    case 90: return ReportFailedChannels();
    case 79:
        if (!needP())
            return false;
        if (p[0] <= 2)
            m_aToolOptions[p[0]] = text != nullptr && (text[0] == 'Y' || text[0] == 'y');
        return true;
    case 80:
        if (!needP())
            return false;
        DumpTrainingData(p[0]);
        return true;
    case 81: return RetrainAllUmcs();
    case 82:
        if (!needP())
            return false;
        if (p[0] != 0)
            RestorePPT();
        else
            StorePPT();
        return true;
    case 83:
        // Opens the log and answers false, as the tools expect of this command.
        hvx::mc::ParamSettingLog::Open();
        return false;
    case 85: return UnlockRegisters();
    case 84:
        if (!needP())
            return false;
        CollectFrameOutliers(p[0]);
        return true;
    case 89:
        if (!needP())
            return false;
        return SetEdcReplay(p[0] != 0);
    case 91:
        if (!needP())
            return false;
        p[0] = IsPPTEnabled() ? 1 : 0;
        return true;
    case 95:
        if (!needP())
            return false;
        MoniterPMGCounter(p);
        return true;
    default:
        // Numbers without a tool on this chip, and the tools not built here yet.
        return false;
    }
}
