// The shmoo parameter dispatch of the Tarsa21 memory controller: one table row per parameter id with its
// Get and Set operations and whether each is handed the caller's kind.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <algorithm>
#include <iterator>

namespace {

using Mc = CTarsa21McControl;
// A Get writes into the buffer; a Set reads it (and may write it back). A Set answers false when it
// refused the value or its operation failed.
using GetOp = void (*)(Mc&, std::uint32_t kind, std::int32_t* buffer);
using SetOp = bool (*)(Mc&, std::uint32_t kind, std::int32_t* buffer);

struct ShmooRow {
    std::uint32_t id;
    GetOp get;       // null: nothing (the buffer is left as it was)
    SetOp set;       // null: nothing
    bool getKind;    // the Get is handed the kind (otherwise 0)
    bool setKind;
};

void writeZero(Mc&, std::uint32_t, std::int32_t* b)
{
    *b = 0;
}
template <std::uint32_t Address, std::uint32_t Mask>
void dphyField(Mc& mc, std::uint32_t, std::int32_t* b)
{
    *b = static_cast<std::int32_t>(mc.DphyField(Address, Mask));
}
template <std::uint32_t Id>
void dramGet(Mc& mc, std::uint32_t, std::int32_t* b)
{
    mc.GetDramSetting(Id, b);
}
template <std::uint32_t Id>
bool dramSet(Mc& mc, std::uint32_t, std::int32_t* b)
{
    mc.SetDramSetting(Id, *b);
    return true;
}
void gpuVref(Mc& mc, std::uint32_t, std::int32_t* b)
{
    mc.GetGPUVref(b);
}
void dramVref(Mc& mc, std::uint32_t, std::int32_t* b)
{
    mc.GetDRAMVref(b);
}

std::int32_t signedKind(std::uint32_t kind)
{
    return static_cast<std::int32_t>(kind);
}
void rxPhase(Mc& mc, std::uint32_t, std::int32_t* b)
{
    mc.ReadRxPhase(b);
}
void txPhase(Mc& mc, std::uint32_t, std::int32_t* b)
{
    mc.ReadTxPhase(b);
}
template <std::uint32_t Id>
void strobeGet(Mc& mc, std::uint32_t, std::int32_t* b)
{
    *b = static_cast<std::int32_t>(mc.GetStrobeField(Id));
}
template <std::uint32_t Id>
bool strobeSet(Mc& mc, std::uint32_t, std::int32_t* b)
{
    mc.SetStrobeField(Id, *b);
    return true;
}
template <std::uint32_t Id>
bool cdrSet(Mc& mc, std::uint32_t, std::int32_t* b)
{
    return mc.SetCdrBandwidth(Id, *b);
}
void cdrHigh(Mc& mc, std::uint32_t, std::int32_t* b)
{
    *b = static_cast<std::int32_t>(mc.DphyField(0x50D, 0xF0) >> 4);
}

const ShmooRow kRows[] = {
    {100, gpuVref, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetAbsoluteGPUVref(*b, false), true; },
     false, false},
    {101, writeZero,
     [](Mc& mc, std::uint32_t, std::int32_t* b) {
         return mc.SetGPUVrefOffset(static_cast<std::int8_t>(*b & 0xFF)), true;
     },
     false, false},
    {102, gpuVref, [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetAbsoluteGPUVrefPerBit(k, *b), true; },
     false, true},
    {103, gpuVref, [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetAbsoluteGPUVrefPerLane(k, *b), true; },
     false, true},
    {104, dphyField<0x424, 0xF>, [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetGPUTxEqualizer(k, *b), true; },
     false, true},
    {105,
     [](Mc& mc, std::uint32_t k, std::int32_t* b) {
         *b = static_cast<std::int32_t>(mc.DphyField(k == 0 ? 0x502 : 0x503, 0x3F));
     },
     [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetGPUDriveStrength(k, *b), true; }, true, true},
    {106, dphyField<0x504, 0x3F>, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetGPUTermStrength(*b), true; },
     false, false},
    {107, dphyField<0x498, 0x3>, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetTXDEEMPStr(*b), true; },
     false, false},
    {108, dphyField<0x4A6, 0x7>,
     [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetGPURxEqualizer(k, *b), true; }, false, true},
    {109, nullptr, nullptr, false, false},
    {110,
     [](Mc& mc, std::uint32_t, std::int32_t* b) {
         *b = 0;
         *b = static_cast<std::int32_t>(mc.DphyField(0x4A8, 0x1F));
     },
     [](Mc& mc, std::uint32_t k, std::int32_t* b) {
         if (k == 1)
             mc.SetGPUDFE(*b);
         else
             mc.DisableGPUDFE();
         return true;
     },
     false, true},
    {111, dphyField<0x50C, 0x3F>, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetGPUWCDRRatio(*b), true; },
     false, false},
    {112, dramVref, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetAbsoluteDRAMVref(b), true; }, false,
     false},
    {113, writeZero, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetDRAMVrefOffset(*b), true; }, false,
     false},
    {114, dramVref, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetAbsoluteDRAMVrefPerBit(*b), true; },
     false, true},
    {115, dramVref,
     [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetAbsoluteDRAMVrefPerBitChannel(k, *b), true; }, false,
     true},
    {116, dramGet<116>, dramSet<116>, false, false},
    {117, dramGet<117>, dramSet<117>, false, false},
    {118, nullptr, nullptr, false, false},
    {119, dramGet<119>, dramSet<119>, false, false},
    {120, dramGet<120>, dramSet<120>, false, false},
    {121, dramGet<121>, dramSet<121>, false, false},
    {122, nullptr, dramSet<122>, false, false},
    {123, dramGet<123>, dramSet<123>, false, false},
    {124, dramGet<124>, dramSet<124>, false, false},
    {125, dramGet<125>, dramSet<125>, false, false},
    {126, dphyField<0x449, 0x7>, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetTXCLKDelay(*b), true; },
     false, false},
    {127, txPhase, [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetTxOffset(signedKind(k), *b); }, false,
     true},
    {128, rxPhase, [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetRxOffset(signedKind(k), *b); }, false,
     true},
    {129, nullptr, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetConfigPattern(*b), true; }, false, false},
    {130, nullptr, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetConfigSwitch(29, *b), true; }, false,
     false},
    {131, strobeGet<131>, strobeSet<131>, false, false},
    {132, strobeGet<132>, strobeSet<132>, false, false},
    {133, strobeGet<133>, strobeSet<133>, false, false},
    {134, strobeGet<134>, strobeSet<134>, false, false},
    {135, gpuVref, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetAbsoluteGPUVref(*b, true), true; }, false,
     false},
    {136, rxPhase, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetRxOffsetEDC(*b); }, false, false},
    {137, rxPhase, [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetRxOffsetPerLane(signedKind(k), b); },
     false, true},
    {138, txPhase, [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetTxOffsetPerLane(signedKind(k), b); },
     false, true},
    {139, rxPhase, [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetRxOffsetCDR(signedKind(k), *b); },
     false, true},
    {140, rxPhase, [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetRxOffsetCDRPerLane(signedKind(k), b); },
     false, true},
    {141, txPhase, [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetTxOffsetCDR(signedKind(k), *b); },
     false, true},
    {142, txPhase, [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetTxOffsetCDRPerLane(signedKind(k), b); },
     false, true},
    {143, nullptr, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetConfigSwitch(30, *b), true; }, false,
     false},
    {144, dphyField<0x50D, 0xF>, cdrSet<144>, false, false},
    {145, cdrHigh, cdrSet<145>, false, false},
    {146, nullptr, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetStrobeWriteOffset(*b); }, false, false},
    {147, nullptr, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetStrobeReadOffset(*b); }, false, false},
    {148, [](Mc& mc, std::uint32_t k, std::int32_t*) { mc.SaveTXCLKDelayPerLane(k); },
     [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetTXCLKDelayPerLane(k, *b); }, true, true},
    {149, [](Mc& mc, std::uint32_t k, std::int32_t* b) { if (k < 4) mc.GetZcalOffset(k, b); },
     [](Mc& mc, std::uint32_t k, std::int32_t* b) {
         if (k < 4)
             mc.SetZcalOffset(k, *b);
         return true;
     },
     true, true},
    {150, [](Mc& mc, std::uint32_t, std::int32_t* b) { mc.GetZcalOffset(4, b); },
     [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetZcalOffset(4, *b), true; }, false, false},
    {151, [](Mc& mc, std::uint32_t, std::int32_t* b) { *b = mc.GetSDLLCode(); },
     [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetSDLLCode(*b), true; }, false, false},
    {152, writeZero,
     [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetGPUVrefOffsetPerBitChannel(k, *b), true; }, false,
     true},
    {153, writeZero,
     [](Mc& mc, std::uint32_t k, std::int32_t* b) { return mc.SetDRAMVrefOffsetPerBitChannel(k, *b), true; }, false,
     true},
    {154, [](Mc& mc, std::uint32_t, std::int32_t* b) { mc.ReadTxPhaseSram(b); },
     [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetTxOffsetPPT(*b); }, false, true},
    {155, [](Mc& mc, std::uint32_t, std::int32_t* b) { mc.ReadRxPhaseSram(b); },
     [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetRxOffsetSram(*b); }, false, true},
    {156, [](Mc& mc, std::uint32_t, std::int32_t* b) { mc.GetGPUVrefStrobe(b); },
     [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetAbsoluteGPUVrefStrobe(*b); }, false, false},
    {157, [](Mc& mc, std::uint32_t, std::int32_t* b) { mc.GetDRAMVrefStrobe(b); },
     [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetAbsoluteDRAMVrefStrobe(*b); }, false, false},
    {158, [](Mc& mc, std::uint32_t, std::int32_t* b) { mc.GetGPUPTermStrobe(b); },
     [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetGPUPTermStrobe(*b); }, false, false},
    {159, [](Mc& mc, std::uint32_t, std::int32_t* b) { mc.GetGPUDphyDrvPNStrStrobe(b); },
     [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetGPUDphyDrvPNStrStrobe(*b); }, false, false},
    {160, [](Mc& mc, std::uint32_t, std::int32_t* b) { mc.GetGPUAphyDrvPNStrStrobe(b); },
     [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetGPUAphyDrvPNStrStrobe(*b); }, false, false},
    {161, dphyField<0x50D, 0xF>, cdrSet<161>, false, false},
    {162, cdrHigh, cdrSet<162>, false, false},
    {163, nullptr, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetRxBISTOffset(*b); }, false, false},
    {164, nullptr, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetTxBISTOffset(*b); }, false, false},
    {165, nullptr, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetGPUVrefBISTOffset(*b); }, false, false},
    {166, nullptr, [](Mc& mc, std::uint32_t, std::int32_t* b) { return mc.SetDRAMVrefBISTOffset(*b); }, false, false},
};

const ShmooRow* findRow(std::uint32_t id)
{
    const auto it = std::find_if(std::begin(kRows), std::end(kRows), [&](const ShmooRow& r) { return r.id == id; });
    return it == std::end(kRows) ? nullptr : &*it;
}

} // namespace

bool CTarsa21McControl::GetShmooParaFunctions(std::uint32_t id, std::uint32_t kind, void* buffer)
{
    if (id < 100 || id > 162 || buffer == nullptr)
        return true;
    const ShmooRow* row = findRow(id);
    if (row == nullptr || row->get == nullptr)
        return true;
    EnsureSetUp();
    row->get(*this, row->getKind ? kind : 0, static_cast<std::int32_t*>(buffer));
    return true;
}

bool CTarsa21McControl::SetShmooParaFunctions(std::uint32_t id, std::uint32_t kind, void* buffer)
{
    if (id < 100 || id > 166 || buffer == nullptr)
        return true;
    const ShmooRow* row = findRow(id);
    if (row == nullptr || row->set == nullptr)
        return true;
    EnsureSetUp();
    return row->set(*this, row->setKind ? kind : 0, static_cast<std::int32_t*>(buffer));
}
