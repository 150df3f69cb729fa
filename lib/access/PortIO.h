// Processor-level access: x86 I/O ports (IO_lin), model-specific registers (MSR_lin) and CPUID (CPUID_lin).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace hvx::platform {
class File;
}

// The four result registers of one CPUID query. Callers fill it with all ones before a query, so that a
// leaf above the supported range leaves all ones behind.
struct CPUIDRegs {
    std::uint32_t EAX = 0xFFFFFFFFu;
    std::uint32_t EBX = 0xFFFFFFFFu;
    std::uint32_t ECX = 0xFFFFFFFFu;
    std::uint32_t EDX = 0xFFFFFFFFu;
};

class MSRException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Model-specific registers of one logical CPU. The selector words and the flag serve other platforms;
// the Linux implementation ignores them.
class MSR {
public:
    virtual ~MSR() = default;
    // A new object of the same kind for the same CPU; the caller owns it.
    virtual MSR* Clone() = 0;
    // Selects the logical CPU (the value is copied). Throws MSRException when its device file cannot
    // be opened.
    virtual void SetCPU(const std::int32_t* cpu) = 0;
    // The register's EDX:EAX as high and low halves; false with both untouched on failure.
    virtual bool Read(std::uint32_t reg, std::uint32_t* high, std::uint32_t* low, std::uint32_t selector1,
                      std::uint32_t selector2, std::int32_t flag) = 0;
    virtual bool Write(std::uint32_t reg, std::uint32_t high, std::uint32_t low, std::uint32_t selector1,
                       std::uint32_t selector2, std::int32_t flag) = 0;
    virtual std::int32_t Reserved() = 0;
};

// MSRs through the kernel's per-CPU device file /dev/cpu/N/msr; loads the msr module and creates the
// device node when it is missing.
class MSR_lin : public MSR {
public:
    MSR_lin();
    explicit MSR_lin(std::int32_t cpu);
    MSR_lin(const MSR_lin& other);
    MSR_lin& operator=(const MSR_lin&) = delete;
    ~MSR_lin() override;

    MSR* Clone() override;
    void SetCPU(const std::int32_t* cpu) override;
    bool Read(std::uint32_t reg, std::uint32_t* high, std::uint32_t* low, std::uint32_t selector1,
              std::uint32_t selector2, std::int32_t flag) override;
    bool Write(std::uint32_t reg, std::uint32_t high, std::uint32_t low, std::uint32_t selector1,
               std::uint32_t selector2, std::int32_t flag) override;
    std::int32_t Reserved() override { return 0; }

    std::int32_t GetCPU() const { return m_nCPU; }
    bool IsOpen() const { return m_file != nullptr; }

    // Makes sure the device file of a CPU and its directories exist; throws MSRException otherwise.
    void CreateDeviceFile(const std::string& path, std::int32_t cpu);

private:
    std::unique_ptr<hvx::platform::File> m_file; // none while no device file is open
    std::int32_t m_nCPU = 0;
    bool m_bModuleLoadAttempted = false;
};

// CPUID on a selected logical CPU; the calling thread is pinned to that CPU for each query.
class CPUID {
public:
    virtual ~CPUID() = default;
    // A caller-owned CPU number read at every query, or null for no pinning.
    virtual void SetCPU(const std::int32_t* cpu) = 0;
    virtual bool IsAvailable() = 0;
    // False only when the thread cannot be pinned to the selected CPU. A leaf above the highest one of
    // its range leaves regs untouched. Throws std::out_of_range for a CPU number outside 0 to 1023.
    virtual bool Query(std::uint32_t leaf, CPUIDRegs* regs, bool noPinning) = 0;
};

class CPUID_lin : public CPUID {
public:
    CPUID_lin() = default;
    void SetCPU(const std::int32_t* cpu) override { m_pCPU = cpu; }
    bool IsAvailable() override { return true; }
    bool Query(std::uint32_t leaf, CPUIDRegs* regs, bool noPinning) override;

private:
    const std::int32_t* m_pCPU = nullptr;
};

// x86 I/O ports. Every access answers false when the process cannot obtain I/O privilege.
class IO {
public:
    virtual ~IO() = default;
    virtual void SetCPU(const std::int32_t* cpu) = 0;
    virtual bool Read32(std::uint16_t port, std::uint32_t* value) = 0;
    virtual bool Write32(std::uint16_t port, std::uint32_t value) = 0;
    virtual bool Read8(std::uint16_t port, std::uint8_t* value, bool noPinning) = 0;
    virtual bool Write8(std::uint16_t port, std::uint8_t value, bool noPinning) = 0;
    virtual bool Read16(std::uint16_t port, std::uint16_t* value, bool noPinning) = 0;
    virtual bool Write16(std::uint16_t port, std::uint16_t value, bool noPinning) = 0;
    virtual bool Read32(std::uint16_t port, std::uint32_t* value, bool noPinning) = 0;
    virtual bool Write32(std::uint16_t port, std::uint32_t value, bool noPinning) = 0;
    virtual IO* Clone() = 0;
};

class IO_lin : public IO {
public:
    IO_lin() = default;
    explicit IO_lin(const std::int32_t* cpu) : m_pCPU(cpu) {}
    IO_lin(const IO_lin& other) = default;

    void SetCPU(const std::int32_t* cpu) override { m_pCPU = cpu; }
    bool Read32(std::uint16_t port, std::uint32_t* value) override { return Read32(port, value, false); }
    bool Write32(std::uint16_t port, std::uint32_t value) override { return Write32(port, value, false); }
    bool Read8(std::uint16_t port, std::uint8_t* value, bool noPinning) override;
    bool Write8(std::uint16_t port, std::uint8_t value, bool noPinning) override;
    bool Read16(std::uint16_t port, std::uint16_t* value, bool noPinning) override;
    bool Write16(std::uint16_t port, std::uint16_t value, bool noPinning) override;
    bool Read32(std::uint16_t port, std::uint32_t* value, bool noPinning) override;
    bool Write32(std::uint16_t port, std::uint32_t value, bool noPinning) override;
    IO* Clone() override { return new IO_lin(*this); }

private:
    template <typename Access> bool access(bool noPinning, Access access);

    const std::int32_t* m_pCPU = nullptr;
};
