// The chipset SMBus controller interface and the process-wide manager of its controllers.
#pragma once

#include <cstdint>
#include <vector>

// One SMBus controller port. Addresses are 8-bit (bits 7..1 the slave); the controller sets or clears
// bit 0 itself. Every operation answers true when the transaction completed without an error status;
// a read writes its out-value only on success.
class CSMBUS {
public:
    virtual ~CSMBUS() = default;
    virtual bool BlockReadOnce(std::uint8_t command, std::uint8_t* buffer, std::uint8_t address,
                               std::uint8_t length) = 0;
    virtual bool BlockWriteOnce(std::uint8_t command, const std::uint8_t* data, std::uint8_t address,
                                std::uint8_t length) = 0;
    // Blocks of at most 9 bytes each; the result is that of the last transaction.
    virtual bool BlockWrite(std::uint8_t command, const std::uint8_t* data, std::uint8_t address,
                            std::uint8_t count) = 0;
    virtual bool BlockRead(std::uint8_t command, std::uint8_t* buffer, std::uint8_t address, std::uint8_t count) = 0;
    virtual bool WordDataWrite(std::uint8_t command, std::uint16_t value, std::uint8_t address) = 0;
    virtual bool WordDataRead(std::uint8_t command, std::uint16_t* value, std::uint8_t address) = 0;
    virtual bool ByteDataWrite(std::uint8_t command, std::uint8_t value, std::uint8_t address) = 0;
    virtual bool ByteDataRead(std::uint8_t command, std::uint8_t* value, std::uint8_t address) = 0;
    virtual bool ByteWrite(std::uint8_t value, std::uint8_t address) = 0;
    virtual bool ByteRead(std::uint8_t* value, std::uint8_t address) = 0;
    virtual bool QuickWrite(std::uint8_t address) = 0;
    virtual bool QuickRead(std::uint8_t address) = 0;
    // Routes the controller to bus port 2 or 3 where it can; false otherwise.
    virtual bool SelectPort(int port) = 0;
    virtual bool WriteReg0E(std::uint8_t value) = 0;
    virtual bool ReadReg0E(std::uint8_t* value) = 0;
};

// Creates the chipset's controllers (port 0, then port 1) on first use and hands them out by index.
class CSMBUSManager {
public:
    // Throws std::runtime_error when no manager could be made.
    static CSMBUSManager& Instance();
    int GetSMBUSCount() const { return static_cast<int>(m_list.size()); }
    // Throws std::range_error for an index outside the list or a null entry.
    CSMBUS* GetSMBUS(int index) const;
    ~CSMBUSManager();

    // Tests: destroys the manager; the next Instance() searches the machine again.
    static void ResetForTests();

    static CSMBUSManager* m_pInstance;

private:
    CSMBUSManager() = default;
    CSMBUSManager(const CSMBUSManager&) = delete;
    CSMBUSManager& operator=(const CSMBUSManager&) = delete;
    void Create();
    std::vector<CSMBUS*> m_list;
};
