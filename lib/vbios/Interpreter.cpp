// The command-table interpreter: decode, operand fetch and store, the handlers, the call table and the
// indirect-access programs. Every byte it reads is checked against the image and the table it belongs to.
#include "vbios/Interpreter.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "access/ToolLog.h"
#include "platform/Platform.h"
#include "vbios/VbiosServices.h"

namespace {
std::mutex g_limitsMutex;
BranoxRunLimits g_limits;

constexpr std::int32_t kEnterTable = 1;
constexpr std::int32_t kTableEnd = 16;
} // namespace

BranoxRunLimits GetBranoxRunLimits()
{
    std::lock_guard<std::mutex> guard(g_limitsMutex);
    return g_limits;
}

void SetBranoxRunLimits(const BranoxRunLimits& limits)
{
    std::lock_guard<std::mutex> guard(g_limitsMutex);
    g_limits = limits;
}

namespace vestrel {

using Handler = void (*)(BranoxInterpreterState&);

struct CallTableEntry {
    Handler handler;
    std::uint8_t kind;
    std::uint8_t step;
};

const std::uint8_t SourceAlignmentShift[8] = {0, 0, 8, 16, 0, 8, 16, 24};
const std::uint32_t AlignmentMask[8] = {0xFFFFFFFFu, 0xFFFFu, 0xFFFFu, 0xFFFFu, 0xFFu, 0xFFu, 0xFFu, 0xFFu};
const std::uint8_t DestinationAlignmentShift[4] = {0, 8, 16, 24};

} // namespace vestrel

namespace {

using vestrel::AlignmentMask;
using vestrel::DestinationAlignmentShift;
using vestrel::SourceAlignmentShift;

// Stops the run with a code and one Error line naming the table.
void fail(BranoxInterpreterState& s, std::int32_t code, const char* cause)
{
    if (s.resultCode > 1 && s.resultCode != kTableEnd)
        return; // the first failure is the one reported
    s.resultCode = code;
    CToolLog::Instance().Error << "RunCommandTable() - command table " << (s.frame ? s.frame->tableIndex : s.calledTable)
                               << " stopped at image offset 0x" << std::hex << s.currentInstruction << std::dec
                               << ": " << cause << ", result = " << code << std::endl;
}

bool failed(const BranoxInterpreterState& s)
{
    return s.resultCode > 1 && s.resultCode != kTableEnd;
}

// Instruction bytes: inside the current table.
bool fetch8(BranoxInterpreterState& s, std::uint8_t& value)
{
    if (s.frame->ip + 1u > s.frame->tableEnd || !s.image.read8(s.frame->ip, value)) {
        fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "instruction runs past the end of the table");
        return false;
    }
    ++s.frame->ip;
    return true;
}

bool fetch16(BranoxInterpreterState& s, std::uint16_t& value)
{
    if (s.frame->ip + 2u > s.frame->tableEnd || !s.image.read16(s.frame->ip, value)) {
        fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "instruction runs past the end of the table");
        return false;
    }
    s.frame->ip += 2;
    return true;
}

bool fetch32(BranoxInterpreterState& s, std::uint32_t& value)
{
    if (s.frame->ip + 4u > s.frame->tableEnd || !s.image.read32(s.frame->ip, value)) {
        fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "instruction runs past the end of the table");
        return false;
    }
    s.frame->ip += 4;
    return true;
}

// An immediate of 4, 2 or 1 bytes by source alignment.
bool fetchImmediate(BranoxInterpreterState& s, std::uint8_t alignment, std::uint32_t& value)
{
    if (alignment == 0)
        return fetch32(s, value);
    if (alignment <= 3) {
        std::uint16_t v = 0;
        if (!fetch16(s, v))
            return false;
        value = v;
        return true;
    }
    std::uint8_t v = 0;
    if (!fetch8(s, v))
        return false;
    value = v;
    return true;
}

// ---- Work space and interpreter registers ----

std::uint32_t* workWord(BranoxInterpreterState& s, std::uint32_t index)
{
    if (index >= s.frame->workWords) {
        fail(s, BRANOX_RESULT_BAD_INDEX, "work-space index beyond the table's work space");
        return nullptr;
    }
    return &s.frame->workSpace[index];
}

std::uint32_t readWork(BranoxInterpreterState& s, std::uint32_t index)
{
    if (index < 0x40) {
        const std::uint32_t* word = workWord(s, index);
        return word ? *word : 0;
    }
    switch (index) {
    case 0x40:
        return s.resultLow;
    case 0x41:
        return s.resultHigh;
    case 0x42:
        return s.dataTableBase;
    case 0x43:
        return 0;
    case 0x44:
        return 1u << (s.shiftCount % 32);
    case 0x45:
        return ~(1u << (s.shiftCount % 32));
    case 0x46:
        return s.fbWindow;
    case 0x47:
        return s.indirectArgument;
    case 0x48:
        return s.registerBase;
    default:
        return 0;
    }
}

void writeWork(BranoxInterpreterState& s, std::uint32_t index, std::uint32_t value)
{
    if (index < 0x40) {
        if (std::uint32_t* word = workWord(s, index))
            *word = value;
        return;
    }
    switch (index) {
    case 0x40:
        s.resultLow = value;
        break;
    case 0x41:
        s.resultHigh = value;
        break;
    case 0x42:
        s.dataTableBase = static_cast<std::uint16_t>(value);
        break;
    case 0x43:
        s.shiftCount = static_cast<std::uint8_t>(value);
        break;
    case 0x46:
        s.fbWindow = value;
        break;
    case 0x47:
        s.indirectArgument = static_cast<std::uint16_t>(value);
        break;
    case 0x48:
        s.registerBase = static_cast<std::uint16_t>(value);
        break;
    default:
        break;
    }
}

std::uint32_t* paramWord(BranoxInterpreterState& s, std::uint32_t index)
{
    if (s.exec->parameterSpace == nullptr || s.parameterWords == 0) {
        fail(s, BRANOX_RESULT_BAD_INDEX, "parameter access in a run without parameter space");
        return nullptr;
    }
    const std::uint64_t word = static_cast<std::uint64_t>(s.parameterOffset) + index;
    if (word >= s.parameterWords) {
        fail(s, BRANOX_RESULT_BAD_INDEX, "parameter index beyond the caller's parameter space");
        return nullptr;
    }
    return &s.exec->parameterSpace[word];
}

// ---- Registers ----

std::uint32_t readRegister(BranoxInterpreterState& s, std::uint8_t alignment)
{
    if (s.ioMode == 1)
        return alignment == 0 ? ReadPCIReg32(s) : alignment <= 3 ? ReadPCIReg16(s) : ReadPCIReg8(s);
    if (s.ioMode == 2)
        return alignment == 0 ? ReadSysIOReg32(s) : alignment <= 3 ? ReadSysIOReg16(s) : ReadSysIOReg8(s);
    if (s.indirectProgram == 0)
        return HWServDiag::ReadReg32(s);
    s.indirectAccumulator = s.indirectProgram;
    return RunIndirectProgram(s);
}

void writeRegister(BranoxInterpreterState& s)
{
    const std::uint8_t alignment = s.sourceAlignment;
    if (s.ioMode == 1) {
        alignment == 0 ? WritePCIReg32(s) : alignment <= 3 ? WritePCIReg16(s) : WritePCIReg8(s);
        return;
    }
    if (s.ioMode == 2) {
        alignment == 0 ? WriteSysIOReg32(s) : alignment <= 3 ? WriteSysIOReg16(s) : WriteSysIOReg8(s);
        return;
    }
    if (s.indirectProgram == 0) {
        // Register 0 takes a byte address: a dword index from the table is scaled once.
        if (s.operandIndex == 0)
            s.destinationValue *= 4u;
        HWServDiag::WriteReg32(s);
        return;
    }
    s.indirectAccumulator = s.indirectProgram + 128u;
    RunIndirectProgram(s);
}

// ---- Operand fetch by kind ----

// Reads the destination operand (advancing over it); its index is kept for the store.
bool getDestination(BranoxInterpreterState& s, std::uint32_t& value)
{
    switch (s.destinationKind) {
    case 0: {
        std::uint16_t index = 0;
        if (!fetch16(s, index))
            return false;
        s.operandIndex = index + s.registerBase;
        value = readRegister(s, s.sourceAlignment);
        return !failed(s);
    }
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        std::uint8_t index = 0;
        if (!fetch8(s, index))
            return false;
        if (s.destinationKind == 1) {
            s.operandIndex = index;
            const std::uint32_t* word = paramWord(s, index);
            value = word ? *word : 0;
        } else if (s.destinationKind == 2) {
            s.operandIndex = index;
            value = readWork(s, index);
        } else if (s.destinationKind == 3) {
            s.operandIndex = index + s.fbWindow / 4;
            value = HWServDiag::ReadFrameBuffer32(s);
        } else {
            s.operandIndex = index;
            value = s.destinationKind == 4 ? ReadPLL32(s) : ReadMC32(s);
        }
        return !failed(s);
    }
    default:
        return false;
    }
}

bool skipDestination(BranoxInterpreterState& s)
{
    if (s.destinationKind == 0) {
        std::uint16_t ignored = 0;
        return fetch16(s, ignored);
    }
    std::uint8_t ignored = 0;
    return fetch8(s, ignored);
}

// Reads the source operand; an immediate narrows the source alignment to its own width.
bool getSource(BranoxInterpreterState& s, std::uint32_t& value)
{
    switch (s.sourceKind) {
    case 0: {
        std::uint16_t index = 0;
        if (!fetch16(s, index))
            return false;
        s.operandIndex = index + s.registerBase;
        value = readRegister(s, s.sourceAlignment);
        break;
    }
    case 1:
    case 2:
    case 3:
    case 6:
    case 7: {
        std::uint8_t index = 0;
        if (!fetch8(s, index))
            return false;
        if (s.sourceKind == 1) {
            s.operandIndex = index;
            const std::uint32_t* word = paramWord(s, index);
            value = word ? *word : 0;
        } else if (s.sourceKind == 2) {
            s.operandIndex = index;
            value = readWork(s, index);
        } else if (s.sourceKind == 3) {
            s.operandIndex = index + s.fbWindow / 4;
            value = HWServDiag::ReadFrameBuffer32(s);
        } else {
            s.operandIndex = index;
            value = s.sourceKind == 6 ? ReadPLL32(s) : ReadMC32(s);
        }
        break;
    }
    case 4: {
        std::uint16_t offset = 0;
        if (!fetch16(s, offset))
            return false;
        const std::uint64_t at = static_cast<std::uint64_t>(offset) + s.dataTableBase;
        if (!s.image.read32(at, value)) {
            fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "data operand outside the image");
            return false;
        }
        break;
    }
    case 5: {
        if (!fetchImmediate(s, s.sourceAlignment, value))
            return false;
        s.operandIndex = value;
        s.sourceAlignment = s.sourceAlignment == 0 ? 0 : s.sourceAlignment <= 3 ? 1 : 4;
        break;
    }
    default:
        return false;
    }
    return !failed(s);
}

// Stores the destination value to the destination operand right after the attribute byte.
void putDestination(BranoxInterpreterState& s)
{
    const std::uint32_t at = s.currentInstruction + 2;
    switch (s.destinationKind) {
    case 0: {
        std::uint16_t index = 0;
        if (!s.image.read16(at, index)) {
            fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "destination operand outside the image");
            return;
        }
        s.operandIndex = index + s.registerBase;
        writeRegister(s);
        return;
    }
    default: {
        std::uint8_t index = 0;
        if (!s.image.read8(at, index)) {
            fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "destination operand outside the image");
            return;
        }
        s.operandIndex = index;
        if (s.destinationKind == 1) {
            if (std::uint32_t* word = paramWord(s, index))
                *word = s.destinationValue;
        } else if (s.destinationKind == 2) {
            writeWork(s, index, s.destinationValue);
        } else if (s.destinationKind == 3) {
            s.operandIndex = index + s.fbWindow / 4;
            HWServDiag::WriteFrameBuffer32(s);
        } else if (s.destinationKind == 4) {
            WritePLL32(s);
        } else {
            WriteMC32(s);
        }
        return;
    }
    }
}

// ---- Handlers ----

std::uint32_t sourceField(const BranoxInterpreterState& s)
{
    return (s.sourceValue >> SourceAlignmentShift[s.sourceAlignment]) & AlignmentMask[s.sourceAlignment];
}
std::uint32_t placed(const BranoxInterpreterState& s)
{
    return sourceField(s) << DestinationAlignmentShift[s.destinationAlignment];
}
std::uint32_t fieldMask(const BranoxInterpreterState& s)
{
    return AlignmentMask[s.sourceAlignment] << DestinationAlignmentShift[s.destinationAlignment];
}
std::uint32_t destinationField(const BranoxInterpreterState& s)
{
    return (s.destinationValue >> DestinationAlignmentShift[s.destinationAlignment]) &
           AlignmentMask[s.sourceAlignment];
}

// Destination and source in that order.
bool operands(BranoxInterpreterState& s)
{
    return getDestination(s, s.destinationValue) && getSource(s, s.sourceValue);
}

void opMove(BranoxInterpreterState& s)
{
    if (s.sourceAlignment == 0) {
        if (!skipDestination(s) || !getSource(s, s.sourceValue))
            return;
        s.destinationValue = s.sourceValue;
    } else {
        if (!operands(s))
            return;
        s.destinationValue = (s.destinationValue & ~fieldMask(s)) | placed(s);
    }
    putDestination(s);
}

template <int Op> void opCombine(BranoxInterpreterState& s)
{
    if (!operands(s))
        return;
    const std::uint32_t p = placed(s);
    std::uint32_t& d = s.destinationValue;
    switch (Op) {
    case 0:
        d &= p | ~fieldMask(s);
        break;
    case 1:
        d |= p;
        break;
    case 2:
        d ^= p;
        break;
    case 3:
        d += p;
        break;
    case 4:
        d -= p;
        break;
    case 5:
        d <<= (p % 32);
        break;
    case 6:
        d >>= (p % 32);
        break;
    }
    putDestination(s);
}

template <bool Left> void opShiftField(BranoxInterpreterState& s)
{
    std::uint8_t count = 0;
    if (!getDestination(s, s.destinationValue) || !fetch8(s, count))
        return;
    const std::uint32_t f = AlignmentMask[s.sourceAlignment] << SourceAlignmentShift[s.sourceAlignment];
    const std::uint32_t inField = s.destinationValue & f;
    const std::uint32_t moved = Left ? inField << (count % 32) : inField >> (count % 32);
    s.destinationValue = (s.destinationValue & ~f) | (moved & f);
    putDestination(s);
}

void opClear(BranoxInterpreterState& s)
{
    if (!getDestination(s, s.destinationValue))
        return;
    s.destinationValue &= ~(AlignmentMask[s.sourceAlignment] << SourceAlignmentShift[s.sourceAlignment]);
    putDestination(s);
}

void opMask(BranoxInterpreterState& s)
{
    const std::uint8_t alignment = s.sourceAlignment;
    std::uint32_t mask = 0;
    if (!getDestination(s, s.destinationValue) || !fetchImmediate(s, alignment, mask))
        return;
    if (!getSource(s, s.sourceValue))
        return;
    s.sourceAlignment = alignment; // the attribute's own alignment applies, immediate or not
    const std::uint32_t shift = DestinationAlignmentShift[s.destinationAlignment];
    const std::uint32_t fm = AlignmentMask[alignment] << shift;
    const std::uint32_t placedMask = (mask & AlignmentMask[alignment]) << shift;
    const std::uint32_t value = ((s.sourceValue >> SourceAlignmentShift[alignment]) & AlignmentMask[alignment]);
    s.destinationValue = (s.destinationValue & (placedMask | ~fm)) | (value << shift);
    putDestination(s);
}

void opMul(BranoxInterpreterState& s)
{
    if (!operands(s))
        return;
    s.resultLow = destinationField(s) * sourceField(s);
}

void opDiv(BranoxInterpreterState& s)
{
    if (!operands(s))
        return;
    const std::uint32_t divisor = sourceField(s);
    if (divisor == 0) {
        fail(s, BRANOX_RESULT_DIVIDE_BY_ZERO, "division by zero");
        return;
    }
    const std::uint32_t dividend = destinationField(s);
    s.resultLow = dividend / divisor;
    s.resultHigh = dividend % divisor;
}

void opMul64(BranoxInterpreterState& s)
{
    if (!operands(s))
        return;
    const std::uint64_t product = static_cast<std::uint64_t>(destinationField(s)) * sourceField(s);
    s.resultLow = static_cast<std::uint32_t>(product);
    s.resultHigh = static_cast<std::uint32_t>(product >> 32);
}

void opDiv64(BranoxInterpreterState& s)
{
    if (!operands(s))
        return;
    const std::uint32_t divisor = sourceField(s);
    if (divisor == 0) {
        fail(s, BRANOX_RESULT_DIVIDE_BY_ZERO, "division by zero");
        return;
    }
    const std::uint64_t dividend = static_cast<std::uint64_t>(s.resultHigh) << 32 | destinationField(s);
    const std::uint64_t quotient = dividend / divisor;
    s.resultLow = static_cast<std::uint32_t>(quotient);
    s.resultHigh = static_cast<std::uint32_t>(quotient >> 32);
}

void opCompare(BranoxInterpreterState& s)
{
    if (!operands(s))
        return;
    const std::uint32_t d = destinationField(s), v = sourceField(s);
    s.compareResult = d == v ? 1 : d < v ? 0 : 2;
}

void opTest(BranoxInterpreterState& s)
{
    if (!operands(s))
        return;
    s.compareResult = (destinationField(s) & sourceField(s)) == 0 ? 1 : 3;
}

void opSelectMmio(BranoxInterpreterState& s)
{
    std::uint16_t value = 0;
    ++s.frame->ip;
    if (!fetch16(s, value))
        return;
    s.ioMode = 0;
    s.indirectProgram = static_cast<std::uint8_t>(value);
}

void opSelectPort(BranoxInterpreterState& s)
{
    ++s.frame->ip;
    s.ioMode = s.destinationKind; // the kind byte carries the I/O mode
}

void opSetRegisterBase(BranoxInterpreterState& s)
{
    std::uint16_t value = 0;
    ++s.frame->ip;
    if (fetch16(s, value))
        s.registerBase = value;
}

void opSetFbWindow(BranoxInterpreterState& s)
{
    if (getSource(s, s.sourceValue))
        s.fbWindow = sourceField(s);
}

void opSelectDataTable(BranoxInterpreterState& s)
{
    std::uint8_t n = 0;
    ++s.frame->ip;
    if (!fetch8(s, n))
        return;
    if (n == 0) {
        s.dataTableBase = 0;
    } else if (n == 0xFF) {
        s.dataTableBase = static_cast<std::uint16_t>(s.frame->tableStart);
    } else {
        std::uint16_t entry = 0;
        if (!s.image.masterDataEntry(n, entry)) {
            fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "master data entry outside the image");
            return;
        }
        s.dataTableBase = entry;
    }
}

bool jumpTo(BranoxInterpreterState& s, std::uint16_t target)
{
    if (target < kBranoxCmdTableHeaderSize || s.frame->tableStart + target >= s.frame->tableEnd) {
        fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "jump target outside the table");
        return false;
    }
    s.frame->ip = s.frame->tableStart + target;
    return true;
}

void opSwitch(BranoxInterpreterState& s)
{
    const std::uint8_t alignment = s.sourceAlignment;
    if (!getSource(s, s.sourceValue))
        return;
    const std::uint32_t value = sourceField(s);
    for (;;) {
        std::uint16_t marker = 0;
        if (s.frame->ip + 2u <= s.frame->tableEnd && s.image.read16(s.frame->ip, marker) && marker == 0x5A5A) {
            s.frame->ip += 2;
            return;
        }
        std::uint8_t lead = 0;
        if (!fetch8(s, lead))
            return;
        if (lead != 0x63) {
            fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "malformed SWITCH case list");
            return;
        }
        std::uint32_t caseValue = 0;
        std::uint16_t target = 0;
        if (!fetchImmediate(s, alignment, caseValue) || !fetch16(s, target))
            return;
        if (caseValue == value) {
            jumpTo(s, target);
            return;
        }
    }
}

void opJump(BranoxInterpreterState& s)
{
    std::uint16_t target = 0;
    ++s.frame->ip;
    if (!fetch16(s, target))
        return;
    const std::uint8_t r = s.compareResult;
    bool take = false;
    switch (s.image.data[s.currentInstruction]) {
    case 67:
        take = true;
        break;
    case 68:
        take = r == 1;
        break;
    case 69:
        take = r == 0;
        break;
    case 70:
        take = r == 2;
        break;
    case 71:
        take = r == 0 || r == 1;
        break;
    case 72:
        take = r == 1 || r == 2;
        break;
    case 73:
        take = r != 1;
        break;
    }
    if (take)
        jumpTo(s, target);
}

template <bool Milliseconds> void opDelay(BranoxInterpreterState& s)
{
    std::uint8_t n = 0;
    ++s.frame->ip;
    if (!fetch8(s, n))
        return;
    if (Milliseconds)
        HWServDiag::DelayMilliseconds(s, n);
    else
        HWServDiag::DelayMicroseconds(s, n);
}

void opCallTable(BranoxInterpreterState& s)
{
    std::uint8_t index = 0;
    ++s.frame->ip;
    if (!fetch8(s, index))
        return;
    std::uint16_t entry = 0;
    if (!s.image.masterCommandEntry(index, entry)) {
        fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "master command entry outside the image");
        return;
    }
    if (entry == 0)
        return;
    s.parameterOffset += (s.frame->paramByte & 0x7Fu) / 4;
    s.calledTable = index;
    s.resultCode = kEnterTable;
}

void opNop(BranoxInterpreterState&) {}

void opIgnoreByte(BranoxInterpreterState& s)
{
    std::uint8_t ignored = 0;
    ++s.frame->ip;
    fetch8(s, ignored);
}

void opSkipData(BranoxInterpreterState& s)
{
    std::uint16_t n = 0;
    ++s.frame->ip;
    if (!fetch16(s, n))
        return;
    if (static_cast<std::uint64_t>(s.frame->ip) + n >= s.frame->tableEnd) {
        fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "SKIP_DATA past the end of the table");
        return;
    }
    s.frame->ip += n;
}

void opUnsupported(BranoxInterpreterState& s)
{
    fail(s, BRANOX_RESULT_UNSUPPORTED_OPCODE, "unsupported opcode");
}

} // namespace

namespace vestrel {

// Builds the 127 entries: handler, kind, step.
struct CallTableBuilder {
    CallTableEntry entries[127] = {};
    void family(int first, Handler h)
    {
        for (int k = 0; k < 6; ++k)
            entries[first + k] = {h, static_cast<std::uint8_t>(k), 2};
    }
    CallTableBuilder()
    {
        family(1, opMove);
        family(7, opCombine<0>);
        family(13, opCombine<1>);
        family(19, opShiftField<true>);
        family(25, opShiftField<false>);
        family(31, opMul);
        family(37, opDiv);
        family(43, opCombine<3>);
        family(49, opCombine<4>);
        entries[55] = {opSelectMmio, 0, 0};
        entries[56] = {opSelectPort, 1, 0};
        entries[57] = {opSelectPort, 2, 0};
        entries[58] = {opSetRegisterBase, 0, 0};
        entries[59] = {opSetFbWindow, 0, 2};
        family(60, opCompare);
        entries[66] = {opSwitch, 0, 2};
        const std::uint8_t jumpKinds[7] = {5, 1, 0, 2, 0, 2, 0};
        for (int j = 0; j < 7; ++j)
            entries[67 + j] = {opJump, jumpKinds[j], 0};
        family(74, opTest);
        entries[80] = {opDelay<true>, 0, 0};
        entries[81] = {opDelay<false>, 0, 0};
        entries[82] = {opCallTable, 0, 0};
        entries[83] = {opUnsupported, 0, 0};
        family(84, opClear);
        entries[90] = {opNop, 0, 1};
        entries[91] = {opNop, 0, 1};
        family(92, opMask);
        entries[98] = {opIgnoreByte, 0, 0};
        entries[99] = entries[100] = entries[101] = {opUnsupported, 0, 0};
        entries[102] = {opSelectDataTable, 0, 0};
        family(103, opCombine<2>);
        family(109, opCombine<5>);
        family(115, opCombine<6>);
        entries[121] = {opIgnoreByte, 0, 0};
        entries[122] = {opSkipData, 0, 0};
        entries[123] = {opMul64, 1, 2};
        entries[124] = {opMul64, 2, 2};
        entries[125] = {opDiv64, 1, 2};
        entries[126] = {opDiv64, 2, 2};
    }
};

const CallTableBuilder CallTable;

} // namespace vestrel

namespace {

// Reads the opcode, steps over it and its attribute as the entry says, and splits the attribute.
std::uint8_t DecodeInstruction(BranoxInterpreterState& s)
{
    const std::uint8_t opcode = s.image.data[s.frame->ip];
    const auto& entry = vestrel::CallTable.entries[opcode];
    std::uint8_t attribute = 0;
    s.image.read8(s.frame->ip + 1u, attribute); // bounded: a missing attribute only matters when used
    s.destinationKind = entry.kind;
    s.sourceKind = attribute & 7;
    s.sourceAlignment = (attribute >> 3) & 7;
    s.destinationAlignment = (attribute >> 6) & 3;
    if (s.frame->ip + entry.step > s.frame->tableEnd) {
        fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "instruction runs past the end of the table");
        return opcode;
    }
    s.frame->ip += entry.step;
    return opcode;
}

void releaseFrame(BranoxTableFrame* frame)
{
    delete[] frame->workSpace;
    delete frame;
}

// Enters the called table: a frame with its zero-filled work space becomes the current frame.
void enterTable(BranoxInterpreterState& s)
{
    std::uint16_t entry = 0;
    s.image.masterCommandEntry(s.calledTable, entry);
    std::uint16_t length = 0;
    std::uint8_t work = 0, param = 0;
    if (entry == 0 || !s.image.read16(entry, length) || !s.image.read8(entry + 4u, work) ||
        !s.image.read8(entry + 5u, param) || length < kBranoxCmdTableHeaderSize) {
        s.currentInstruction = entry;
        fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "command table header outside the image");
        return;
    }
    if (s.depth >= GetBranoxRunLimits().nesting) {
        s.currentInstruction = entry;
        fail(s, BRANOX_RESULT_NESTING_LIMIT, "nesting limit of called tables reached");
        return;
    }
    auto* frame = new (std::nothrow) BranoxTableFrame;
    if (frame)
        frame->workSpace = new (std::nothrow) std::uint32_t[work / 4 + 1]();
    if (!frame || !frame->workSpace) {
        delete frame;
        fail(s, BRANOX_RESULT_NO_MEMORY, "cannot allocate the table's frame");
        return;
    }
    frame->tableStart = entry;
    frame->tableEnd = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry + static_cast<std::uint64_t>(length),
                                                                         s.image.size));
    frame->ip = entry + kBranoxCmdTableHeaderSize;
    frame->workWords = work / 4;
    frame->paramByte = param;
    frame->tableIndex = s.calledTable;
    frame->parent = s.frame;
    s.frame = frame;
    ++s.depth;
}

} // namespace

std::uint32_t RunIndirectProgram(BranoxInterpreterState& s)
{
    auto& log = CToolLog::Instance();
    const std::uint32_t program = s.indirectAccumulator;
    const std::uint32_t table = s.image.dataTable(23);
    std::uint16_t length = 0;
    if (table == 0 || !s.image.read16(table, length)) {
        log.Error << "RunIndirectProgram() - program " << program
                  << " not found: the image has no indirect-access table" << std::endl;
        return 0;
    }
    const std::uint64_t end = std::min<std::uint64_t>(table + static_cast<std::uint64_t>(length), s.image.size);
    static const std::uint8_t sizes[10] = {1, 2, 3, 3, 3, 3, 4, 4, 4, 3};
    auto byteAt = [&](std::uint64_t at, std::uint8_t& v) { return at < end && s.image.read8(at, v); };
    auto wordAt = [&](std::uint64_t at, std::uint16_t& v) { return at + 2 <= end && s.image.read16(at, v); };
    std::uint64_t at = s.indirectScan;
    for (;;) {
        std::uint8_t code = 0;
        if (at < table + 4u || !byteAt(at, code)) {
            log.Error << "RunIndirectProgram() - program " << program
                      << " not found: the scan ran past the indirect-access table" << std::endl;
            return 0;
        }
        if (code > 9) {
            s.currentInstruction = static_cast<std::uint32_t>(at);
            fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "indirect-access code above 9");
            return 0;
        }
        if (code == 0) {
            s.indirectScan = static_cast<std::uint32_t>(at);
            log.Error << "RunIndirectProgram() - program " << program << " not found" << std::endl;
            return 0;
        }
        std::uint8_t number = 0;
        if (code == 1 && byteAt(at + 1, number) && number == program)
            break;
        at += sizes[code];
    }
    // Run the program after its start command.
    at += 2;
    for (;;) {
        std::uint8_t code = 0;
        if (!byteAt(at, code) || code > 9) {
            s.currentInstruction = static_cast<std::uint32_t>(at);
            fail(s, BRANOX_RESULT_OUT_OF_IMAGE, code > 9 ? "indirect-access code above 9"
                                                         : "indirect-access program runs past its table");
            return 0;
        }
        if (at + sizes[code] > end) {
            s.currentInstruction = static_cast<std::uint32_t>(at);
            fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "indirect-access program runs past its table");
            return 0;
        }
        s.indirectCommand = static_cast<std::uint32_t>(at);
        std::uint8_t b1 = 0, b2 = 0, b3 = 0;
        byteAt(at + 1, b1);
        if (sizes[code] >= 3)
            byteAt(at + 2, b2);
        if (sizes[code] >= 4)
            byteAt(at + 3, b3);
        auto ones = [](std::uint32_t width) { return 0xFFFFFFFFu >> ((32 - width) % 32); };
        std::uint32_t& acc = s.indirectAccumulator;
        switch (code) {
        case 0:
        case 1:
            break;
        case 2: {
            std::uint16_t index = 0;
            wordAt(at + 1, index);
            HWServDiag::ReadIndReg32(s, index);
            break;
        }
        case 3: {
            std::uint16_t index = 0;
            wordAt(at + 1, index);
            HWServDiag::WriteIndReg32(s, index);
            break;
        }
        case 4:
            acc &= ~(ones(b1) << (b2 % 32));
            break;
        case 5:
            acc |= ones(b1) << (b2 % 32);
            break;
        case 6:
        case 7:
        case 8: {
            const std::uint32_t source =
                code == 6 ? s.operandIndex : code == 7 ? s.indirectArgument : s.destinationValue;
            const std::uint32_t field = ones(b1) << (b3 % 32);
            acc = (acc & ~field) | ((((source >> (b2 % 32)) & ones(b1)) << (b3 % 32)) & field);
            break;
        }
        case 9: {
            std::uint16_t distance = 0;
            wordAt(at + 1, distance);
            s.indirectScan = static_cast<std::uint32_t>(at - distance + 1);
            return acc;
        }
        }
        at += sizes[code];
    }
}

std::int32_t RunCommandTable(BranoxExecParams* exec, std::uint8_t index)
{
    auto& log = CToolLog::Instance();
    if (exec == nullptr || exec->image == nullptr || exec->imageSize == 0) {
        log.Error << "RunCommandTable() - the execution block carries no image size; table " << unsigned(index)
                  << " not run." << std::endl;
        return BRANOX_RESULT_OUT_OF_IMAGE;
    }
    BranoxInterpreterState s;
    s.exec = exec;
    s.image = BranoxImage{exec->image, exec->imageSize};
    std::uint16_t entry = 0;
    if (!s.image.masterCommandEntry(index, entry)) {
        log.Error << "RunCommandTable() - master command entry of table " << unsigned(index)
                  << " lies outside the image." << std::endl;
        return BRANOX_RESULT_OUT_OF_IMAGE;
    }
    if (entry == 0)
        return 0;
    s.resultCode = kEnterTable;
    s.calledTable = index;
    std::uint16_t table23 = 0;
    s.image.masterDataEntry(23, table23);
    s.indirectScan = table23 + 4u;
    s.parameterWords = exec->parameterSpace ? exec->parameterBytes / 4 : 0;
    uint32_t* const parameterStart = exec->parameterSpace;

    const BranoxRunLimits limits = GetBranoxRunLimits();
    auto& clock = hvx::platform::Platform::current().clock();
    const std::uint64_t startNs = clock.monotonicNanoseconds();
    std::uint64_t executed = 0;

    for (;;) {
        if (s.resultCode == kEnterTable) {
            s.resultCode = 0;
            enterTable(s);
            if (failed(s))
                break;
        }
        s.resultCode = 0;
        while (s.resultCode <= 0) {
            BranoxTableFrame* f = s.frame;
            if (++executed > limits.instructions ||
                ((executed & 0x3FF) == 0 && (clock.monotonicNanoseconds() - startNs) / 1000 > limits.microseconds)) {
                s.currentInstruction = f->ip;
                fail(s, BRANOX_RESULT_BUDGET_EXHAUSTED,
                     executed > limits.instructions ? "instruction budget exhausted" : "run time exhausted");
                break;
            }
            std::uint8_t opcode = 0;
            s.currentInstruction = f->ip;
            if (f->ip >= f->tableEnd || !s.image.read8(f->ip, opcode)) {
                fail(s, BRANOX_RESULT_OUT_OF_IMAGE, "execution ran past the end of the table");
                break;
            }
            if (opcode == 0 || opcode > 126) {
                fail(s, BRANOX_RESULT_BAD_OPCODE, "opcode outside 1-126");
                break;
            }
            if (opcode == 91) {
                s.resultCode = kTableEnd;
                s.frame = f->parent;
                releaseFrame(f);
                --s.depth;
                if (s.frame) {
                    const std::uint32_t back = (s.frame->paramByte & 0x7Cu) / 4;
                    s.parameterOffset = s.parameterOffset >= back ? s.parameterOffset - back : 0;
                }
                break;
            }
            const std::uint8_t code = DecodeInstruction(s);
            if (failed(s))
                break;
            vestrel::CallTable.entries[code].handler(s);
            if (opcode == 80 || opcode == 81) {
                if ((clock.monotonicNanoseconds() - startNs) / 1000 > limits.microseconds && !failed(s))
                    fail(s, BRANOX_RESULT_BUDGET_EXHAUSTED, "run time exhausted");
            }
        }
        if (s.resultCode == kEnterTable)
            continue;
        if (s.resultCode == kTableEnd && s.frame)
            continue;
        break;
    }
    std::int32_t result = s.resultCode == kTableEnd ? 0 : s.resultCode;
    while (s.frame) {
        BranoxTableFrame* parent = s.frame->parent;
        releaseFrame(s.frame);
        s.frame = parent;
    }
    if (parameterStart)
        exec->parameterSpace = parameterStart + std::min(s.parameterOffset, s.parameterWords);
    return result;
}

std::int32_t ExecuteCommandTable(BranoxExecParams* exec, std::uint8_t index)
{
    return RunCommandTable(exec, index);
}
