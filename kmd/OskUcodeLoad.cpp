// Display names of the security processor's firmware ids.
#include "kmd/OskUcodeLoad.h"

std::string COskUcodeLoad::GetFirmwareName(osk_firmware_id id)
{
    static const char* const kNames[] = {"",
                                         "PMFW",
                                         "CP_CE",
                                         "CP_PFP",
                                         "CP_ME",
                                         "CP_MEC_JT1",
                                         "CP_MEC_JT2",
                                         "CP_MEC1",
                                         "CP_MEC2",
                                         "RLC",
                                         "SDMA0",
                                         "SDMA1",
                                         "JIR",
                                         "JOQ",
                                         "JEZ",
                                         "ISP",
                                         "DMCU_ERAM",
                                         "DMCU_ISR",
                                         "ACP",
                                         "RLC_V",
                                         "MMSCH",
                                         "RLC_SR_GPM_MEM",
                                         "RLC_SR_SRM_MEM",
                                         "RLC_SR_CNTL",
                                         "JOQ1",
                                         "MES",
                                         "MES_STACK",
                                         "RLC_P",
                                         "RLC_LX6_IRAM",
                                         "RLC_LX6_DRAM",
                                         "JIR0_RAM",
                                         "JIR1_RAM",
                                         "SDMA2",
                                         "SDMA3",
                                         "SDMA4",
                                         "SDMA5",
                                         "SDMA6",
                                         "SDMA7",
                                         "JIR1",
                                         "DMUB",
                                         "DFC",
                                         "CAP",
                                         "IMU_IRAM",
                                         "IMU_DRAM",
                                         "SDMA_TH0",
                                         "SDMA_TH1",
                                         "PPTable",
                                         "RS64_MES",
                                         "RS64_MES_STACK",
                                         "RS64_KIQ",
                                         "RS64_KIQ_STACK",
                                         "ISP_DATA",
                                         "CP_MES_KIQ",
                                         "MES_KIQ_STACK",
                                         "UMSCH_DATA",
                                         "UMSCH_CODE",
                                         "UMSCH_CMD_BUFFER",
                                         "RS64_PFP",
                                         "RS64_ME",
                                         "RS64_MEC",
                                         "RS64_PFP_P0_STACK",
                                         "RS64_PFP_P1_STACK",
                                         "RS64_ME_P0_STACK",
                                         "RS64_ME_P1_STACK",
                                         "RS64_MEC_P0_STACK",
                                         "RS64_MEC_P1_STACK",
                                         "RS64_MEC_P2_STACK",
                                         "RS64_MEC_P3_STACK",
                                         "RLCV_LX7_IRAM",
                                         "RLCV_LX7_DRAM",
                                         "VPE_CTX",
                                         "VPE_CTL",
                                         ""};
    constexpr int kListed = sizeof kNames / sizeof kNames[0]; // ids 0 to 72
    if (id < 0 || id > 98)
        return "";
    if (id < kListed)
        return kNames[id];
    if (id <= 96) {
        static const char* const kDyn[] = {"RS64_PFP_DYN_FW_EXT_", "RS64_ME_DYN_FW_EXT_", "RS64_MEC_DYN_FW_EXT_"};
        const int n = id - 73;
        return std::string(kDyn[n / 8]) + std::to_string(n % 8 + 1);
    }
    return id == 97 ? "P2S_TABLE" : "REG_ACCESS_WHITELIST";
}
