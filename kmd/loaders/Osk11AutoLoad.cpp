// The OSK loader of a physical function: register block access, the command ring and the waits.
#include "kmd/loaders/Osk11AutoLoad.h"

#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MemAccess.h"
#include "kmd/MemManager.h"
#include "kmd/MicrocodeLoadHelper.h"
#include "kmd/Poll.h"
#include "kmd/RegAccessor.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/HwIpTable.h"
#include "kmd/loaders/RegAccess.h"
#include "platform/Platform.h"

using kmd::Debug;
using kmd::Error;
using kmd::hex;
using namespace osk;

COSK11AutoLoad::COSK11AutoLoad(CKMDDev* device, const HwIpTable* ipTable, CMicrocodeLoadHelper* helper, bool autoLoad)
    : m_bAutoLoad(autoLoad), m_pDevice(device), m_pHelper(helper)
{
    if (ipTable)
        m_pOskIpEntry = ipTable->Require(OSK_IP_INDEX);
    if (device)
        m_bNoTimeouts = device->GetContext().noTimeouts != 0;
    // A generator of this object only: seeding the process-wide one for every device would disturb
    // every other user of it.
    m_random.seed(static_cast<std::uint32_t>(hvx::platform::Platform::current().clock().monotonicNanoseconds()));
}

bool COSK11AutoLoad::Initialize()
{
    if (!m_pDevice)
        return false;
    if (CRegAccessor* accessor = m_pDevice->GetRegAccessor())
        m_pRegAccess = accessor->GetMMRegAccess();
    m_pMemManager = m_pDevice->GetMemManager();
    m_pMemAccess = m_pDevice->GetMemAccess();
    m_bTmrSetupTried = false;
    return true;
}

std::uint32_t COSK11AutoLoad::ReadOskRegister(std::uint32_t offset, std::uint32_t segment)
{
    std::uint32_t value = 0;
    // Without the IP entry there is no register block to reach: nothing is read.
    if (!m_pOskIpEntry || !m_pRegAccess || segment > 5)
        return 0;
    m_pRegAccess->ReadRegister32(std::uint64_t{m_pOskIpEntry->segmentBase(0, segment)} + offset, value, false);
    return value;
}

bool COSK11AutoLoad::WriteOskRegister(std::uint32_t offset, std::uint32_t segment, std::uint32_t value)
{
    if (!m_pOskIpEntry || !m_pRegAccess || segment > 5)
        return false;
    return m_pRegAccess->WriteRegister32(std::uint64_t{m_pOskIpEntry->segmentBase(0, segment)} + offset, value, false) ==
           0;
}

bool COSK11AutoLoad::WaitFor(const std::function<bool()>& done, std::uint32_t seconds)
{
    using namespace std::chrono;
    if (seconds == 0)
        return kmd::PollUntil(done, nanoseconds(0), milliseconds(50));
    return kmd::PollUntil(done, duration_cast<nanoseconds>(std::chrono::seconds(seconds)), milliseconds(1));
}

bool COSK11AutoLoad::StateItem(std::uint32_t item, std::uint32_t& value)
{
    value = 0;
    CKMDDevState* state = m_pDevice ? m_pDevice->GetDevState() : nullptr;
    return state && state->GetItem(item, value);
}

void COSK11AutoLoad::SetStateItem(std::uint32_t item, std::uint32_t value)
{
    if (CKMDDevState* state = m_pDevice ? m_pDevice->GetDevState() : nullptr)
        state->SetItem(item, value);
}

bool COSK11AutoLoad::Allocation(std::uint32_t id, std::uint64_t& fbOffset, std::uint64_t& mcAddress)
{
    FbBlockRecord record;
    if (!m_pMemManager || !m_pMemManager->GetAllocationInfo(id, record))
        return false;
    fbOffset = record.fbOffset;
    mcAddress = record.mcAddress;
    return true;
}

bool COSK11AutoLoad::WriteFb(std::uint64_t offset, const void* data, std::uint32_t bytes)
{
    return m_pMemAccess && m_pMemAccess->WriteFb(offset, data, bytes, 4);
}

bool COSK11AutoLoad::ReadFb(std::uint64_t offset, void* data, std::uint32_t bytes)
{
    return m_pMemAccess && m_pMemAccess->ReadFb(offset, data, bytes, 4);
}

bool COSK11AutoLoad::OskRingInit(int ringType)
{
    if (ringType != 2) {
        Error() << "COSK11AutoLoad::OskRingInit() - Invalid ring type." << std::endl;
        return false;
    }
    std::uint64_t fb = 0, mc = 0;
    if (!Allocation(kAllocRing, fb, mc))
        return false;
    m_ringSize = kRingBytes;
    m_ringFbOffset = fb;
    m_ringMcAddress = mc;
    std::uint32_t created = 0;
    CKMDDevState* state = m_pDevice->GetDevState();
    if (state && state->GetItem(kStateRingCreated, created) && created) {
        if (state->IsStateRecordValid()) {
            Debug() << "COSK11AutoLoad::OskRingInit() - Ring is already initialized." << std::endl;
            return true;
        }
        Error() << "COSK11AutoLoad::OskRingInit() - Memory Allocation validation failure!" << std::endl;
        return false;
    }
    auto ready = [this] { return (ReadOskRegister(C2PMSG(64), 0) & 0x80000000u) != 0; };
    if (!WaitFor(ready, Limit(10))) {
        Error() << "OskRingInit" << " COSK11AutoLoad::OskRingInit() - Timeout waiting for TOS ready." << std::endl;
        return false;
    }
    WriteOskRegister(C2PMSG(69), 0, static_cast<std::uint32_t>(mc));
    WriteOskRegister(C2PMSG(70), 0, static_cast<std::uint32_t>(mc >> 32));
    WriteOskRegister(C2PMSG(71), 0, kRingBytes);
    WriteOskRegister(C2PMSG(64), 0, 0x20000);
    kmd::SleepForMicroseconds(50000);
    if (!WaitFor(ready, Limit(10))) {
        Error() << "COSK11AutoLoad::OskRingInit() - Timeout waiting for ring buffer init complete." << std::endl;
        kmd::StdOut() << "ERROR: OskRingInit() - Timeout waiting for ring buffer init complete." << std::endl;
        return false;
    }
    SetStateItem(kStateRingCreated, 1);
    Debug() << "Success: OskRingInit() - ring buffer init completed." << std::endl;
    return true;
}

bool COSK11AutoLoad::OskRingsDestroy()
{
    std::uint32_t teardown = 0;
    if (!m_pDevice->GetDevState() || !StateItem(kStateRingTeardown, teardown) || teardown == 0)
        return true;
    WriteOskRegister(C2PMSG(64), 0, 0xC0000);
    if (!WaitFor([this] { return (ReadOskRegister(C2PMSG(64), 0) & 0x80000000u) != 0; }, Limit(10))) {
        Error() << "COSK11AutoLoad::OskRingsDestroy() - Timeout waiting for ring buffer init complete." << std::endl;
        return false;
    }
    SetStateItem(kStateRingCreated, 0);
    return true;
}

bool COSK11AutoLoad::SubmitInline(GfxCmd& cmd, std::uint32_t fenceValue, std::uint64_t fenceFb, std::uint64_t fenceMc,
                                  std::uint64_t cmdFb, std::uint64_t cmdMc, const char* method,
                                  std::uint32_t& fenceRead)
{
    // The write pointer decides where the frame goes: only a frame slot of the ring (a multiple of 16
    // dwords up to the ring's end, which wraps to the start) is taken, anything else would land outside.
    const std::uint32_t writePtr = ReadOskRegister(C2PMSG(67), 0);
    if (writePtr % kFrameDwords != 0 || writePtr > kRingDwords) {
        Error() << "COSK11AutoLoad::" << method << "() - ring write pointer 0x" << hex(writePtr)
                << " is not a frame slot; nothing submitted." << std::endl;
        return false;
    }
    if (!WriteFb(cmdFb, cmd.bytes.data(), static_cast<std::uint32_t>(cmd.bytes.size())))
        return false;
    Debug() << "GfxCmd is written to FB offset of " << hex(cmdFb) << std::endl;

    OskRingFrame frame;
    frame.setWord(OskRingFrame::kCmdBufLo, static_cast<std::uint32_t>(cmdMc));
    frame.setWord(OskRingFrame::kCmdBufHi, static_cast<std::uint32_t>(cmdMc >> 32));
    frame.setWord(OskRingFrame::kFenceLo, static_cast<std::uint32_t>(fenceMc));
    frame.setWord(OskRingFrame::kFenceHi, static_cast<std::uint32_t>(fenceMc >> 32));
    frame.setWord(OskRingFrame::kFenceValue, fenceValue);
    Debug() << method << __LINE__ << "  write_frame content:" << std::endl;
    Debug() << "    write_frame.cmd_buf_addr_hi              = 0x" << hex(cmdMc >> 32) << std::endl;
    Debug() << "    write_frame.cmd_buf_addr_lo              = 0x" << hex(cmdMc & 0xFFFFFFFF) << std::endl;
    Debug() << "    write_frame.fence_addr_hi                = 0x" << hex(fenceMc >> 32) << std::endl;
    Debug() << "    write_frame.fence_addr_lo                = 0x" << hex(fenceMc & 0xFFFFFFFF) << std::endl;
    Debug() << "    write_frame.fence_value                  = 0x" << hex(fenceValue) << std::endl;

    const std::uint32_t zero = 0;
    WriteFb(fenceFb, &zero, 4);
    const std::uint64_t slot = writePtr % kRingDwords == 0 ? 0 : std::uint64_t{writePtr} * 4;
    WriteFb(m_ringFbOffset + slot, frame.bytes.data(), static_cast<std::uint32_t>(frame.bytes.size()));
    Debug() << method << __LINE__ << "  write_frame is written to FB offset of 0x" << hex(m_ringFbOffset + slot)
            << std::endl;
    Debug() << method << __LINE__ << "  osk_read_ptr_reg is currently at 0x" << hex(ReadOskRegister(C2PMSG(68), 0))
            << std::endl;
    const std::uint32_t next = writePtr + kFrameDwords < kRingDwords ? writePtr + kFrameDwords : 0;
    WriteOskRegister(C2PMSG(67), 0, next);
    Debug() << method << __LINE__ << "  osk_write_ptr_reg is written value of 0x" << hex(next) << std::endl;

    OskRingCmdSubmitWait(&fenceFb, &fenceValue, &fenceRead);
    ReadFb(cmdFb, cmd.bytes.data(), static_cast<std::uint32_t>(cmd.bytes.size()));
    Debug() << "GfxCmd.resp.status = 0x" << hex(cmd.status()) << std::endl;
    return true;
}

bool COSK11AutoLoad::OskRingCmdSubmit(GfxCmd* cmd, std::uint32_t fenceValue, bool ownRing)
{
    Debug() << "OskRingCmdSubmit" << __LINE__ << "  fenceValue: " << hex(fenceValue) << std::endl;
    if (ownRing && !OskRingInit(2))
        return false;
    Debug() << "OskRingCmdSubmit" << __LINE__ << " Entry for command." << hex(cmd->cmdId()) << std::endl;
    std::uint64_t fenceFb = 0, fenceMc = 0, cmdFb = 0, cmdMc = 0;
    if (!Allocation(kAllocFence, fenceFb, fenceMc)) {
        Error() << "COSK11AutoLoad::OskRingCmdSubmit() - Failed to allocate memory for fence." << std::endl;
        OskRingsDestroy();
        return false;
    }
    if (!Allocation(kAllocCmdBuf, cmdFb, cmdMc)) {
        Error() << "COSK11AutoLoad::OskRingCmdSubmit() - Failed to allocate memory for commad buffer." << std::endl;
        OskRingsDestroy();
        return false;
    }
    std::uint32_t fenceRead = 0;
    if (!SubmitInline(*cmd, fenceValue, fenceFb, fenceMc, cmdFb, cmdMc, "OskRingCmdSubmit", fenceRead))
        return false;
    m_lastStatus = cmd->status();
    OnRingCommandDone();
    if (cmd->status() == 0 && fenceRead == fenceValue) {
        Debug() << "OskRingCmdSubmit" << __LINE__ << " - Successfully submitted command." << hex(cmd->cmdId())
                << "    GfxCmd.resp.tmr_size  " << hex(cmd->word(kRespTmrSize)) << std::endl;
        if (ownRing)
            OskRingsDestroy();
        return true;
    }
    Error() << "COSK11AutoLoad::OskRingCmdSubmit() - failed for command ID = " << hex(cmd->cmdId()) << " Status : "
            << hex(cmd->status()) << std::endl;
    Debug() << "mmMP0_SMN_C2PMSG_64 value is 0x" << hex(ReadOskRegister(C2PMSG(64), 0)) << std::endl;
    return false;
}

bool COSK11AutoLoad::OskRingCmdSubmitWait(const std::uint64_t* fenceFbOffset, const std::uint32_t* expected,
                                          std::uint32_t* readBack)
{
    Debug() << "OskRingCmdSubmitWait" << __LINE__ << "  - waiting for fence value to change." << std::endl;
    auto fenceDone = [&] {
        ReadFb(*fenceFbOffset, readBack, 4);
        if (!m_bNoTimeouts)
            ReadOskRegister(C2PMSG(68), 0);
        return *readBack == *expected;
    };
    const bool done = WaitFor(fenceDone, Limit(10));
    if (!done) {
        Error() << "OskRingCmdSubmitWait" << " OskRingCmdSubmit() - Timeout waiting fence value to change."
                << std::endl;
        Debug() << "OskRingCmdSubmitWait" << __LINE__ << " osk_read_ptr_reg is currently at 0x"
                << hex(ReadOskRegister(C2PMSG(68), 0)) << std::endl;
        Debug() << "OskRingCmdSubmitWait" << __LINE__ << " osk_write_ptr_reg is currently at 0x"
                << hex(ReadOskRegister(C2PMSG(67), 0)) << std::endl;
    }
    Debug() << "Fence value 0x" << hex(*readBack) << " expected 0x" << hex(*expected) << std::endl;
    return done;
}
