// The security-processor violation log of the Tarsa2x GPUs.
#include "chips/tarsa2x/Tarsa21OskControl.h"

#include <map>
#include <ostream>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"

namespace {
const std::map<std::uint32_t, const char*>& unitNames()
{
    static const std::map<std::uint32_t, const char*> names{
        {1, "MP1"},          {3, "THM"},         {4, "SMUIO"},       {5, "FUSE"},       {6, "CLKA0"},
        {7, "CLKA1"},        {8, "CLKA2"},       {9, "CLKA3"},       {11, "GC"},        {12, "JOQ0"},
        {15, "DMU"},         {16, "DIO"},        {18, "HDA"},        {34, "MMHUB"},     {35, "ATHUB"},
        {36, "DBGU_NBIO"},   {37, "DFX"},        {40, "OSSSYS"},     {41, "HDP"},       {42, "CLKA8"},
        {43, "CLKA9"},       {45, "DBGU_IO0"},   {46, "DF"},         {47, "CLKB0"},     {49, "DFX_DAP"},
        {66, "PEMBC"},       {70, "PCIE0"},      {79, "DBGU_IO1"},   {80, "PCS0"},      {81, "PCS1"},
        {82, "PCS2"},        {83, "PCS3"},       {84, "PCS4"},       {88, "DBGU_IO2"},  {108, "NBIF0"},
        {128, "SYSTEMHUB0"}, {150, "UMC0"},      {151, "UMC1"},      {152, "UMC2"},     {153, "UMC3"},
        {154, "UMC4"},       {155, "UMC5"},      {156, "UMC6"},      {157, "UMC7"},     {170, "USB0"},
        {182, "CLKA4"},      {183, "CLKA5"},     {184, "CLKA6"},     {185, "CLKA7"},    {255, "MP0"},
        {276, "JOQ1"},
    };
    return names;
}
} // namespace

CTarsa21OskControl::CTarsa21OskControl(CTarsa21GraphicsDevice* device) : COSKControl(device), m_pTarsaDevice(device) {}

bool CTarsa21OskControl::GetMaxViolationIndex(std::uint32_t& value)
{
    value = MAX_VIOLATION_INDEX;
    return true;
}

bool CTarsa21OskControl::GetViolationCount(std::uint32_t& count)
{
    count = m_pTarsaDevice->ReadSMNReg32(SMN_VIOLATION_INDEX);
    CToolLog::Instance().Debug << "CTarsa21OskControl::GetViolationCount - Total violation count : " << count
                               << std::endl;
    return true;
}

bool CTarsa21OskControl::SaveRawViolationData(std::uint32_t index)
{
    auto& log = CToolLog::Instance();
    if (index > MAX_VIOLATION_INDEX) {
        log.Error << "CTarsa21OskControl::SaveRawViolationData - Index : " << index << " is above "
                  << MAX_VIOLATION_INDEX << std::endl;
        return false;
    }
    m_pTarsaDevice->WriteSMNReg32(SMN_VIOLATION_INDEX, index);
    m_pTarsaDevice->MicroSecondDelay(10);
    m_nRecord0 = m_pTarsaDevice->ReadSMNReg32(SMN_C2PMSG_60);
    m_nRecord1 = m_pTarsaDevice->ReadSMNReg32(SMN_C2PMSG_61);
    m_nRecord2 = m_pTarsaDevice->ReadSMNReg32(SMN_C2PMSG_62);
    const char* prefix = "CTarsa21OskControl::SaveRawViolationData - Index : ";
    log.Debug << prefix << index << "  C2PMSG_60 = 0x" << std::hex << m_nRecord0 << std::dec << std::endl;
    log.Debug << prefix << index << "  C2PMSG_61 = 0x" << std::hex << m_nRecord1 << std::dec << std::endl;
    log.Debug << prefix << index << "  C2PMSG_62 = 0x" << std::hex << m_nRecord2 << std::dec << std::endl;
    return true;
}

bool CTarsa21OskControl::GetViolationField(std::uint32_t field, std::uint32_t& value)
{
    if (m_nRecord1 == 0 || m_nRecord2 == 0)
        return false;
    switch (field) {
    case 1:
        value = m_nRecord0 & 0xFFFF;
        return true;
    case 8:
        value = m_nRecord2 & 0xFFFFF;
        return true;
    case 9:
        value = m_nRecord2 >> 20;
        return true;
    case 10:
        value = (m_nRecord1 >> 10) & 0x3FF;
        return true;
    case 11:
        value = (m_nRecord1 >> 30) & 1;
        return true;
    case 12:
        value = m_nRecord1 >> 31;
        return true;
    case 13:
        value = (m_nRecord1 >> 20) & 0x7F;
        return true;
    default:
        return false;
    }
}

bool CTarsa21OskControl::GetUnitName(std::uint32_t unit, std::string& name)
{
    const auto it = unitNames().find(unit);
    name = it == unitNames().end() ? "UNKNOWN" : it->second;
    return true;
}
