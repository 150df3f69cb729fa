// Snapshots of configuration space for one enumeration pass.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

class PCI;

namespace vestrel {

// While an object of this class lives, the configuration reads of the platform service made by the
// thread that made it are served from a snapshot of each function's configuration space, so each
// register is read from the hardware once per pass, in blocks where the access path has block reads
// (elsewhere reads stay register by register). A function's space is read in at most three blocks, each
// at the first read that needs it, as far as the function has it: the header (64 bytes), the rest of the
// PCI space (192 bytes) and, for a PCI Express function, the extended space (3,840 bytes); a function
// without the PCI Express capability has its few extended registers read one by one. A read beyond the
// function's space fails with all ones, as it does on the hardware. Every write goes to the hardware and
// drops the written function's snapshot, so the next read takes a new one. Passes nest: an inner one
// joins the outer one. Reads of other threads, and every read once the pass has ended, reach the
// hardware.
class CConfigSnapshotPass {
public:
    CConfigSnapshotPass();
    ~CConfigSnapshotPass();
    CConfigSnapshotPass(const CConfigSnapshotPass&) = delete;
    CConfigSnapshotPass& operator=(const CConfigSnapshotPass&) = delete;

    // The calling thread's pass (the outermost), or null.
    static CConfigSnapshotPass* Current();

    // These act on the outermost pass, whichever object of the thread's passes they are called on.
    // A read of `width` bytes (1, 2 or 4) at `offset`: true when the snapshot answers it, with `ok` and,
    // when ok, `value` set; false when the read must go to the hardware.
    bool Read(PCI& pci, std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
              std::uint16_t offset, unsigned width, std::uint32_t& value, bool& ok);
    // Drops the function's snapshot (after a write to it).
    void Forget(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function);

    // Block reads made so far by this pass.
    std::size_t BlockReads() const { return m_owner->m_blockReads; }

private:
    struct Snapshot {
        bool block = true;         // false: the access path has no block read, the function is read live
        unsigned end = 4096;       // bytes from here on are beyond what the function has or this user may read
        std::bitset<1024> present; // dwords read
        std::array<std::uint8_t, 4096> bytes{};
    };
    static std::uint32_t Key(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function);
    // Reads [first, last) into the snapshot in one block.
    void Fill(PCI& pci, std::uint32_t key, Snapshot& snapshot, unsigned first, unsigned last);
    // Makes the dword at `offset` present (or known to be beyond the space).
    void Load(PCI& pci, std::uint32_t key, Snapshot& snapshot, unsigned offset);
    static bool IsExpress(const Snapshot& snapshot);

    std::unordered_map<std::uint32_t, std::unique_ptr<Snapshot>> m_functions;
    std::size_t m_blockReads = 0;
    CConfigSnapshotPass* m_owner; // the outermost pass, which holds the snapshots
};

} // namespace vestrel
