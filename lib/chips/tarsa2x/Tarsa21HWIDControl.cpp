// The hardware-identity control of the Tarsa2x GPUs.
#include "chips/tarsa2x/Tarsa21HWIDControl.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>

#include "access/RegAccessSeq.h"
#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/EfuseControl.h"
#include "controls/RegControl.h"
#include "device/DevicePredicates.h"

namespace {
struct Range {
    int low, high;
    float maximum, minimum;
};

// [parameter][domain][chip]: the accepted revisions and their (max, min). ASIC RO has one range for all.
const std::vector<Range> kRanges[7][2][4] = {
    // CACm
    {{{{0, 0, 0.16f, 0.0f}, {1, 2, 0.2048f, -0.1012f}},
      {{0, 1, 0.058f, 0.012f}, {2, 3, 0.047f, 0.005f}},
      {{0, 2, 0.2048f, -0.1012f}},
      {{3, 3, 0.047f, 0.003f}}},
     {{{0, 0, 0.16f, 0.0f}, {1, 2, 0.2048f, -0.1012f}},
      {{2, 3, 0.047f, 0.005f}},
      {{0, 2, 0.2048f, -0.1012f}},
      {{3, 3, 0.047f, 0.003f}}}},
    // CACb
    {{{{0, 0, 0.28f, 0.01f}, {1, 2, 0.2419f, -0.0609f}},
      {{0, 1, 0.078f, 0.035f}, {2, 3, 0.06f, 0.0338f}},
      {{0, 2, 0.2419f, -0.0609f}},
      {{3, 3, 0.06f, 0.001f}}},
     {{{0, 0, 0.28f, 0.01f}, {1, 2, 0.2419f, -0.0609f}},
      {{2, 3, 0.06f, 0.0338f}},
      {{0, 2, 0.2419f, -0.0609f}},
      {{3, 3, 0.06f, 0.001f}}}},
    // Kt_beta
    {{{{0, 0, 0.05f, 0.01f}, {1, 2, 0.07227f, -0.00832f}},
      {{0, 1, 0.046f, 0.023f}, {2, 3, 0.0475f, 0.0155f}},
      {{0, 2, 0.07227f, -0.00832f}},
      {{2, 3, 0.08f, 0.0f}}},
     {{{0, 0, 0.035f, 0.01f}, {1, 2, 0.05227f, -0.01377f}},
      {{0, 1, 0.033f, 0.005f}, {2, 2, 0.045f, 0.002f}, {3, 3, 0.035f, 0.009f}},
      {{0, 2, 0.05227f, -0.01377f}},
      {{2, 2, 0.06f, 0.0f}, {3, 3, 0.06f, -0.02f}}}},
    // Lkg_WS0
    {{{{0, 0, 50.0f, 0.01f}, {1, 2, 14.0f, 0.01f}},
      {{0, 1, 2.374f, 0.095f}, {2, 3, 6.0f, 0.01f}},
      {{0, 2, 5.0f, 0.01f}},
      {{2, 3, 5.0f, 0.01f}}},
     {{{0, 0, 10.0f, 0.01f}, {1, 2, 3.0f, 0.01f}},
      {{0, 1, 0.423f, 0.135f}, {2, 3, 1.1f, 0.01f}},
      {{0, 2, 1.0f, 0.01f}},
      {{2, 2, 2.0f, 0.01f}, {3, 3, 2.5f, 0.01f}}}},
    // Kv_m
    {{{{0, 0, 0.05f, -0.125f}, {1, 2, 0.032f, -0.0641f}},
      {{0, 1, 0.005f, -0.046f}, {2, 2, 0.0275f, -0.1378f}, {3, 3, 0.02f, -0.056f}},
      {{0, 2, 0.032f, -0.0641f}},
      {{2, 3, 0.032f, -0.0641f}}},
     {{{0, 0, 0.016f, -0.035f}, {1, 2, 0.003831f, -0.0183f}},
      {{0, 1, -0.004f, -0.011f}, {2, 2, -0.002f, -0.026f}, {3, 3, -0.003f, -0.026f}},
      {{0, 2, 0.003831f, -0.0183f}},
      {{2, 2, 0.003831f, -0.0183f}, {3, 3, 0.00383f, -0.04f}}}},
    // Kv_b
    {{{{0, 0, 12.0f, 0.12f}, {1, 2, 6.7797f, -1.605f}},
      {{0, 1, 7.374f, 0.565f}, {2, 2, 10.0f, -1.5f}, {3, 3, 6.22f, -0.5f}},
      {{0, 2, 6.7797f, -1.605f}},
      {{2, 3, 6.7797f, -1.605f}}},
     {{{0, 0, 10.89f, 0.12f}, {1, 2, 2.81607f, 1.0107f}},
      {{0, 1, 3.0f, 1.3f}, {2, 3, 3.686f, 0.827f}},
      {{0, 2, 2.81607f, 1.0107f}},
      {{2, 2, 2.81607f, 1.0107f}, {3, 3, 4.5f, 1.0107f}}}},
    // FT leakage
    {{{{0, 0, 100.0f, 0.01f}, {1, 2, 110.0f, 0.01f}},
      {{0, 1, 28.79f, 1.096f}, {2, 3, 75.0f, 0.01f}},
      {{0, 2, 50.0f, 0.01f}},
      {{0, 0, 10.0f, 0.01f}, {2, 2, 10.0f, 0.01f}, {1, 1, 30.0f, 0.01f}, {3, 3, 30.0f, 0.01f}}},
     {{{0, 0, 30.0f, 0.01f}, {1, 2, 23.0f, 0.01f}},
      {{0, 1, 3.116f, 0.209f}, {2, 3, 16.0f, 0.01f}},
      {{0, 2, 10.0f, 0.01f}},
      {{1, 2, 2.0f, 0.01f}, {3, 3, 3.0f, 0.01f}}}},
};
// ASIC RO: accepted revisions per chip, range (4000, 1500).
const Range kAsicRo[4] = {{0, 2, 4000.0f, 1500.0f}, {0, 3, 4000.0f, 1500.0f}, {0, 2, 4000.0f, 1500.0f},
                          {2, 3, 4000.0f, 1500.0f}};

// Block bit positions of the fields.
constexpr std::uint32_t kCACm = 0, kCACb = 8, kKtBeta = 16, kLkgWS0 = 24, kKvM = 32, kKvB = 40, kRevision = 48,
                        kAsicRoBits = 52, kLeakageId = 60;
} // namespace

CTarsa21HWIDControl::CTarsa21HWIDControl(CTarsa21GraphicsDevice* device) : CHWIDControl(device), m_pTarsaDevice(device)
{
    auto& log = CToolLog::Instance();
    const DeviceIdentity id = device->GetDeviceIdentity();
    if (IsTarsa21Device(id)) {
        m_bTarsa21 = true;
        m_nShaderEngines = 4, m_nArraysPerEngine = 2, m_nWGPsPerArray = 5, m_nCUsPerWGP = 2;
    } else if (IsTarsa22Device(id)) {
        m_bTarsa22 = true;
        m_nShaderEngines = 2, m_nArraysPerEngine = 2, m_nWGPsPerArray = 5, m_nCUsPerWGP = 2;
    } else if (IsTarsa23Device(id)) {
        m_bTarsa23 = true;
        m_nShaderEngines = 2, m_nArraysPerEngine = 2, m_nWGPsPerArray = 4, m_nCUsPerWGP = 2;
    } else if (IsTarsa24Device(id)) {
        m_bTarsa24 = true;
        m_nShaderEngines = 1, m_nArraysPerEngine = 2, m_nWGPsPerArray = 4, m_nCUsPerWGP = 2;
    }
    if (CRegControl* regs = device->GetRegControl()) {
        if (!regs->GetRegAccessSeq(CRegControl::ACCESS_GFX, m_pGfxAccess, 0) || m_pGfxAccess == nullptr) {
            m_pGfxAccess = nullptr;
            log.Error << "CTarsa21HWIDControl::CTarsa21HWIDControl() - Failed to get GFX access sequence " << std::endl;
        }
    }
    float revision = 0.0f;
    m_nEVVRevision = GetEVVAlgorithmRevision(revision, false) ? static_cast<std::int32_t>(std::floor(revision + 0.5f))
                                                             : -1;
    m_nEVVSocRevision =
        GetEVVAlgorithmRevision(revision, true) ? static_cast<std::int32_t>(std::floor(revision + 0.5f)) : -1;
    log.Debug << "CTarsa21HWIDControl::CTarsa21HWIDControl() - EVV_Rev=" << static_cast<std::uint32_t>(m_nEVVRevision)
              << ", EVV_SOC_Rev=" << static_cast<std::uint32_t>(m_nEVVSocRevision) << std::endl;
}

int CTarsa21HWIDControl::chip() const
{
    return m_bTarsa21 ? 0 : m_bTarsa22 ? 1 : m_bTarsa23 ? 2 : m_bTarsa24 ? 3 : -1;
}

std::uint32_t CTarsa21HWIDControl::blockStart(bool soc) const
{
    std::uint32_t graphics = 33711; // Tarsa21, Tarsa22 and a part no predicate matches
    if (m_bTarsa23)
        graphics = 18383;
    else if (m_bTarsa24)
        graphics = 9263;
    return soc ? graphics + 70 : graphics;
}

bool CTarsa21HWIDControl::readField(std::uint32_t firstInBlock, std::uint32_t width, bool soc, std::uint64_t& raw)
{
    CEfuseControl* fuses = m_pTarsaDevice->GetEfuseControl();
    if (fuses == nullptr)
        return false;
    const std::uint32_t first = blockStart(soc) + firstInBlock;
    return fuses->ReadByIndex(first, first + width - 1, raw);
}

bool CTarsa21HWIDControl::range(Parameter parameter, bool soc, float& maximum, float& minimum) const
{
    const int c = chip();
    if (c < 0)
        return false;
    const std::int32_t revision = soc ? m_nEVVSocRevision : m_nEVVRevision;
    if (parameter == ASIC_RO) {
        const Range& r = kAsicRo[c];
        if (revision < r.low || revision > r.high)
            return false;
        maximum = r.maximum, minimum = r.minimum;
        return true;
    }
    for (const Range& r : kRanges[parameter][soc ? 1 : 0][c]) {
        if (revision >= r.low && revision <= r.high) {
            maximum = r.maximum, minimum = r.minimum;
            return true;
        }
    }
    return false;
}

bool CTarsa21HWIDControl::decode(Parameter parameter, std::uint32_t firstInBlock, bool soc, float& value)
{
    float maximum = 0, minimum = 0;
    if (!range(parameter, soc, maximum, minimum)) {
        value = 0.0f;
        return false;
    }
    std::uint64_t raw = 0;
    if (!readField(firstInBlock, 8, soc, raw))
        return false;
    const float r = static_cast<float>(raw);
    switch (parameter) {
    case CACM:
    case CACB:
    case ASIC_RO:
        value = DecodeLinearFuse(r, 8.0f, maximum, minimum);
        break;
    case KT_BETA:
    case KV_M:
    case KV_B:
        value = DecodeLogisticFuse(r, 8.0f, maximum, minimum);
        break;
    default:
        value = DecodeLogFuse(raw, 8.0f, maximum, minimum);
        break;
    }
    return true;
}

bool CTarsa21HWIDControl::GetEVVAlgorithmRevision(float& value, bool soc)
{
    std::uint64_t raw = 0;
    if (!readField(kRevision, 4, soc, raw))
        return false;
    value = static_cast<float>(raw);
    return true;
}

bool CTarsa21HWIDControl::ReadLeakageIdFuse(std::uint32_t& id, bool soc)
{
    id = 0;
    std::uint64_t raw = 0;
    if (!readField(kLeakageId, 10, soc, raw))
        return false;
    id = static_cast<std::uint32_t>(raw);
    return true;
}

bool CTarsa21HWIDControl::GetFTLeakage(float& value, bool soc)
{
    float maximum = 0, minimum = 0;
    if (!range(FT_LEAKAGE, soc, maximum, minimum)) {
        value = 0.0f;
        return false;
    }
    std::uint32_t id = 0;
    if (!ReadLeakageIdFuse(id, soc)) {
        value = 0.0f;
        return false;
    }
    value = DecodeLogFuse(id, 10.0f, maximum, minimum);
    return true;
}

bool CTarsa21HWIDControl::GetCACm(float& value, bool soc)
{
    return decode(CACM, kCACm, soc, value);
}
bool CTarsa21HWIDControl::GetCACb(float& value, bool soc)
{
    return decode(CACB, kCACb, soc, value);
}
bool CTarsa21HWIDControl::GetASICRO(float& value, bool soc)
{
    return decode(ASIC_RO, kAsicRoBits, soc, value);
}
bool CTarsa21HWIDControl::GetKtBeta(float& value, bool soc)
{
    return decode(KT_BETA, kKtBeta, soc, value);
}
bool CTarsa21HWIDControl::GetLkgWS0(float& value, bool soc)
{
    return decode(LKG_WS0, kLkgWS0, soc, value);
}
bool CTarsa21HWIDControl::GetKvM(float& value, bool soc)
{
    return decode(KV_M, kKvM, soc, value);
}
bool CTarsa21HWIDControl::GetKvB(float& value, bool soc)
{
    return decode(KV_B, kKvB, soc, value);
}

bool CTarsa21HWIDControl::GetEVVParameter(std::uint32_t id, float& value)
{
    bool soc = false;
    if (id >= 18 && id <= 26) {
        soc = true;
        id -= 18;
    } else if (id > 8) {
        return false;
    }
    switch (id) {
    case 0:
        return GetCACm(value, soc);
    case 1:
        return GetCACb(value, soc);
    case 2:
        return GetASICRO(value, soc);
    case 3:
        return GetKtBeta(value, soc);
    case 4:
        return GetLkgWS0(value, soc);
    case 5:
        return GetKvM(value, soc);
    case 6:
        return GetKvB(value, soc);
    case 7:
        return GetEVVAlgorithmRevision(value, soc);
    default:
        return GetFTLeakage(value, soc);
    }
}

void CTarsa21HWIDControl::CaptureShaderArrayConfig()
{
    if (m_pGfxAccess == nullptr || m_bShaderArrayConfigCaptured)
        return;
    auto& log = CToolLog::Instance();
    log.Debug << "CTarsa21HWIDControl::CaptureShaderArrayConfig() - getting SA configuration - #SE=" << m_nShaderEngines
              << " #SA=" << m_nArraysPerEngine << std::endl;
    // Every selection and the reads behind it run as one block against other users of the GFX registers.
    std::lock_guard<std::recursive_mutex> guard(m_pTarsaDevice->GetGfxMutex());
    if (!m_pGfxAccess->SetupAccess()) {
        m_bShaderArrayConfigCaptured = false;
        m_pGfxAccess->CleanupAccess();
        return;
    }
    m_ShaderArrayConfig.clear();
    std::uint32_t bit = 0;
    for (std::uint32_t e = 0; e < m_nShaderEngines; ++e) {
        for (std::uint32_t a = 0; a < m_nArraysPerEngine; ++a, ++bit) {
            m_pTarsaDevice->MMRegWrite32(GRBM_GFX_INDEX, (a & 0xFF) << 8 | (e & 0xFF) << 16 | 0x40000000u);
            std::uint32_t cc = 0, user = 0;
            m_pGfxAccess->ReadRegister32(CC_GC_SA_UNIT_DISABLE, &cc, true);
            m_pGfxAccess->ReadRegister32(GC_USER_SA_UNIT_DISABLE, &user, true);
            const std::uint32_t disabled = ((cc >> 8) & 0xFF) | ((user >> 8) & 0xFF);
            if (bit < 32 && (disabled >> bit) & 1)
                continue;
            std::uint32_t ccConfig = 0, userConfig = 0;
            m_pGfxAccess->ReadRegister32(CC_GC_SHADER_ARRAY_CONFIG, &ccConfig, true);
            m_pGfxAccess->ReadRegister32(GC_USER_SHADER_ARRAY_CONFIG, &userConfig, true);
            m_ShaderArrayConfig.push_back((ccConfig >> 16) | (userConfig >> 16));
        }
    }
    m_pGfxAccess->WriteRegister32(GRBM_GFX_INDEX, 0xE0000000u, true);
    m_pGfxAccess->CleanupAccess();
    m_bShaderArrayConfigCaptured = true;
    log.Debug << "CTarsa21HWIDControl::CaptureShaderArrayConfig() - done." << std::endl;
}

bool CTarsa21HWIDControl::GetActiveCUCount(std::uint32_t& count)
{
    CaptureShaderArrayConfig();
    if (m_ShaderArrayConfig.empty())
        return false;
    std::uint32_t sum = 0;
    for (std::uint32_t entry : m_ShaderArrayConfig)
        for (std::uint32_t b = 0; b < m_nWGPsPerArray && b < 32; ++b)
            if (((entry >> b) & 1) == 0)
                sum += m_nCUsPerWGP;
    count = sum;
    return true;
}

bool CTarsa21HWIDControl::GetStreamProcessorCount(std::uint32_t& count)
{
    std::uint32_t cus = 0;
    if (!GetActiveCUCount(cus)) {
        CToolLog::Instance().Error << "CTarsa21HWIDControl::GetStreamProcessorCount - failed to determine CU count"
                                   << std::endl;
        return false;
    }
    count = cus * 64;
    return true;
}

bool CTarsa21HWIDControl::GetNumActiveCUCount(std::uint32_t& count)
{
    if (m_pGfxAccess == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_pTarsaDevice->GetGfxMutex());
    auto& log = CToolLog::Instance();
    if (!m_pGfxAccess->SetupAccess()) {
        count = 0;
        m_pGfxAccess->CleanupAccess();
        return false;
    }
    std::uint32_t value = 0;
    m_pGfxAccess->ReadRegister32(SPI_LB_WGP_MASK, &value, false);
    log.Debug << "CTarsa21HWIDControl::GetNumActiveCUCount() - mmSPI_LB_WGP_MASK = 0x" << std::hex << value << std::dec
              << std::endl;
    const std::uint32_t mask = value & 0xFFFF;
    count = 0;
    CaptureShaderArrayConfig();
    for (std::size_t i = 0; i < m_ShaderArrayConfig.size(); ++i) {
        const std::uint32_t entry = m_ShaderArrayConfig[i];
        const std::uint32_t active = ~entry & mask;
        log.Debug << "CTarsa21HWIDControl::GetNumActiveCUCount() - SA =" << i << "  cu_mask_combined = 0x" << std::hex
                  << active << "  ShaderArrayConfig = 0x" << entry << std::dec << std::endl;
        for (std::uint32_t b = 0; b < m_nWGPsPerArray && b < 32; ++b)
            if ((active >> b) & 1)
                count += m_nCUsPerWGP;
    }
    m_pGfxAccess->CleanupAccess();
    return true;
}

bool CTarsa21HWIDControl::GetCUConfig(char* buffer, std::uint32_t length)
{
    std::uint32_t count = 0;
    if (!GetActiveCUCount(count)) {
        CToolLog::Instance().Error << "CTarsa21HWIDControl::GetCUConfig - failed to determine CU count" << std::endl;
        return false;
    }
    const std::string text = std::to_string(count) + " Active CUs";
    // Too short for the text and its NUL: refused, the buffer unchanged.
    if (buffer == nullptr || length <= text.size())
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}
