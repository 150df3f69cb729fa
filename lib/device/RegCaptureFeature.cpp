// Golden-file features: the feature and expression lines, taking a sample into the item references, and
// applying it to a feature's per-state results.
#include "device/RegCaptureFeature.h"

#include <cctype>

#include "access/ToolLog.h"
#include "device/RegCaptureControl.h"

CRegCaptureFeature::CRegCaptureFeature(const std::string& featureName, std::int32_t featureType,
                                       std::int32_t stateCount, std::int32_t domain)
    : name(featureName), type(featureType), states(stateCount), captureInfo(domain)
{
    ResetResults();
}

void CRegCaptureFeature::ResetResults()
{
    for (auto& list : m_results)
        list.assign(states > 0 ? static_cast<std::size_t>(states) : 0, FeatureStateResult{});
}

namespace {
// Result lists are declared SCLK, MCLK, VDDC, PCIE, JOQ, JEZ, SAMU, ACP; capture domains number SCLK 0,
// MCLK 1, PCIE 2, VDDC 3, JOQ 4 ...
std::size_t listIndex(std::int32_t captureInfo)
{
    switch (captureInfo) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    case 4: return 4;
    case 5: return 5;
    case 6: return 6;
    case 7: return 7;
    default: return 0;
    }
}
} // namespace

std::vector<FeatureStateResult>& CRegCaptureFeature::ListOf(std::int32_t domain)
{
    return m_results[listIndex(domain)];
}

const std::vector<FeatureStateResult>& CRegCaptureFeature::ListOf(std::int32_t domain) const
{
    return m_results[listIndex(domain)];
}

FeatureStateResult CRegCaptureFeature::GetStateResult(std::int32_t domain, std::uint32_t state) const
{
    const auto& list = ListOf(domain);
    return state < list.size() ? list[state] : FeatureStateResult{};
}

bool CRegCaptureFeature::ApplyVals(std::int32_t state, std::int32_t domain)
{
    if (state < 0 || state >= states) {
        CToolLog::Instance().Error << "CRegCaptureFeature::ApplyVals() : dpm_state invalid!! dpm_state = " << state
                                   << std::endl;
        return false;
    }
    bool allTrue = true, invalid = false;
    std::uint64_t sum = 0;
    for (FeatureExpression& expression : expressions) {
        const CaptureItemRef& ref = *expression.ref;
        if (expression.op == EXPRESSION_EQUAL)
            expression.result = ref.value == expression.refValue;
        else if (expression.op == EXPRESSION_NOT_EQUAL)
            expression.result = ref.value != expression.refValue;
        else
            expression.result = true;
        allTrue = allTrue && expression.result;
        invalid = invalid || !ref.valid;
        sum += ref.value;
    }
    auto& list = ListOf(domain);
    if (static_cast<std::size_t>(state) >= list.size())
        return false;
    FeatureStateResult& record = list[static_cast<std::size_t>(state)];
    if (record.samples == 0) {
        switch (type) {
        case FEATURE_ENABLED: record.status = invalid ? 3 : (allTrue ? 0 : 1); break;
        case FEATURE_AVERAGE:
            record.value = sum;
            record.allValid = !invalid;
            break;
        case FEATURE_VALUE:
            record.value = sum;
            record.changes = 0;
            record.allValid = !invalid;
            break;
        default: break;
        }
    } else {
        switch (type) {
        case FEATURE_ENABLED:
            if (invalid)
                record.status = 3;
            else if (record.status == 0 && !allTrue)
                record.status = 2;
            else if (record.status == 1 && allTrue)
                record.status = 2;
            break;
        case FEATURE_AVERAGE:
            record.value += sum;
            if (invalid)
                record.allValid = false;
            break;
        case FEATURE_VALUE:
            if (sum != record.value)
                ++record.changes;
            if (invalid)
                record.allValid = false;
            break;
        default: break;
        }
    }
    ++record.samples;
    ++sampleCount;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The control's golden-file line interpreters.

namespace {

// Feature-line tokens: blanks, newlines and carriage returns separate; quotes of either kind open a part
// that runs to the next quote of either kind.
std::vector<std::string> featureTokens(const std::string& line)
{
    std::vector<std::string> tokens;
    std::string token;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"' || c == '\'') {
            quoted = !quoted;
            any = true;
            continue;
        }
        if (!quoted && (c == ' ' || c == '\n' || c == '\r')) {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
            any = false;
            continue;
        }
        token += c;
    }
    (void)any;
    if (!token.empty())
        tokens.push_back(token);
    return tokens;
}

// The register text of an expression line: up to the first "==", else the first "!=", else all.
std::string stripComparison(const std::string& line)
{
    auto at = line.find("==");
    if (at == std::string::npos)
        at = line.find("!=");
    return at == std::string::npos ? line : line.substr(0, at);
}

} // namespace

CRegCaptureFeature* CRegCaptureControl::AddFeature(const std::string& line, std::uint32_t captureInfo)
{
    auto& log = CToolLog::Instance();
    const std::vector<std::string> tokens = featureTokens(line);
    if (tokens.size() >= 2 && tokens[1] != ":") {
        log.Error << "CRegCaptureControl::AddFeature() - unexpected token \"" << tokens[1] << "\" instead of \":\""
                  << std::endl;
        return nullptr;
    }
    if (tokens.size() < 3) {
        log.Error << "CRegCaptureControl::AddFeature() - not enough tokens detected = " << tokens.size() << std::endl;
        return nullptr;
    }
    std::int32_t type = -1;
    if (tokens[2] == "ENABLED")
        type = FEATURE_ENABLED;
    else if (tokens[2] == "AVERAGE")
        type = FEATURE_AVERAGE;
    else if (tokens[2] == "VALUE")
        type = FEATURE_VALUE;
    else {
        log.Error << "CRegCaptureControl::AddFeature() - feature type not recognized : " << tokens[2] << std::endl;
        return nullptr;
    }
    m_features.push_back(std::make_unique<CRegCaptureFeature>(
        tokens[0], type, static_cast<std::int32_t>(nDPMStates[captureInfo & 7]), static_cast<std::int32_t>(captureInfo)));
    return m_features.back().get();
}

bool CRegCaptureControl::AddRegisterExpression(const std::string& line, CaptureItemRef& ref)
{
    auto& log = CToolLog::Instance();
    if (!InitRegExpEval()) {
        log.Error << "CRegCaptureControl::AddRegisterExpression - Fatal error : m_pRegExpEval not available"
                  << std::endl;
        return false;
    }
    const std::string text = stripComparison(line);
    std::uint32_t space = 0, offset = 0, start = 0, end = 0;
    if (!m_pRegExpEval->RetrieveRegisterDetails(text, space, offset, start, end)) {
        log.Error << "Failed to retrieve register details about \"" << line << "\"" << std::endl;
        return false;
    }
    ref.id = CAPTURE_ITEM_REGISTER;
    ref.space = space;
    ref.offset = offset;
    ref.fieldStart = start;
    ref.fieldEnd = end;
    ref.name = text;
    log.Debug << "CRegCaptureControl::AddRegisterExpression() - added new register entry, regspace = " << std::hex
              << space << ", offset = 0x" << offset << std::dec << std::endl;
    return true;
}

bool CRegCaptureControl::AddExpression(CRegCaptureFeature* feature, const std::string& line)
{
    auto& log = CToolLog::Instance();
    if (!feature)
        return false;
    const std::vector<std::string> tokens = CaptureTokens(line, ";:.!=");
    if (tokens.empty())
        return false;
    auto ref = std::make_unique<CaptureItemRef>();
    if (tokens[0] == "GPUINFO") {
        if (tokens.size() < 3 || tokens[1] != ":")
            return false;
        std::uint32_t id = 0;
        if (!GpuInfoIdOf(tokens[2], id))
            return false;
        ref->id = id;
        ref->name = tokens[2];
    } else if (tokens[0] == "REGISTRY") {
        if (tokens.size() < 3 || tokens[1] != ":")
            return false;
        std::uint32_t id = 0;
        if (!m_registryMap.FindId(tokens[2], id)) {
            log.Error << "cannot find registry entry for : " << tokens[2] << std::endl;
            return false;
        }
        ref->id = CAPTURE_ITEM_REGISTRY;
        ref->space = id;
        ref->name = tokens[2];
        log.Debug << "Registry Name : " << tokens[2] << ", ID = " << id << std::endl;
    } else if (!AddRegisterExpression(line, *ref)) {
        log.Error << "CRegCaptureControl::AddExpression - failed to add register expression : " << line << std::endl;
        return false;
    }
    ref->value = 0;
    ref->prevValue = 0;
    log.Debug << "Adding Item Def : id = " << ref->id << ", name = " << ref->name << std::endl;
    m_refs.push_back(std::move(ref));
    CaptureItemRef* kept = m_refs.back().get();

    FeatureExpression expression;
    expression.ref = kept;
    if (feature->type != FEATURE_ENABLED) {
        feature->expressions.push_back(expression);
        return true;
    }
    // The comparison operator: "!=" not equal; "=" or "==" equal. Other tokens before it belong to the
    // register expression.
    std::size_t i = 1;
    bool found = false;
    while (i < tokens.size()) {
        if (tokens[i] == "!") {
            if (i + 1 < tokens.size() && tokens[i + 1] == "=") {
                expression.op = EXPRESSION_NOT_EQUAL;
                i += 2;
                found = true;
                break;
            }
            i += 2;
            continue;
        }
        if (tokens[i] == "=") {
            expression.op = EXPRESSION_EQUAL;
            ++i;
            if (i < tokens.size() && tokens[i] == "=")
                ++i;
            found = true;
            break;
        }
        ++i;
    }
    if (!found)
        return false;
    if (i >= tokens.size()) {
        log.Error << "CRegCaptureControl::AddExpression() - expression appears to be missing reference value : " << line
                  << std::endl;
        return false;
    }
    const std::string& token = tokens[i];
    auto notNumber = [&] {
        log.Error << "CRegCaptureControl::AddExpression() - value specified is neither hex nor decimal : " << token
                  << std::endl;
        return false;
    };
    std::uint64_t value = 0;
    const auto hex = token.find("0x");
    if (hex != std::string::npos) {
        const std::string digits = token.substr(hex + 2);
        if (digits.empty())
            return notNumber();
        for (char c : digits) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return notNumber();
            value = (value << 4) | static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(c))
                                                                  ? c - '0'
                                                                  : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10));
            value &= 0xFFFFFFFFull;
        }
    } else {
        for (char c : token) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return notNumber();
            value = (value * 10 + static_cast<std::uint64_t>(c - '0')) & 0xFFFFFFFFull;
        }
    }
    expression.refValue = static_cast<std::uint32_t>(value);
    feature->expressions.push_back(expression);
    return true;
}

bool CRegCaptureControl::ProcessSamples(DPMStateSample* states, std::uint32_t& captureInfo)
{
    auto& log = CToolLog::Instance();
    auto matches = [](const CaptureItemRef& ref, const CaptureItemDef& item) {
        if (ref.id == CAPTURE_ITEM_REGISTER)
            return item.id == CAPTURE_ITEM_REGISTER && item.space == ref.space && item.offset == ref.offset;
        if (ref.id == CAPTURE_ITEM_REGISTRY)
            return item.id == CAPTURE_ITEM_REGISTRY && item.space == ref.space;
        return item.id == ref.id;
    };
    auto take = [](CaptureItemRef& ref, std::uint32_t word) {
        std::uint32_t value = word;
        bool valid = true;
        if (ref.id == CAPTURE_ITEM_REGISTER) {
            const std::uint32_t mask = RegBitMask(ref.fieldStart, ref.fieldEnd);
            value = ref.fieldStart < 32 ? (word & mask) >> ref.fieldStart : 0;
        } else if (ref.id == CAPTURE_ITEM_REGISTRY) {
            valid = word != kNoValue;
        }
        ref.prevValue = ref.value;
        ref.value = value;
        ref.valid = valid;
    };
    for (auto& owned : m_refs) {
        CaptureItemRef& ref = *owned;
        bool found = false;
        for (std::size_t i = 0; i < m_vCaptureItemDef.size() && 3 + i < m_periodicBuffer.size(); ++i)
            if (matches(ref, m_vCaptureItemDef[i])) {
                take(ref, m_periodicBuffer[3 + i]);
                found = true;
                break;
            }
        if (found)
            continue;
        log.Debug << "ProcessSamples() - item id = " << ref.id << ", name = " << ref.name
                  << " not found in periodic capture buffer." << std::endl;
        for (std::size_t i = 0; i < m_vOneTimeItemDef.size() && 3 + i < m_oneTimeBuffer.size(); ++i)
            if (matches(ref, m_vOneTimeItemDef[i])) {
                take(ref, m_oneTimeBuffer[3 + i]);
                found = true;
                break;
            }
        if (!found) {
            log.Error << "CRegCaptureControl::ProcessSamples() - cound not find logged data for item : id = " << ref.id
                      << ", name = " << ref.name << std::endl;
            ref.valid = false;
        }
    }
    // Holders by capture domain: SCLK, MCLK, PCIE, JOQ, JEZ, SAMU, ACP.
    auto holderOf = [](std::uint32_t domain) -> int {
        switch (domain) {
        case 0: return 0;
        case 1: return 1;
        case 2: return 2;
        case 4: return 3;
        case 5: return 4;
        case 6: return 5;
        case 7: return 6;
        default: return -1;
        }
    };
    bool result = false;
    for (std::size_t i = 0; i < m_vCaptureItemDef.size() && 3 + i < m_periodicBuffer.size(); ++i) {
        const CaptureItemDef& item = m_vCaptureItemDef[i];
        log.Debug << "ProcessSamples() - looking for dpm_state, item id = " << item.id << ", regoffset = 0x"
                  << std::hex << item.offset << std::dec << std::endl;
        if (item.id != CAPTURE_ITEM_DPM_STATE)
            continue;
        const std::uint32_t domain = item.captureInfo & 7;
        captureInfo = domain;
        const std::uint32_t word = m_periodicBuffer[3 + i];
        const int holder = holderOf(domain);
        if (holder >= 0) {
            states[holder].state = static_cast<std::int32_t>(word);
            states[holder].valid = true;
            log.Debug << "ProcessSamples() - dpm_state = " << static_cast<std::int32_t>(word) << std::endl;
        }
        if (word < nDPMStates[domain])
            result = true;
    }
    return result;
}
