// Bit-vector operators: four-state logic, shifts, word arithmetic and comparisons.
#include <cstdio>

#include "regdb/BitVector.h"

// Word-level access for the operators, which work on whole words of both arrays.
class BitVectorAccess {
public:
    static uint32* data(BitVector& v) { return v.mydata; }
    static uint32* xz(BitVector& v) { return v.mydataXZ; }
    static const uint32* data(const BitVector& v) { return v.mydata; }
    static const uint32* xz(const BitVector& v) { return v.mydataXZ; }
    static int words(const BitVector& v) { return v.mNumWords; }
    static void resize(BitVector& v, unsigned width) { v.resizeWords(width); }
};

namespace {

using A = BitVectorAccess;

enum class Logic { And, Or, Xor };

BitVector logic(const BitVector& a, const BitVector& b, Logic op)
{
    if (a.isstring() || b.isstring()) {
        std::puts("operator&: ERROR - object contains string instead of data");
        return a;
    }
    if (a.length() != b.length()) {
        if (op == Logic::And)
            throw std::string("BitVector::operator& : Sorry Unable to do logical Anding of Different size BitVectors ");
        if (op == Logic::Or)
            throw std::string("BitVector::operator& : Sorry Unable to do logical Oring of Different size BitVectors ");
        throw std::string("BitVector::operator^ : Sorry Unable to do logical Xoring of Different size BitVectors ");
    }
    BitVector r(a.length());
    for (int i = 0; i < A::words(a); ++i) {
        uint32 ad = A::data(a)[i], am = A::xz(a)[i], bd = A::data(b)[i], bm = A::xz(b)[i];
        uint32 d = 0, m = 0;
        if (op == Logic::And) {
            d = (ad | am) & (bd | bm);
            m = (am & (bd | bm)) | (bm & (ad | am));
        } else if (op == Logic::Or) {
            uint32 one = (ad & ~am) | (bd & ~bm);
            uint32 zero = (~ad & ~am) & (~bd & ~bm);
            uint32 unknown = ~(one | zero);
            d = one | unknown;
            m = unknown;
        } else {
            uint32 unknown = am | bm;
            d = ((ad ^ bd) & ~unknown) | unknown;
            m = unknown;
        }
        A::data(r)[i] = d;
        A::xz(r)[i] = m;
    }
    r.masktop();
    return r;
}

// Shifts both word arrays of v in place; left moves bits towards the high end.
void shiftWords(BitVector& v, unsigned n, bool left)
{
    const int words = A::words(v);
    const unsigned width = v.length();
    uint32* arrays[2] = {A::data(v), A::xz(v)};
    if (n >= width) {
        for (uint32* w : arrays)
            for (int i = 0; i < words; ++i)
                w[i] = 0;
        return;
    }
    const int wordShift = static_cast<int>(n / 32);
    const unsigned bitShift = n % 32;
    for (uint32* w : arrays) {
        if (left) {
            for (int i = words - 1; i >= 0; --i) {
                int from = i - wordShift;
                uint32 hi = from >= 0 ? w[from] : 0;
                uint32 lo = from - 1 >= 0 ? w[from - 1] : 0;
                w[i] = bitShift == 0 ? hi : (hi << bitShift) | (lo >> (32 - bitShift));
            }
        } else {
            for (int i = 0; i < words; ++i) {
                int from = i + wordShift;
                uint32 lo = from < words ? w[from] : 0;
                uint32 hi = from + 1 < words ? w[from + 1] : 0;
                w[i] = bitShift == 0 ? lo : (lo >> bitShift) | (hi << (32 - bitShift));
            }
        }
    }
    v.masktop();
}

BitVector add(const BitVector& a, const BitVector& b)
{
    const int W = A::words(a) > A::words(b) ? A::words(a) : A::words(b);
    BitVector r(static_cast<unsigned>(W) * 32);
    std::uint64_t carry = 0;
    for (int i = 0; i < W; ++i) {
        std::uint64_t x = i < A::words(a) ? A::data(a)[i] : 0;
        std::uint64_t y = i < A::words(b) ? A::data(b)[i] : 0;
        std::uint64_t s = x + y + carry;
        A::data(r)[i] = static_cast<uint32>(s);
        carry = s >> 32;
    }
    if (carry != 0) {
        BitVector wider(static_cast<unsigned>(W) * 32 + 32);
        for (int i = 0; i < W; ++i)
            A::data(wider)[i] = A::data(r)[i];
        A::data(wider)[W] = 1;
        return wider;
    }
    return r;
}

} // namespace

BitVector operator&(const BitVector& a, const BitVector& b)
{
    return logic(a, b, Logic::And);
}
BitVector operator|(const BitVector& a, const BitVector& b)
{
    return logic(a, b, Logic::Or);
}
BitVector operator^(const BitVector& a, const BitVector& b)
{
    return logic(a, b, Logic::Xor);
}
BitVector operator&(const char* a, const BitVector& b)
{
    return BitVector(a) & b;
}
BitVector operator|(const char* a, const BitVector& b)
{
    return BitVector(a) | b;
}
BitVector operator^(const char* a, const BitVector& b)
{
    return BitVector(a) ^ b;
}

BitVector operator~(const BitVector& a)
{
    if (a.isstring()) {
        std::puts("operator~: ERROR - object contains string instead of data");
        return a;
    }
    BitVector r(a.length());
    for (int i = 0; i < A::words(a); ++i) {
        A::data(r)[i] = ~A::data(a)[i] | A::xz(a)[i];
        A::xz(r)[i] = A::xz(a)[i];
    }
    r.masktop();
    return r;
}

BitVector BitVector::shiftL(unsigned n) const
{
    if (mIsString) {
        std::puts("shiftL: ERROR - object contains string instead of data");
        return *this;
    }
    BitVector r;
    r.setsize(mLength);
    r = *this;
    shiftWords(r, n, true);
    return r;
}

BitVector BitVector::shiftR(unsigned n) const
{
    if (mIsString) {
        std::puts("shiftR: ERROR - object contains string instead of data");
        return *this;
    }
    BitVector r;
    r.setsize(mLength);
    r = *this;
    shiftWords(r, n, false);
    return r;
}

BitVector operator+(const BitVector& a, const BitVector& b)
{
    if (a.isstring() || b.isstring()) {
        std::puts("operator+: ERROR - object contains string instead of data");
        return a;
    }
    return add(a, b);
}

BitVector operator+(const char* a, const BitVector& b)
{
    return BitVector(a) + b;
}
BitVector operator+(const BitVector& a, const char* b)
{
    return a + BitVector(b);
}

BitVector operator-(const BitVector& a, const BitVector& b)
{
    if (a.isstring() || b.isstring()) {
        std::puts("operator-: ERROR - object contains string instead of data");
        return a;
    }
    BitVector t(b);
    t.setsize(a.length());
    t = ~t + BitVector("1'b1");
    return add(a, t);
}

BitVector operator-(const char* a, const BitVector& b)
{
    return BitVector(a) - b;
}

// The product modulo 2^512, brought to the sum of the operand widths. Computed by shift-and-add, which
// gives the same value as adding the multiplicand multiplier-times, in time independent of the value.
BitVector operator*(const BitVector& a, const BitVector& b)
{
    BitVector acc("512'b0");
    if (!a.hasXZ() && !b.hasXZ() && !a.isstring() && !b.isstring()) {
        BitVector term("512'b0");
        term = a; // a cut to 512 bits
        // Multiplier bits at or above 2^512 only add multiples of 2^512.
        const unsigned bits = b.length() < 512 ? b.length() : 512;
        for (unsigned i = 0; i < bits; ++i) {
            if ((A::data(b)[i / 32] >> (i % 32)) & 1)
                acc = acc + term;
            term = term.shiftL(1);
        }
    }
    acc.setsize(a.length() + b.length());
    return acc;
}

BitVector operator*(const char* a, const BitVector& b)
{
    return BitVector(a) * b;
}

BitVector& BitVector::operator++()
{
    if (mIsString) {
        std::puts("operator++: ERROR - object contains string instead of data");
        return *this;
    }
    *this = *this + BitVector("1'b1");
    return *this;
}

BitVector& BitVector::operator--()
{
    if (mIsString) {
        std::puts("operator--: ERROR - object contains string instead of data");
        return *this;
    }
    *this = *this - BitVector("1'b1");
    return *this;
}

BitVector BitVector::operator++(int)
{
    BitVector old(*this);
    ++*this;
    return old;
}

BitVector BitVector::operator--(int)
{
    BitVector old(*this);
    --*this;
    return old;
}

BitVector::operator bool() const
{
    if (hasXZ())
        return false;
    for (int i = 0; i < mNumWords; ++i)
        if (mydata[i] != 0)
            return true;
    return false;
}

bool operator==(const BitVector& a, const BitVector& b)
{
    const int n = A::words(a) > A::words(b) ? A::words(a) : A::words(b);
    for (int i = 0; i < n; ++i) {
        uint32 ad = i < A::words(a) ? A::data(a)[i] : 0, bd = i < A::words(b) ? A::data(b)[i] : 0;
        uint32 am = i < A::words(a) ? A::xz(a)[i] : 0, bm = i < A::words(b) ? A::xz(b)[i] : 0;
        if (ad != bd || am != bm)
            return false;
    }
    return true;
}

bool operator==(const BitVector& a, uint32 value)
{
    uint32 d = A::words(a) > 0 ? A::data(a)[0] : 0;
    uint32 m = A::words(a) > 0 ? A::xz(a)[0] : 0;
    return d == value && m == 0;
}

bool operator==(const BitVector& a, int value)
{
    return a == static_cast<uint32>(value);
}

bool operator==(const BitVector& a, const std::vector<uint32>& v)
{
    if (static_cast<std::size_t>(A::words(a)) != v.size() || a.hasXZ())
        return false;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (A::data(a)[i] != v[i])
            return false;
    return true;
}

bool operator==(const BitVector& a, const char* literal)
{
    return a == BitVector(literal);
}
bool operator==(const BitVector& a, const std::string& literal)
{
    return a == BitVector(literal);
}
bool operator!=(const BitVector& a, const BitVector& b)
{
    return !(a == b);
}
bool operator!=(const BitVector& a, uint32 value)
{
    return !(a == value);
}
bool operator!=(const BitVector& a, int value)
{
    return !(a == value);
}
bool operator!=(const BitVector& a, const std::vector<uint32>& v)
{
    return !(a == v);
}
bool operator!=(const BitVector& a, const char* literal)
{
    return !(a == literal);
}
bool operator!=(const BitVector& a, const std::string& literal)
{
    return !(a == literal);
}

bool operator<(const BitVector& a, const BitVector& b)
{
    if (a.hasXZ() || b.hasXZ())
        return false;
    const int na = A::words(a), nb = A::words(b);
    const int common = na < nb ? na : nb;
    for (int i = common; i < na; ++i)
        if (A::data(a)[i] != 0)
            return false;
    for (int i = common; i < nb; ++i)
        if (A::data(b)[i] != 0)
            return true;
    for (int i = common - 1; i >= 0; --i)
        if (A::data(a)[i] != A::data(b)[i])
            return A::data(a)[i] < A::data(b)[i];
    return false;
}

bool operator<=(const BitVector& a, const BitVector& b)
{
    return a < b || a == b;
}
bool operator>(const BitVector& a, const BitVector& b)
{
    return b < a;
}
bool operator>=(const BitVector& a, const BitVector& b)
{
    return b < a || a == b;
}
