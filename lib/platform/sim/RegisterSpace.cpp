// Sparse register spaces: an open-addressing index over stable register records, hooks and masks.
#include "platform/sim/RegisterSpace.h"

#include <mutex>

namespace hvx::platform::sim {

namespace {

std::uint64_t widthMask(unsigned width)
{
    return width >= 8 ? ~0ull : ((1ull << (width * 8)) - 1);
}

std::size_t slotOf(std::uint64_t key, std::size_t capacity)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (capacity - 1);
}

} // namespace

std::uint32_t Space::read32(std::uint64_t address)
{
    std::uint64_t value = 0xFFFFFFFF;
    read(address, 4, value);
    return static_cast<std::uint32_t>(value);
}

void Space::write32(std::uint64_t address, std::uint32_t value)
{
    write(address, 4, value);
}

RegisterRef& RegisterRef::value(std::uint64_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_space.m_core.mutex);
    m_space.define(m_key).value = value;
    return *this;
}

RegisterRef& RegisterRef::writeMask(std::uint64_t mask)
{
    std::lock_guard<std::recursive_mutex> lock(m_space.m_core.mutex);
    m_space.define(m_key).writeMask = mask;
    return *this;
}

RegisterRef& RegisterRef::w1c(std::uint64_t mask)
{
    std::lock_guard<std::recursive_mutex> lock(m_space.m_core.mutex);
    RegisterSpace::Register& reg = m_space.define(m_key);
    reg.w1cMask = mask;
    reg.writeMask &= ~mask; // those bits are only ever cleared
    return *this;
}

RegisterRef& RegisterRef::onRead(ReadHook hook)
{
    std::lock_guard<std::recursive_mutex> lock(m_space.m_core.mutex);
    m_space.define(m_key).onRead = std::move(hook);
    return *this;
}

RegisterRef& RegisterRef::onWrite(WriteHook hook)
{
    std::lock_guard<std::recursive_mutex> lock(m_space.m_core.mutex);
    m_space.define(m_key).onWrite = std::move(hook);
    return *this;
}

std::uint64_t RegisterRef::get() const
{
    return m_space.peek(m_key);
}

RegisterSpace::RegisterSpace(Core& core, SpaceOptions options) : m_core(core), m_options(std::move(options))
{
    if (m_options.registerBytes != 4 && m_options.registerBytes != 8)
        m_options.registerBytes = 4;
    m_slots.assign(64, nullptr);
}

std::uint64_t RegisterSpace::keyOf(std::uint64_t address) const
{
    if (m_options.addressing == Addressing::Indexed)
        return address;
    return address & ~std::uint64_t(m_options.registerBytes - 1);
}

RegisterSpace::Register* RegisterSpace::find(std::uint64_t key) const
{
    std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = slotOf(key, m_slots.size());; slot = (slot + 1) & mask) {
        Register* reg = m_slots[slot];
        if (reg == nullptr)
            return nullptr;
        if (reg->key == key)
            return reg;
    }
}

void RegisterSpace::rehash(std::size_t capacity)
{
    m_slots.assign(capacity, nullptr);
    for (Register& reg : m_registers) {
        std::size_t slot = slotOf(reg.key, capacity);
        while (m_slots[slot] != nullptr)
            slot = (slot + 1) & (capacity - 1);
        m_slots[slot] = &reg;
    }
}

RegisterSpace::Register& RegisterSpace::define(std::uint64_t address)
{
    std::uint64_t key = keyOf(address);
    if (Register* reg = find(key)) {
        reg->present = true;
        return *reg;
    }
    if ((m_used + 1) * 2 > m_slots.size())
        rehash(m_slots.size() * 2);
    m_registers.push_back(Register());
    Register& reg = m_registers.back();
    reg.key = key;
    reg.value = m_options.unbackedValue & widthMask(m_options.registerBytes);
    std::size_t slot = slotOf(key, m_slots.size());
    while (m_slots[slot] != nullptr)
        slot = (slot + 1) & (m_slots.size() - 1);
    m_slots[slot] = &reg;
    ++m_used;
    return reg;
}

RegisterRef RegisterSpace::reg(std::uint64_t address)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    define(address);
    return RegisterRef(*this, keyOf(address));
}

bool RegisterSpace::defined(std::uint64_t address) const
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    Register* reg = find(keyOf(address));
    return reg != nullptr && reg->present;
}

void RegisterSpace::undefine(std::uint64_t address)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    if (Register* reg = find(keyOf(address))) {
        reg->present = false;
        reg->onRead = nullptr;
        reg->onWrite = nullptr;
        reg->value = m_options.unbackedValue;
    }
}

std::uint64_t RegisterSpace::peek(std::uint64_t address) const
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    Register* reg = find(keyOf(address));
    return reg != nullptr && reg->present ? reg->value : m_options.unbackedValue;
}

void RegisterSpace::poke(std::uint64_t address, std::uint64_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    define(address).value = value;
}

void RegisterSpace::fallback(ReadHook onRead, WriteHook onWrite)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    m_fallbackRead = std::move(onRead);
    m_fallbackWrite = std::move(onWrite);
}

void RegisterSpace::hook(std::uint64_t address, ReadHook onRead, WriteHook onWrite)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    Register& reg = define(address);
    if (onRead)
        reg.onRead = std::move(onRead);
    if (onWrite)
        reg.onWrite = std::move(onWrite);
}

bool RegisterSpace::readPart(std::uint64_t address, unsigned width, std::uint64_t& value)
{
    std::uint64_t key = keyOf(address);
    unsigned shift = static_cast<unsigned>(address - key) * 8;
    if (m_options.size != 0 && address >= m_options.size) {
        value = (m_options.unbackedValue >> shift) & widthMask(width);
        return true;
    }
    Register* reg = find(key);
    if (reg != nullptr && reg->present) {
        if (reg->onRead)
            value = reg->onRead(address, width) & widthMask(width);
        else
            value = (reg->value >> shift) & widthMask(width);
        return true;
    }
    if (m_fallbackRead) {
        value = m_fallbackRead(address, width) & widthMask(width);
        return true;
    }
    if (m_options.strict)
        return false;
    value = (m_options.unbackedValue >> shift) & widthMask(width);
    return true;
}

bool RegisterSpace::writePart(std::uint64_t address, unsigned width, std::uint64_t value)
{
    std::uint64_t key = keyOf(address);
    unsigned shift = static_cast<unsigned>(address - key) * 8;
    if (m_options.size != 0 && address >= m_options.size)
        return true;
    Register* reg = find(key);
    if (reg == nullptr || !reg->present) {
        if (m_fallbackWrite) {
            m_fallbackWrite(address, width, value & widthMask(width));
            return true;
        }
        if (m_options.strict)
            return false;
        reg = &define(key);
    }
    if (reg->onWrite) {
        reg->onWrite(address, width, value & widthMask(width));
        return true;
    }
    std::uint64_t lane = widthMask(width) << shift;
    std::uint64_t incoming = (value << shift) & lane;
    std::uint64_t writable = lane & reg->writeMask;
    reg->value = (reg->value & ~writable) | (incoming & writable);
    reg->value &= ~(incoming & reg->w1cMask);
    return true;
}

bool RegisterSpace::read(std::uint64_t address, unsigned width, std::uint64_t& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    std::uint64_t result = 0;
    bool ok = true;
    if (m_options.addressing == Addressing::Indexed) {
        ok = readPart(address, width, result);
    } else {
        unsigned done = 0;
        while (done < width && ok) {
            std::uint64_t at = address + done;
            unsigned room = m_options.registerBytes - static_cast<unsigned>(at - keyOf(at));
            unsigned part = width - done < room ? width - done : room;
            std::uint64_t piece = 0;
            ok = readPart(at, part, piece);
            result |= piece << (done * 8);
            done += part;
        }
    }
    if (!ok)
        return false;
    value = result;
    if (m_core.trace.enabled())
        m_core.trace.record(m_options.kind, address, width, result, false, m_options.unit, m_options.name);
    return true;
}

bool RegisterSpace::write(std::uint64_t address, unsigned width, std::uint64_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    value &= widthMask(width);
    if (m_core.trace.enabled())
        m_core.trace.record(m_options.kind, address, width, value, true, m_options.unit, m_options.name);
    if (m_options.addressing == Addressing::Indexed)
        return writePart(address, width, value);
    unsigned done = 0;
    while (done < width) {
        std::uint64_t at = address + done;
        unsigned room = m_options.registerBytes - static_cast<unsigned>(at - keyOf(at));
        unsigned part = width - done < room ? width - done : room;
        if (!writePart(at, part, (value >> (done * 8)) & widthMask(part)))
            return false;
        done += part;
    }
    return true;
}

std::uint32_t RegisterSpace::load32(std::uint64_t address)
{
    if (m_options.registerBytes != 4 || (address & 3) != 0 || m_options.addressing != Addressing::Bytes)
        return read32(address);
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    std::uint64_t value = 0;
    Register* reg = find(address);
    if (reg != nullptr && reg->present && !reg->onRead && (m_options.size == 0 || address < m_options.size))
        value = reg->value & 0xFFFFFFFF;
    else if (!readPart(address, 4, value))
        value = 0xFFFFFFFF;
    if (m_core.trace.enabled())
        m_core.trace.record(m_options.kind, address, 4, value, false, m_options.unit, m_options.name);
    return static_cast<std::uint32_t>(value);
}

void RegisterSpace::store32(std::uint64_t address, std::uint32_t value)
{
    if (m_options.registerBytes != 4 || (address & 3) != 0 || m_options.addressing != Addressing::Bytes) {
        write32(address, value);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    if (m_core.trace.enabled())
        m_core.trace.record(m_options.kind, address, 4, value, true, m_options.unit, m_options.name);
    Register* reg = find(address);
    if (reg != nullptr && reg->present && !reg->onWrite && reg->writeMask == ~0ull && reg->w1cMask == 0 &&
        (m_options.size == 0 || address < m_options.size)) {
        reg->value = value;
        return;
    }
    writePart(address, 4, value);
}

} // namespace hvx::platform::sim
