// Register expressions: the expression parser, accessor list, indirect access, reads and writes.
#include "regdb/RegisterAccess.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "access/ToolLog.h"
#include "regdb/RAIWrapper.h"

namespace {

const char* const kConversionError = "bad lexical cast: source type value could not be interpreted as target";

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Debug lines are only formatted when the log's level writes them.
bool debugWritten()
{
    std::int32_t level = CToolLog::Instance().GetLevel();
    return level >= 3 && level != 5;
}

std::string hex(std::uint32_t value)
{
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

// The whole token as a signed 32-bit decimal number.
bool toInt(const std::string& token, std::int32_t& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    if (i >= token.size())
        return false;
    std::int64_t v = 0;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9')
            return false;
        v = v * 10 + (token[i] - '0');
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

std::vector<std::string> splitExpression(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string current;
    auto flush = [&] {
        if (!current.empty())
            tokens.push_back(current);
        current.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-' || c == '|') {
            flush();
        } else if (std::strchr(";:.[]()=", c) != nullptr) {
            flush();
            tokens.emplace_back(1, c);
        } else {
            current += c;
        }
    }
    flush();
    return tokens;
}

std::uint32_t shiftUp(std::uint32_t value, std::uint32_t by)
{
    return by >= 32 ? 0 : value << by;
}

std::uint32_t shiftDown(std::uint32_t value, std::uint32_t by)
{
    return by >= 32 ? 0 : value >> by;
}

// Applies an expression's bit range to a field's bits; reports a range that ends beyond bit 31.
void applyBitRange(const RegisterExpressionInfo& info, const std::string& expression, const char* who,
                   std::uint32_t& low, std::uint32_t& high)
{
    if (!info.bitRange)
        return;
    std::int64_t newLow = static_cast<std::int64_t>(low) + info.bitLow;
    std::int64_t newHigh = newLow + info.bitHigh - info.bitLow;
    low = static_cast<std::uint32_t>(newLow);
    if (newHigh > 31 || newHigh < 0) {
        CToolLog::Instance().Error << who << " - field_end ends up being too large (" << newHigh
                                   << ") for register expression : " << expression << std::endl;
        newHigh = 31;
    }
    high = static_cast<std::uint32_t>(newHigh);
}

std::uint32_t spaceIdOf(const std::string& space)
{
    static const struct {
        const char* name;
        std::uint32_t id;
    } table[] = {
        {"GPUF0REG", 1},   {"GPUF1REG", 1},     {"PCIEIND", 2},    {"PCIEBIND", 2},      {"PCIEIND_P", 3},
        {"RCUIND", 4},     {"MCIODEBUGIND", 5}, {"GPUF0PCIE", 6},  {"PIF_PHY_0_IND", 7}, {"PIF_PHY_1_IND", 8},
        {"CGIND", 9},      {"JOQCTXIND", 10},   {"SMCGCKIND", 11}, {"SMCSMUIND", 11},    {"SMCSMCIND", 11},
        {"SMCPWRIND", 11}, {"SMCCACIND", 11},   {"SMCIOUIND", 11}, {"SMCROMIND", 11},    {"SMCTHMIND", 11},
        {"SMCIND", 11},
    };
    for (const auto& row : table)
        if (space == row.name)
            return row.id;
    return 0;
}

} // namespace

std::uint32_t RegBitMask(std::uint32_t low, std::uint32_t high)
{
    if (low > high || low > 31)
        return 0;
    if (high > 31)
        high = 31;
    std::uint64_t upTo = (std::uint64_t(1) << (high + 1)) - 1;
    std::uint64_t below = (std::uint64_t(1) << low) - 1;
    return static_cast<std::uint32_t>(upTo & ~below);
}

void TrimBlanks(std::string& text)
{
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    std::size_t last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
}

// ---- accessors ----

CREGRWDirect::CREGRWDirect(const std::string& name, CREGRW* base) : CREGRW(base->GetType()), m_pBase(base)
{
    SetName(upper(name));
}

bool CREGRWDirect::Read(std::uint32_t offset, std::uint32_t& value)
{
    return m_pBase->Read(offset, value);
}

bool CREGRWDirect::Write(std::uint32_t offset, std::uint32_t value)
{
    return m_pBase->Write(offset, value);
}

CREGRWIndirect::CREGRWIndirect(const std::string& name, CREGRW* indexRW, CREGRW* dataRW, std::uint32_t indexOffset,
                               std::uint32_t indexLow, std::uint32_t indexHigh, std::uint32_t dataOffset,
                               std::uint32_t dataLow, std::uint32_t dataHigh)
    : CREGRW(REGRW_INDIRECT), m_pIndexRW(indexRW), m_pDataRW(dataRW), m_nIndexOffset(indexOffset),
      m_nIndexLow(indexLow), m_nIndexHigh(indexHigh), m_nDataOffset(dataOffset), m_nDataLow(dataLow),
      m_nDataHigh(dataHigh)
{
    SetName(upper(name));
}

// Puts the offset into the index field; the index register keeps it afterwards.
bool CREGRWIndirect::SelectIndex(std::uint32_t offset)
{
    std::uint32_t old = 0;
    if (!m_pIndexRW->Read(m_nIndexOffset, old))
        return false;
    std::uint32_t mask = RegBitMask(m_nIndexLow, m_nIndexHigh);
    std::uint32_t index = (old & ~mask) | (shiftUp(offset, m_nIndexLow) & mask);
    return m_pIndexRW->Write(m_nIndexOffset, index);
}

bool CREGRWIndirect::Read(std::uint32_t offset, std::uint32_t& value)
{
    if (!SelectIndex(offset))
        return false;
    std::uint32_t data = 0;
    if (!m_pDataRW->Read(m_nDataOffset, data))
        return false;
    value = shiftDown(data & RegBitMask(m_nDataLow, m_nDataHigh), m_nDataLow);
    return true;
}

bool CREGRWIndirect::Write(std::uint32_t offset, std::uint32_t value)
{
    if (!SelectIndex(offset))
        return false;
    std::uint32_t data = 0;
    if (!m_pDataRW->Read(m_nDataOffset, data))
        return false;
    std::uint32_t mask = RegBitMask(m_nDataLow, m_nDataHigh);
    return m_pDataRW->Write(m_nDataOffset, (data & ~mask) | (shiftUp(value, m_nDataLow) & mask));
}

// ---- CRegisterAccess ----

CRegisterAccess::CRegisterAccess(CRAIWrapper* wrapper, const std::vector<CREGRW*>& baseAccessors)
    : m_pWrapper(wrapper), m_baseRWs(baseAccessors)
{
    BuildRegRWList();
}

CRegisterAccess::~CRegisterAccess()
{
    for (CREGRW* rw : m_regRWs)
        delete rw;
}

bool CRegisterAccess::AddRegRW(CREGRW* base)
{
    m_baseRWs.push_back(base);
    return true;
}

CREGRW* CRegisterAccess::FindBaseRegRW(std::int32_t type) const
{
    for (CREGRW* rw : m_baseRWs)
        if (rw != nullptr && rw->GetType() == type)
            return rw;
    return nullptr;
}

void CRegisterAccess::BuildRegRWList()
{
    static const struct {
        const char* name;
        std::int32_t type;
    } fixed[] = {
        {"GPUF0PCIE", REGRW_CFG},       {"GPUBLOCKIO", REGRW_IO},
        {"GPUF0REG", REGRW_MM},         {"GPUF1REG", REGRW_MM},
        {"SDP_MEM_GPUF0REG", REGRW_MM}, {"NBCONFIG", REGRW_NBCONFIG},
        {"NBORBIND", REGRW_NBORBIND},   {"NBRASIND", REGRW_NBRASIND},
        {"NBMISCIND", REGRW_NBMISCIND}, {"NBIOAPICIND", REGRW_NBIOAPICIND},
        {"SMCIND", REGRW_SMCIND},       {"PCIEIND", REGRW_PCIEIND},
        {"PCIEIND2", REGRW_PCIEIND2},   {"PCIEBIND", REGRW_PCIEIND2},
        {"SAMIND", REGRW_SAMIND},
    };
    if (m_pWrapper == nullptr)
        return;
    std::vector<RegSpaceInfo> spaces;
    m_pWrapper->GetAddressSpaceList(spaces);
    const std::string prefix = "CRegisterAccess::BuildRegRWList() - Indirect Space ";
    for (const RegSpaceInfo& info : spaces) {
        bool matched = false;
        for (const auto& row : fixed) {
            if (info.name != row.name)
                continue;
            matched = true;
            if (CREGRW* base = FindBaseRegRW(row.type)) {
                m_regRWs.push_back(new CREGRWDirect(info.name, base));
                if (row.type == REGRW_MM)
                    m_bSDPMemDefault = info.name == "SDP_MEM_GPUF0REG";
            }
            break;
        }
        if (matched || info.kind != REG_SPACE_INDIRECT)
            continue;

        std::uint32_t indexOffset = 0, indexLow = 0, indexHigh = 0;
        if (!m_pWrapper->GetRegisterOffset(info.indexSpace, info.indexRegName, indexOffset, 0) ||
            !m_pWrapper->GetFieldBitRange(info.indexSpace, info.indexRegName, info.indexFieldName, indexLow,
                                          indexHigh)) {
            CToolLog::Instance().Warning << prefix << "\"" << info.name
                                         << "\" failed to identify offset of indirect space index register : "
                                         << info.indexRegName << std::endl;
            continue;
        }
        std::string dataReg = info.dataRegName;
        if (dataReg.empty() || dataReg == "BAD_STRING") {
            CToolLog::Instance().Warning << prefix << "\"" << info.name
                                         << "\" is missing indirect space data register name. Attempting to reuse "
                                            "index register name"
                                         << std::endl;
            std::string reuse = info.indexRegName;
            std::size_t at = reuse.find("_INDEX");
            if (at == std::string::npos)
                at = reuse.find("_ADDR");
            if (at != std::string::npos)
                dataReg = reuse.substr(0, at) + "_DATA";
            else
                CToolLog::Instance().Warning
                    << "CRegisterAccess::BuildRegRWList() - attempt to reuse index register name for data register "
                       "failed"
                    << std::endl;
        }
        std::uint32_t dataOffset = 0, dataLow = 0, dataHigh = 0;
        if (!m_pWrapper->GetRegisterOffset(info.dataSpace, dataReg, dataOffset, 0))
            continue;
        std::string dataField = info.dataFieldName;
        if (dataField.empty() || dataField == "BAD_STRING") {
            CToolLog::Instance().Warning << prefix << "\"" << info.name
                                         << "\" is missing indirect space data register field name. Attempting to "
                                            "reuse index register field name"
                                         << std::endl;
            std::string reuse = info.indexFieldName;
            std::size_t at = reuse.find("INDEX");
            if (at == std::string::npos)
                at = reuse.find("ADDR");
            if (at != std::string::npos)
                dataField = reuse.substr(0, at) + "DATA";
            else
                CToolLog::Instance().Warning << "CRegisterAccess::BuildRegRWList() - attempt to reuse index register "
                                                "field name for data register field name failed"
                                             << std::endl;
        }
        if (!m_pWrapper->GetFieldBitRange(info.dataSpace, dataReg, dataField, dataLow, dataHigh))
            continue;
        CREGRW* mm = FindBaseRegRW(REGRW_MM);
        if (mm == nullptr)
            continue;
        m_regRWs.push_back(
            new CREGRWIndirect(info.name, mm, mm, indexOffset, indexLow, indexHigh, dataOffset, dataLow, dataHigh));
    }
}

CREGRW* CRegisterAccess::GetRegRW(std::string space) const
{
    std::string wanted = upper(space);
    for (CREGRW* rw : m_regRWs)
        if (upper(rw->GetName()) == wanted)
            return rw;
    throw std::runtime_error("GetRegRW(): cannot find matching register space - " + wanted);
}

bool CRegisterAccess::ParseRegisterExpression(std::string expression, RegisterExpressionInfo& info)
{
    TrimBlanks(expression);
    const std::vector<std::string> tokens = splitExpression(expression);
    auto& error = CToolLog::Instance().Error;
    auto incomplete = [&] {
        error << "CRegisterAccess::ParseRegisterExpression - expression incomplete : " << expression << std::endl;
        return false;
    };
    const std::size_t n = tokens.size();
    if (n == 0)
        return incomplete();
    std::size_t i = 0;
    info.reg = upper(tokens[i++]);
    if (i == n)
        return true;
    if (tokens[i] == ":") {
        info.space = info.reg;
        if (++i >= n)
            return incomplete();
        info.reg = upper(tokens[i++]);
    }
    if (i < n && tokens[i] == "(") {
        if (++i >= n)
            return incomplete();
        if (!toInt(tokens[i], info.instance)) {
            error << "CRegisterAccess::ParseRegisterExpression - error in boost::lexical_cast<int> : "
                  << kConversionError << std::endl;
            return false;
        }
        if (++i >= n || tokens[i] != ")")
            return incomplete();
        ++i;
    }
    if (i < n && tokens[i] == ".") {
        if (++i >= n)
            return incomplete();
        info.field = upper(tokens[i++]);
    }
    if (i < n && tokens[i] == "[") {
        if (++i >= n)
            return incomplete();
        std::int32_t bit = 0;
        if (!toInt(tokens[i], bit)) {
            error << "CRegisterAccess::ParseRegisterExpression - exception occurred on boost::lexical_cast<int> for "
                     "field offset : "
                  << kConversionError << ", string = " << tokens[i] << std::endl;
            return false;
        }
        info.bitHigh = info.bitLow = bit;
        if (++i >= n)
            return false;
        if (tokens[i] == ":") {
            if (++i >= n || tokens[i] == "]")
                return false;
            if (!toInt(tokens[i], bit)) {
                error << "CRegisterAccess::ParseRegisterExpression - exception occurred on boost::lexical_cast<int> "
                         "for field offset : "
                      << kConversionError << std::endl;
                return false;
            }
            info.bitLow = bit;
            if (++i >= n)
                return incomplete();
        }
        if (tokens[i] != "]")
            return incomplete();
        ++i;
        info.bitRange = true;
    }
    if (i < n && tokens[i] == "=") {
        info.write = true;
        if (++i >= n)
            return incomplete();
        info.value = tokens[i++];
    }
    if (i < n) {
        error << "Cannot see end of tokens, this is unexpected : ";
        for (const std::string& t : tokens)
            error << "<" << t << "> ";
        error << std::endl;
        return false;
    }
    return true;
}

bool CRegisterAccess::RetrieveRegisterDetails(std::string expression, std::uint32_t& spaceId, std::uint32_t& offset,
                                              std::uint32_t& low, std::uint32_t& high)
{
    auto& error = CToolLog::Instance().Error;
    try {
        spaceId = 0;
        RegisterExpressionInfo info;
        if (!ParseRegisterExpression(expression, info)) {
            error << "Parse failed : " << expression << std::endl;
            return false;
        }
        if (info.space.empty() || info.space == "MMREG")
            info.space = "GPUF0REG";
        if (m_pWrapper == nullptr || !m_pWrapper->GetRegisterOffset(info.space, info.reg, offset, info.instance)) {
            error << "Cannot obtain register offset : reg_space = " << info.space << ", name = " << info.reg
                  << ", instance = " << info.instance << std::endl;
            return false;
        }
        low = 0;
        high = 31;
        if (!info.field.empty() && !m_pWrapper->GetFieldBitRange(info.space, info.reg, info.field, low, high)) {
            error << "Cannot obtain register field info : " << info.reg << std::endl;
            return false;
        }
        applyBitRange(info, expression, "CRegisterAccess::RetrieveRegisterDetails", low, high);
        spaceId = spaceIdOf(info.space);
        if (spaceId == 0) {
            error << "Unknown register space : " << info.space << std::endl;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error << "CRegisterAccess::RetrieveRegisterDetails - exception : " << e.what() << std::endl;
    } catch (...) {
        error << "CRegisterAccess::RetrieveRegisterDetails - unknown error" << std::endl;
    }
    error << "RetrieveRegisterDetails() - unexpected error : " << expression << std::endl;
    return false;
}

std::string CRegisterAccess::NameOfValue(const std::string& space, const RegisterExpressionInfo& info,
                                         std::uint32_t value)
{
    std::vector<FieldAlphaEntry> alphas;
    if (info.field.empty() || !m_pWrapper->GetFieldAlphaList(space, info.reg, info.field, alphas))
        return "";
    for (const FieldAlphaEntry& e : alphas)
        if (static_cast<std::uint32_t>(e.value) == value)
            return e.name;
    return "";
}

bool CRegisterAccess::EvaluateExpression(std::string expression, std::uint32_t& offset, std::uint32_t& value,
                                         std::string& valueName, bool& read)
{
    CToolLog& log = CToolLog::Instance();
    const bool debug = debugWritten();
    if (debug)
        log.Debug << "CRegisterAccess::EvaluateExpression() : " << expression << std::endl;
    RegisterExpressionInfo info;
    if (!ParseRegisterExpression(expression, info))
        return false;
    valueName.clear();
    value = 0;
    read = !info.write;
    if (info.space.empty())
        info.space = m_bSDPMemDefault ? "SDP_MEM_GPUF0REG" : "GPUF0REG";
    try {
        CREGRW* rw = GetRegRW(info.space);
        std::uint32_t low = 0, high = 31;
        if (m_pWrapper == nullptr || !m_pWrapper->GetRegisterOffset(info.space, info.reg, offset, info.instance))
            return false;
        if (!info.field.empty() && !m_pWrapper->GetFieldBitRange(info.space, info.reg, info.field, low, high))
            return false;
        applyBitRange(info, expression, "CRegisterAccess::EvaluateExpression", low, high);
        std::uint32_t mask = RegBitMask(low, high);
        std::uint32_t reg = 0;
        if (!rw->Read(offset, reg))
            return false;
        if (debug)
            log.Debug << "Reg Read  : " << rw->GetName() << ":0x" << hex(offset) << " = 0x" << hex(reg) << std::endl;
        if (read) {
            if (!info.field.empty()) {
                value = shiftDown(reg & mask, low);
                valueName = NameOfValue(info.space, info, value);
            } else {
                value = reg;
            }
            return true;
        }
        std::uint32_t number = 0;
        std::size_t hexAt = info.value.find("0x");
        bool allDigits = !info.value.empty() && info.value.find_first_not_of("0123456789") == std::string::npos;
        if (hexAt != std::string::npos) {
            number = static_cast<std::uint32_t>(std::strtoul(info.value.c_str() + hexAt, nullptr, 16));
        } else if (allDigits) {
            number = static_cast<std::uint32_t>(std::strtoul(info.value.c_str(), nullptr, 10));
        } else {
            std::vector<FieldAlphaEntry> alphas;
            if (info.field.empty() || !m_pWrapper->GetFieldAlphaList(info.space, info.reg, info.field, alphas))
                return false;
            std::string wanted = upper(info.value);
            bool found = false;
            for (const FieldAlphaEntry& e : alphas)
                if (e.name == wanted) {
                    number = static_cast<std::uint32_t>(e.value);
                    found = true;
                    break;
                }
            if (!found)
                return false;
        }
        std::uint32_t updated = info.field.empty() ? number : (reg & ~mask) | (shiftUp(number, low) & mask);
        if (debug)
            log.Debug << "Reg Write : " << rw->GetName() << ": 0x" << hex(offset) << " = 0x" << hex(updated)
                      << std::endl;
        return rw->Write(offset, updated);
    } catch (const std::exception& e) {
        log.Error << "CRegisterAccess::EvaluateExpression - exception : " << e.what()
                  << " for register space = " << info.space << std::endl;
    } catch (...) {
        log.Error << "CRegisterAccess::EvaluateExpression - unknown error" << std::endl;
    }
    return false;
}

bool CRegisterAccess::EvaluateExpressionUsingFieldValue(std::string expression, std::uint32_t fieldValue,
                                                        std::uint32_t& value, std::string& valueName)
{
    try {
        RegisterExpressionInfo info;
        if (!ParseRegisterExpression(expression, info))
            return false;
        valueName.clear();
        value = 0;
        if (info.space.empty())
            info.space = "GPUF0REG";
        std::uint32_t offset = 0;
        if (m_pWrapper == nullptr || !m_pWrapper->GetRegisterOffset(info.space, info.reg, offset, info.instance))
            return false;
        value = fieldValue;
        valueName = NameOfValue(info.space, info, value);
        return true;
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << "CRegisterAccess::EvaluateExpressionUsingFieldValue - exception : " << e.what()
                                   << std::endl;
    } catch (...) {
        CToolLog::Instance().Error << "CRegisterAccess::EvaluateExpressionUsingFieldValue - unknown error" << std::endl;
    }
    return false;
}

bool CRegisterAccess::DumpRegisterDetails(std::string expression, std::uint32_t& offset, std::uint32_t& regValue,
                                          std::vector<std::string>& fieldNames, std::vector<std::uint32_t>& fieldValues,
                                          std::vector<std::string>& valueNames)
{
    try {
        RegisterExpressionInfo info;
        if (!ParseRegisterExpression(expression, info) || info.write)
            return false;
        fieldNames.clear();
        fieldValues.clear();
        valueNames.clear();
        if (info.space.empty())
            info.space = "GPUF0REG";
        CREGRW* rw = GetRegRW(info.space);
        if (m_pWrapper == nullptr || !m_pWrapper->GetRegisterOffset(info.space, info.reg, offset, info.instance))
            return false;
        if (!rw->Read(offset, regValue))
            return false;
        std::vector<std::string> names;
        m_pWrapper->GetRegisterFieldNames(info.space, info.reg, names);
        for (const std::string& name : names) {
            std::uint32_t low = 0, high = 31;
            m_pWrapper->GetFieldBitRange(info.space, info.reg, name, low, high);
            std::uint32_t v = shiftDown(regValue & RegBitMask(low, high), low);
            RegisterExpressionInfo fieldInfo = info;
            fieldInfo.field = name;
            fieldNames.push_back(name);
            fieldValues.push_back(v);
            valueNames.push_back(NameOfValue(info.space, fieldInfo, v));
        }
        return true;
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << "CRegisterAccess::DumpRegisterDetails - exception : " << e.what() << std::endl;
    } catch (...) {
        CToolLog::Instance().Error << "CRegisterAccess::DumpRegisterDetails - unknown error" << std::endl;
    }
    return false;
}
