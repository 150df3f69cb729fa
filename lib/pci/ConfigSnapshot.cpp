// Snapshots of configuration space for one enumeration pass.
#include "pci/ConfigSnapshot.h"

#include "access/PciAccess.h"

namespace vestrel {

namespace {

constexpr unsigned kHeaderEnd = 64;    // the standard header
constexpr unsigned kPciEnd = 256;      // PCI configuration space
constexpr unsigned kExpressEnd = 4096; // PCI Express extended configuration space

thread_local CConfigSnapshotPass* t_current = nullptr;

} // namespace

CConfigSnapshotPass::CConfigSnapshotPass() : m_owner(t_current ? t_current : this)
{
    t_current = m_owner;
}

CConfigSnapshotPass::~CConfigSnapshotPass()
{
    if (m_owner == this)
        t_current = nullptr;
}

CConfigSnapshotPass* CConfigSnapshotPass::Current()
{
    return t_current;
}

std::uint32_t CConfigSnapshotPass::Key(std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                                       std::uint8_t function)
{
    return static_cast<std::uint32_t>(segment) << 16 | static_cast<std::uint32_t>(bus) << 8 |
           static_cast<std::uint32_t>(device & 0x1F) << 3 | (function & 7u);
}

void CConfigSnapshotPass::Fill(PCI& pci, std::uint32_t key, Snapshot& snapshot, unsigned first, unsigned last)
{
    std::size_t done = 0;
    snapshot.block =
        pci.readConfigBlock(static_cast<std::uint16_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                            static_cast<std::uint8_t>((key >> 3) & 0x1F), static_cast<std::uint8_t>(key & 7),
                            static_cast<std::uint16_t>(first), snapshot.bytes.data() + first, last - first, done);
    if (!snapshot.block)
        return;
    ++m_blockReads;
    const unsigned got = static_cast<unsigned>(done) & ~3u;
    for (unsigned at = first; at < first + got; at += 4)
        snapshot.present.set(at / 4);
    // A short read is the end of the space: nothing answers beyond it.
    if (got < last - first && first + got < snapshot.end)
        snapshot.end = first + got;
}

bool CConfigSnapshotPass::IsExpress(const Snapshot& snapshot)
{
    const auto& b = snapshot.bytes;
    if (!snapshot.present.test(0x04 / 4) || !(b[0x06] & 0x10))
        return false;
    unsigned pointer = b[0x34] & 0xFC;
    for (int visited = 0; visited < 48 && pointer >= kHeaderEnd; ++visited) {
        if (!snapshot.present.test(pointer / 4))
            return false;
        if (b[pointer] == 0x10)
            return true;
        pointer = b[pointer + 1] & 0xFC;
    }
    return false;
}

void CConfigSnapshotPass::Load(PCI& pci, std::uint32_t key, Snapshot& snapshot, unsigned offset)
{
    if (offset < kHeaderEnd) {
        Fill(pci, key, snapshot, 0, kHeaderEnd);
    } else if (offset < kPciEnd) {
        if (!snapshot.present.test(0))
            Fill(pci, key, snapshot, 0, kHeaderEnd);
        if (snapshot.block && offset < snapshot.end)
            Fill(pci, key, snapshot, kHeaderEnd, kPciEnd);
    } else {
        // Whether the function is PCI Express decides between the whole extended space and this dword.
        if (!snapshot.present.test(0x04 / 4))
            Fill(pci, key, snapshot, 0, kHeaderEnd);
        if (snapshot.block && snapshot.present.test(0x04 / 4) && (snapshot.bytes[0x06] & 0x10) &&
            !snapshot.present.test(kHeaderEnd / 4) && kHeaderEnd < snapshot.end)
            Fill(pci, key, snapshot, kHeaderEnd, kPciEnd);
        if (!snapshot.block || offset >= snapshot.end)
            return;
        if (IsExpress(snapshot))
            Fill(pci, key, snapshot, kPciEnd, kExpressEnd);
        else
            Fill(pci, key, snapshot, offset & ~3u, (offset & ~3u) + 4);
    }
}

bool CConfigSnapshotPass::Read(PCI& pci, std::uint16_t segment, std::uint8_t bus, std::uint8_t device,
                               std::uint8_t function, std::uint16_t offset, unsigned width, std::uint32_t& value,
                               bool& ok)
{
    if (m_owner != this)
        return m_owner->Read(pci, segment, bus, device, function, offset, width, value, ok);
    const std::uint32_t key = Key(segment, bus, device, function);
    std::unique_ptr<Snapshot>& slot = m_functions[key];
    if (!slot)
        slot = std::make_unique<Snapshot>();
    Snapshot& snapshot = *slot;
    const unsigned last = offset + width - 1;
    for (unsigned dword = offset / 4; dword <= last / 4 && snapshot.block; ++dword) {
        if (!snapshot.present.test(dword) && dword * 4 < snapshot.end)
            Load(pci, key, snapshot, dword * 4);
    }
    if (!snapshot.block)
        return false;
    ok = last < snapshot.end;
    for (unsigned dword = offset / 4; ok && dword <= last / 4; ++dword)
        ok = snapshot.present.test(dword);
    if (ok) {
        value = 0;
        for (unsigned i = 0; i < width; ++i)
            value |= static_cast<std::uint32_t>(snapshot.bytes[offset + i]) << (8 * i);
    }
    return true;
}

void CConfigSnapshotPass::Forget(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function)
{
    m_owner->m_functions.erase(Key(segment, bus, device, function));
}

} // namespace vestrel
