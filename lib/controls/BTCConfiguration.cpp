// The calibration table's layout: parse over the chip's CUs, hierarchy, selection, header and sample.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "access/ToolLog.h"
#include "controls/BTCControl.h"
#include "data/DataLayout.h"

namespace {

void Copy(char* destination, std::size_t capacity, const std::string& text)
{
    const std::size_t n = std::min(capacity - 1, text.size());
    std::memcpy(destination, text.data(), n);
    destination[n] = '\0';
}

bool Number(const std::string& text, std::int32_t& value)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    value = static_cast<std::int32_t>(std::min(std::strtol(text.c_str(), nullptr, 10), 0x7FFFFFFFL));
    return true;
}

// A bracketed label: its base and count (text after "]" dropped).
void Expand(const std::string& label, std::string& base, std::int32_t& count)
{
    const auto open = label.find('[');
    const auto close = label.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        base = label;
        count = 1;
        return;
    }
    base = hvx::data::TrimSpaces(label.substr(0, open)).substr(0, 79);
    count = static_cast<std::int32_t>(
        std::clamp(std::strtol(label.substr(open + 1, close - open - 1).c_str(), nullptr, 10),
                   -static_cast<long>(hvx::data::kMaxArrayCount), static_cast<long>(hvx::data::kMaxArrayCount)));
}

} // namespace

bool CBTCControl::ParseConfiguration()
{
    auto& debug = CToolLog::Instance().Debug;
    GetConfigStructure();
    if (!m_pConfigText) {
        debug << "CBTCControl::ParseConfigFile() : Configuring from internal info." << std::endl;
        return false;
    }
    m_nTotalSize = 0;
    m_nMaxParamSize = 0;
    const std::int32_t cus = GetCUCount();
    m_Descriptors.clear();
    std::int32_t number = 0;
    std::int64_t offset = 0;
    std::int32_t lineNumber = 0;
    auto fail = [&](const char* suffix, bool types = false) {
        debug << "CBTCControl::ParseConfiguration() : Error in line " << lineNumber << suffix << std::endl;
        if (types)
            debug << "'float','double','int#/uint#' (where # = 8,16,32,64),'char','bool','buffer[#bytes]'."
                  << std::endl;
        return false;
    };
    for (const char* const* text = m_pConfigText; *text && strnlen(*text, 3) > 2; ++text) {
        ++lineNumber;
        std::string line(*text, strnlen(*text, 1023));
        hvx::data::TrimTrailingBlanks(line);
        const auto marker = line.find("//$$");
        if (marker == std::string::npos)
            continue;
        const std::string annotation = line.substr(marker + 4);
        if (annotation.find("ASIC =") != std::string::npos || annotation.find("VERSION =") != std::string::npos ||
            line.find(';') == std::string::npos)
            continue;
        const std::string member = hvx::data::MemberName(line.substr(0, marker));
        if (member.empty())
            return fail(" - can't get variable name.");
        const auto c = hvx::data::SplitColumns(annotation);
        static const char* const kMissing[] = {
            " - tree label must not be empty.",      " - group label must not be empty.",
            " - sub-group label must be present.",   " - parameter label must not be empty.",
            " - number of CUs must be a number (0 - N).", " - index must be a number (0 - N).",
            " - column must be a number (0 - N).",   " - precision must be a number (0 - N)."};
        for (std::size_t i = 0; i < 4; ++i)
            if (c.size() <= i)
                return fail(kMissing[i]);
        std::int32_t values = 0, index = 0, column = 0, precision = 0;
        if (c.size() <= 4 || !Number(c[4], values))
            return fail(kMissing[4]);
        if (values > cus)
            return fail(" - number of values must be equal or less than number of CUs.");
        if (c.size() <= 5 || !Number(c[5], index))
            return fail(kMissing[5]);
        if (c.size() <= 6 || !Number(c[6], column))
            return fail(kMissing[6]);
        if (c.size() <= 7 || !Number(c[7], precision))
            return fail(kMissing[7]);
        hvx::data::TypeInfo type;
        bool bufferFormat = false;
        if (c.size() <= 8 || !hvx::data::LookupTypeWord(c[8], false, true, type, bufferFormat)) {
            if (bufferFormat)
                return fail(" - buffer variable must be of the following format: buffer_name[size_bytes] .");
            return fail(" - 'Variable Type' must be one of the following types (no pointers support):", true);
        }
        m_nMaxParamSize = std::max(m_nMaxParamSize, type.size);
        if (c.size() <= 9 || c[9].empty())
            return fail(" - parameter description must not be empty.");
        std::string subBase, paramBase;
        std::int32_t n = 1, m = 1;
        Expand(c[2].substr(0, 127), subBase, n);
        Expand(c[3].substr(0, 127), paramBase, m);
        if (n <= 0 || m <= 0)
            continue;
        if (offset + std::int64_t{n} * m * std::max(cus, 1) * type.size > hvx::data::kMaxTableBytes)
            return fail(" - array size out of range.");
        auto emit = [&](std::int32_t sub, std::int32_t param, std::int32_t cu) {
            BTCVariableDescriptor d{};
            Copy(d.TreeLabel, sizeof d.TreeLabel, c[0]);
            Copy(d.GroupLabel, sizeof d.GroupLabel, c[1]);
            d.Index = index;
            Copy(d.SubGroupLabel, sizeof d.SubGroupLabel,
                 n > 1 && !subBase.empty() ? subBase + std::to_string(sub) : subBase);
            Copy(d.ParameterLabel, sizeof d.ParameterLabel, m > 1 ? paramBase + std::to_string(param) : paramBase);
            Copy(d.CULabel, sizeof d.CULabel, "CU" + std::to_string(cu));
            d.VariableNumber = number;
            d.Column = column + cu;
            d.Precision = precision;
            Copy(d.VariableName, sizeof d.VariableName, member);
            d.Type = type.code;
            d.Size = type.size;
            d.Offset = static_cast<std::int32_t>(offset);
            Copy(d.Description, sizeof d.Description, c[9]);
            m_Descriptors.push_back(d);
        };
        auto advance = [&] {
            ++number;
            offset += type.size;
            m_nTotalSize += type.size;
        };
        if (values <= 1) {
            for (std::int32_t s = 0; s < n; ++s)
                for (std::int32_t p = 0; p < m; ++p) {
                    for (std::int32_t cu = 0; cu < cus; ++cu)
                        emit(s, p, cu);
                    advance();
                }
        } else {
            for (std::int32_t cu = 0; cu < cus; ++cu)
                for (std::int32_t s = 0; s < n; ++s)
                    for (std::int32_t p = 0; p < m; ++p) {
                        emit(s, p, cu);
                        advance();
                    }
        }
    }
    if (!InitBTCTrees())
        return false;
    m_ValueBuffer.assign(static_cast<std::size_t>(m_nMaxParamSize) + 4, 0);
    return true;
}

bool CBTCControl::InitBTCTrees()
{
    m_Groups.clear();
    m_GroupNames.clear();
    m_nWidestParameter = 0;
    if (m_Descriptors.empty())
        return false;
    for (const auto& d : m_Descriptors) {
        auto g = std::find(m_GroupNames.begin(), m_GroupNames.end(), d.GroupLabel);
        if (g == m_GroupNames.end()) {
            Group group;
            group.name = d.GroupLabel;
            group.index = d.Index;
            m_Groups.push_back(group);
            m_GroupNames.emplace_back(d.GroupLabel);
            g = m_GroupNames.end() - 1;
        }
        Group& group = m_Groups[static_cast<std::size_t>(g - m_GroupNames.begin())];
        ParameterList* list = &group.own;
        const std::string sub = hvx::data::TrimSpaces(d.SubGroupLabel);
        if (!sub.empty()) {
            auto s = std::find_if(group.subGroups.begin(), group.subGroups.end(),
                                  [&](const ParameterList& l) { return l.name == sub; });
            if (s == group.subGroups.end()) {
                group.subGroups.push_back(ParameterList{sub, {}, {}});
                s = group.subGroups.end() - 1;
            }
            list = &*s;
        }
        const Value value{d.CULabel, "0", d.Description, d.VariableNumber, d.Precision, d.Column + 1, false};
        auto p = std::find(list->names.begin(), list->names.end(), d.ParameterLabel);
        Parameter* parameter;
        if (p == list->names.end()) {
            list->parameters.push_back(Parameter{d.ParameterLabel, {value}, {d.CULabel}, {"0"}});
            list->names.emplace_back(d.ParameterLabel);
            parameter = &list->parameters.back();
        } else {
            parameter = &list->parameters[static_cast<std::size_t>(p - list->names.begin())];
            const auto at = static_cast<std::uint32_t>(d.Column + 1);
            if (at < parameter->values.size()) {
                parameter->values.insert(parameter->values.begin() + at, value);
                parameter->cuLabels.insert(parameter->cuLabels.begin() + at, d.CULabel);
                parameter->texts.insert(parameter->texts.begin() + at, "0");
            } else {
                parameter->values.push_back(value);
                parameter->cuLabels.emplace_back(d.CULabel);
                parameter->texts.emplace_back("0");
            }
        }
        m_nWidestParameter =
            std::max(m_nWidestParameter, static_cast<std::uint32_t>(parameter->values.size() + 1));
    }
    return true;
}

std::int32_t CBTCControl::GetVariableIndex(const char* name) const
{
    auto& debug = CToolLog::Instance().Debug;
    if (!name) {
        debug << "CBTCControl::GetVariableIndex() : Variable name is not specified." << std::endl;
        return -1;
    }
    if (m_Descriptors.empty()) {
        debug << "CBTCControl::GetVariableIndex() : Variables list is empty." << std::endl;
        return -1;
    }
    for (const auto& d : m_Descriptors)
        if (std::strcmp(d.VariableName, name) == 0)
            return d.VariableNumber;
    debug << "CBTCControl::GetVariableIndex() : Variable '" << name << "' not found in the list." << std::endl;
    return -1;
}

bool CBTCControl::GetParamConfigByIndex(std::int32_t index, BTCVariableDescriptor* destination) const
{
    if (!destination) {
        CToolLog::Instance().Error << "CBTCControl::GetParamConfigByIndex() : Parameter info destination is not "
                                      "specified."
                                   << std::endl;
        return false;
    }
    if (!IsValidIndex(index))
        return false;
    *destination = m_Descriptors[static_cast<std::size_t>(index)];
    return true;
}

bool CBTCControl::GetVariableName(std::int32_t index, char* destination) const
{
    if (!destination)
        return false;
    if (!IsValidIndex(index)) {
        destination[0] = '\0';
        return false;
    }
    std::strcpy(destination, m_Descriptors[static_cast<std::size_t>(index)].VariableName);
    return true;
}

std::int32_t CBTCControl::GetVariableOffsetBytes(std::int32_t index) const
{
    return IsValidIndex(index) ? m_Descriptors[static_cast<std::size_t>(index)].Offset : 0;
}

std::int32_t CBTCControl::GetVariableSize(std::int32_t index) const
{
    return IsValidIndex(index) ? m_Descriptors[static_cast<std::size_t>(index)].Size : 0;
}

bool CBTCControl::GetAllGroupNames(const char** names, std::int32_t* count) const
{
    if (!names || !count) {
        if (count)
            *count = 0;
        return false;
    }
    if (m_GroupNames.size() > 64) {
        *count = 0;
        return false;
    }
    for (std::size_t i = 0; i < m_GroupNames.size(); ++i)
        names[i] = m_GroupNames[i].c_str();
    *count = static_cast<std::int32_t>(m_GroupNames.size());
    return true;
}

bool CBTCControl::GetSelection(const char** names, std::int32_t* count) const
{
    if (!names || !count) {
        if (count)
            *count = 0;
        return false;
    }
    if (m_Groups.size() > 64)
        return false;
    std::int32_t n = 0;
    for (const auto& group : m_Groups)
        if (group.selected)
            names[n++] = group.name.c_str();
    *count = n;
    return true;
}

bool CBTCControl::SelectAllGroups(std::string* error)
{
    if (m_Groups.empty() || m_Descriptors.empty()) {
        if (error)
            *error = "device doesn't support any BTC groups";
        return false;
    }
    for (auto& d : m_Descriptors)
        d.Selected = true;
    for (auto& group : m_Groups)
        group.selected = true;
    return true;
}

bool CBTCControl::SetSelection(const char (*names)[64], std::int32_t count, std::string* error)
{
    if (error)
        error->clear();
    if (!names || count <= 0)
        return false;
    for (auto& d : m_Descriptors)
        d.Selected = false;
    for (auto& group : m_Groups)
        group.selected = false;
    bool all = true;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string name(names[i], strnlen(names[i], 64));
        const auto at = std::find(m_GroupNames.begin(), m_GroupNames.end(), name);
        if (at == m_GroupNames.end() || static_cast<std::size_t>(at - m_GroupNames.begin()) >= m_Groups.size()) {
            if (error)
                *error += "Selected group '" + name + "' is not supported by device \n";
            all = false;
            continue;
        }
        m_Groups[static_cast<std::size_t>(at - m_GroupNames.begin())].selected = true;
        for (auto& d : m_Descriptors)
            if (name == d.GroupLabel)
                d.Selected = true;
    }
    return all;
}

bool CBTCControl::GetHeader(std::string* out, const char* prefix)
{
    if (!out)
        return false;
    const bool perCU = GetCUCount() > 1;
    std::string header;
    bool first = true;
    for (const auto& d : m_Descriptors) {
        if (!d.Selected)
            continue;
        header += first ? "" : ",";
        first = false;
        header += std::string(prefix ? prefix : "") + " " + d.GroupLabel + " ";
        if (d.SubGroupLabel[0])
            header += std::string(d.SubGroupLabel) + " ";
        header += std::string(d.ParameterLabel) + " ";
        if (perCU)
            header += d.CULabel;
    }
    *out = header;
    return true;
}

bool CBTCControl::GetSample(std::string* out)
{
    if (!out)
        return false;
    RequestDataSnapshot();
    std::string sample;
    bool first = true;
    for (std::int32_t i = 0; i < GetVariableCount(); ++i) {
        if (!m_Descriptors[static_cast<std::size_t>(i)].Selected)
            continue;
        BTCVariableDescriptor d{};
        if (!GetParamConfigByIndex(i, &d)) {
            CToolLog::Instance().Error << "CBTCControl::GetSample() : failed to read configuration of variable with "
                                          "index="
                                       << i << "!" << std::endl;
            return false;
        }
        std::uint8_t value[hvx::data::kMaxBufferBytes / 4096 + 16] = {};
        std::vector<std::uint8_t> large;
        std::uint8_t* into = value;
        if (static_cast<std::size_t>(d.Size) > sizeof value) {
            large.assign(static_cast<std::size_t>(d.Size), 0);
            into = large.data();
        }
        if (!GetVariableValue(i, into)) {
            CToolLog::Instance().Error << "CBTCControl::GetSample() : failed to read value of variable with index="
                                       << i << "!" << std::endl;
            return false;
        }
        char text[hvx::data::kValueTextCapacity];
        if (!hvx::data::FormatValue(d.Type, d.Precision, into, d.Size, text, sizeof text))
            text[0] = '\0';
        if (!first)
            sample += ',';
        sample += text;
        first = false;
    }
    *out = sample;
    return true;
}
