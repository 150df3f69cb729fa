// Builds simulated machines: tests compose small ones inline; the description loader uses the same calls.
//
//   MachineBuilder b;
//   b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
//   auto& gpu = b.pci(0, 3, 0, 0).config(dump).bar(0, 0xE0000000, 0x400000, BarKind::Mem64);
//   auto& regs = b.mmio(0xE0000000, 0x400000, "gpu");
//   regs.reg(0x10).value(5).onRead([](std::uint64_t, unsigned) { return 7; });
//   b.acpiMcfg(0, 0xF0000000, 0, 255);
//   b.cpus(spec);
//   auto machine = b.build();
//   Platform::install(machine);     // Platform::install(nullptr) in the test's tear-down
//   machine->trace().enable(); machine->faults().failOpen("/dev/mem", EACCES);
//
// References returned by the builder stay valid for the machine's life. build() may be called once.
#pragma once

#include "platform/sim/Machine.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hvx::platform::sim {

class MachineBuilder {
public:
    MachineBuilder();

    MachineBuilder& description(const std::string& text);
    // A line the machine reports through Platform::warnings().
    MachineBuilder& warning(const std::string& text);

    // PCI. The function is created on first use; an ECAM region and MCFG entry come from acpiMcfg().
    PciFunction& pci(unsigned segment, unsigned bus, unsigned device, unsigned function);

    // Physical address map.
    RegisterSpace& mmio(std::uint64_t base, std::uint64_t size, const std::string& name = std::string());
    // Maps an existing space (an SMN space reached through an aperture, say) at base.
    MachineBuilder& mapSpace(std::uint64_t base, std::uint64_t size, RegisterSpace& space,
                             const std::string& name = std::string());
    // RAM of `size` bytes of which the first `backed` are stored (the rest reads 0, writes dropped).
    std::uint8_t* ram(std::uint64_t base, std::uint64_t size, std::uint64_t backed = ~0ull,
                      const std::string& name = std::string());
    // RAM of `size` bytes stored sparsely: every byte reads 0 until written, and only written pages are kept.
    MachineBuilder& sparseRam(std::uint64_t base, std::uint64_t size, const std::string& name = std::string());
    std::uint8_t* rom(std::uint64_t base, std::uint64_t size, const std::string& name = std::string());

    // ACPI: an MCFG entry (and the ECAM region at base + startBus << 20) per call.
    MachineBuilder& acpiMcfg(unsigned segment, std::uint64_t base, unsigned startBus, unsigned endBus);
    // A further table listed in the XSDT/RSDT; body excludes the 36-byte header.
    MachineBuilder& acpiTable(const std::string& signature, const std::vector<std::uint8_t>& body);
    MachineBuilder& rsdpAt(std::uint64_t address); // 16-byte aligned, 0xE0000-0xFFFDF
    // /sys/firmware/efi/systab with the ACPI20 line (text replaces the generated content when given).
    MachineBuilder& efiSystab(const std::string& text = std::string());

    // Register spaces.
    RegisterSpace& smn(unsigned die);
    RegisterSpace& ioPorts();
    RegisterSpace& space(const SpaceOptions& options); // a free-standing space (behind a window)
    IndexDataWindow& window(Space& site, Space& target, const WindowSpec& spec);
    MailboxResponder& mailbox(RegisterSpace& space, const MailboxSpec& spec);

    // CPUs and MSRs.
    MachineBuilder& cpus(const CpuSpec& spec);
    MachineBuilder& cpuidOverride(std::uint32_t leaf, int subleaf, const CpuidRegisters& registers, int cpu = -1);
    MachineBuilder& msr(std::uint32_t number, std::uint64_t value); // on every CPU
    // nodesPresent: /dev/cpu/N/msr exist at start; modprobe: "/sbin/modprobe msr" succeeds and creates them.
    MachineBuilder& msrDevice(bool nodesPresent, bool modprobeWorks = true);

    // OS views.
    MachineBuilder& platformDevice(bool present = true); // "/dev/kyv-platsw"
    MachineBuilder& file(const std::string& path, const std::string& content);
    MachineBuilder& program(const std::string& path, ProgramModel model);
    MachineBuilder& removePath(const std::string& path);
    // Binds a function ("0000:03:00.0") to a driver under /sys/bus/pci/drivers, with its power files.
    MachineBuilder& pciDriver(const std::string& driver, const std::string& function,
                              const std::string& control = "auto", const std::string& status = "suspended");

    // The machine being built (for models that need it before build()).
    Machine& machine() { return live(); }
    std::shared_ptr<Machine> build();

private:
    Machine& live(); // throws std::logic_error after build()
    std::shared_ptr<Machine> m_machine;
    bool m_msrNodesPresent = true;
};

// Loads a JSON description (sim/machines/*.json) into a builder; throws std::runtime_error with the reason.
// Numbers may be JSON numbers or strings ("0x1F"). Top-level keys, all optional:
//   "description": text
//   "cpus": {vendor, family, model, stepping, packageType, brand, frequencyMHz, offline: [cpu...],
//            layout: {sockets, diesPerSocket, ccdsPerDie, ccxsPerCcd, coresPerCcx, threadsPerCore,
//                     smtBits, coreBits, ccxBits, ccdBits, dieBits}}
//   "pci": [{address: "SSSS:BB:DD.F", config: lspci -xxxx dump (text or list of lines), configFile,
//            ids: [vendor, device], class, revision, bridge: {primary, secondary, subordinate},
//            bars: [{index, address, size, kind: mem32|mem32pref|mem64|mem64pref|io}], rom: {address, size},
//            configLength: 256|4096, writable|w1c|readOnly: [{offset, length, mask}],
//            sriov: {capability, totalVfs, firstVfOffset, vfStride, vfDeviceId, vfBars: [...], vfConfig}}]
//   "ram": [{name, base, size, backed}] (without backed, RAM over 64 MiB is stored sparsely)
//         "mmio": [{name, base, size, registers: {addr: value}}]
//   "smn": [{die, registers: {...}}]           "ioPorts": {port: value}
//   "clockBlocks": [{name, space | smn: die, version: "11".."14", addressing: index|byte, reference, registers:
//                    [PLL registers 0-14, null for none], req, refDivider, window, relockReads, relockMicroseconds,
//                    handshakeReads, changeReads, slices: [{base, stride | a, b, c, dfs, counter, code,
//                    postDivider, bypassSelect, bypassDivider, bypassFromPll, bypassTable}],
//                    afll: {registers: [17], threshold, noiseBand}}]  (models/ClockBlockModel.h)
//   "smbusHosts": [{id, revision, bases, devices: [...]}]  (models/SmbusHostModel.h)
//   "acpi": {mcfg: [{segment, base, startBus, endBus}], rsdp, efiSystab: true | text}
//   "windows": [{site: {pci|io|smn|space}, target: {...}, index, data, indexMask, indexShift, targetBase}]
//   "mailboxes": [{name, space, message, response, argument, arguments, output, readyAfterPolls,
//                  readyAfterNs, defaultResponse, replies: {id: {response, outputs: [...], never}}}]
//   "msrs": {number: value}   "msrDevice": {present, modprobe}   "platformDevice": bool
//   "files": {path: text}     "remove": [path...]
//   "drivers": {name: [{function: "SSSS:BB:DD.F", control: "auto", status: "suspended"}]}
//   "i2c": {gpu name: {parts: [...], engines: [...]}} (parts: the form of I2CBus::fromJson; engines:
//   {kind: "display", space: MMIO space name, and the fields of DcI2CEngineModel::specFromJson}, or
//   {kind: "svi", space, and the fields of SviI2CControllerModel::specFromJson}; parts may also be the
//   regulator parts of RegulatorParts.h: a byte-register preset, a PMBus preset or "AD5272")
//   "bringupGpus": [{address, ids, revision, registerBase, registerSize, fbBase, fbBarSize, fbSizeMiB, hdpBase,
//                    dies, scpm, vbiosFile, hostRam: {base, size}, procCmdline, procIomem, name}]
//                  (models/BringupGpu.h)
void loadDescription(const std::string& path, MachineBuilder& builder);

} // namespace hvx::platform::sim
