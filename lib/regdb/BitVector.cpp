// Four-state bit vector: construction, literals, text forms, bit fields, sizes and word helpers.
#include "regdb/BitVector.h"

#include <cstdio>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace {

// The value of a hexadecimal digit, or -1 for any other character.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const uint32 kMaskTable[33] = {
    0x0,       0x1,       0x3,        0x7,        0xF,        0x1F,       0x3F,     0x7F,      0xFF,
    0x1FF,     0x3FF,     0x7FF,      0xFFF,      0x1FFF,     0x3FFF,     0x7FFF,   0xFFFF,    0x1FFFF,
    0x3FFFF,   0x7FFFF,   0xFFFFF,    0x1FFFFF,   0x3FFFFF,   0x7FFFFF,   0xFFFFFF, 0x1FFFFFF, 0x3FFFFFF,
    0x7FFFFFF, 0xFFFFFFF, 0x1FFFFFFF, 0x3FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF,
};

constexpr unsigned kMaxSize = 32768;

char* copyText(const char* text, std::size_t minimum = 0)
{
    std::size_t n = std::strlen(text);
    char* copy = new char[(n + 1 > minimum ? n + 1 : minimum)];
    std::memcpy(copy, text, n + 1);
    return copy;
}

[[noreturn]] void throwText(const std::string& text)
{
    throw text;
}

// Walks a literal's digits from the right into the words; bits at or above limit are dropped.
void parseDigits(uint32* data, uint32* xz, unsigned limit, const std::string& literal)
{
    std::size_t quote = literal.find('\'');
    if (quote == std::string::npos || quote + 1 >= literal.size())
        throwText("ParseBitVectorString : Unable To recognize BitVectorStringType");
    char letter = literal[quote + 1];
    unsigned bitsPerDigit = 0;
    std::string digits = literal.substr(quote + 2);
    switch (letter) {
    case 'b':
        bitsPerDigit = 1;
        break;
    case 'o':
        bitsPerDigit = 3;
        break;
    case 'h':
        bitsPerDigit = 4;
        break;
    case 'd':
        bitsPerDigit = 4;
        digits = Dec_2_Hex(digits);
        break;
    default:
        throwText("ParseBitVectorString : Unable To recognize BitVectorStringType");
    }
    unsigned pos = 0;
    for (std::size_t k = digits.size(); k-- > 0;) {
        char c = digits[k];
        if (c == '_')
            continue;
        uint32 dv = 0, mv = 0;
        const uint32 all = kMaskTable[bitsPerDigit];
        if (c == 'x' || c == 'X') {
            dv = all;
            mv = all;
        } else if (c == 'z' || c == 'Z') {
            mv = all;
        } else {
            int v = hexDigitValue(c);
            if (v < 0 || static_cast<uint32>(v) > all)
                throwText(std::string("ParseBit : Non Verilog Interger 0-9, A-F, X, Z character found : ") + c);
            dv = static_cast<uint32>(v);
        }
        for (unsigned b = 0; b < bitsPerDigit; ++b, ++pos) {
            if (pos >= limit)
                continue;
            uint32 bit = 1u << (pos % 32);
            data[pos / 32] = (dv >> b) & 1 ? data[pos / 32] | bit : data[pos / 32] & ~bit;
            xz[pos / 32] = (mv >> b) & 1 ? xz[pos / 32] | bit : xz[pos / 32] & ~bit;
        }
    }
}

// Width of a literal: the decimal number before its quote.
unsigned literalWidth(const std::string& literal)
{
    std::size_t quote = literal.find('\'');
    if (quote == std::string::npos)
        throwText("ParseBitVectorString : Unable To recognize BitVectorStringType");
    std::uint64_t width = 0;
    for (std::size_t i = 0; i < quote; ++i) {
        char c = literal[i];
        if (c < '0' || c > '9' || width > 0xFFFFFFFull)
            throwText("ParseBitVectorString : Unable To recognize BitVectorStringType");
        width = width * 10 + static_cast<unsigned>(c - '0');
    }
    if (width > 0xFFFFFFFFull)
        throwText("ParseBitVectorString : Unable To recognize BitVectorStringType");
    return static_cast<unsigned>(width);
}

void clearRange(uint32* words, unsigned pos, unsigned n)
{
    while (n > 0) {
        unsigned take = n > 32 ? 32 : n;
        setfield(words, pos, take, 0);
        pos += take;
        n -= take;
    }
}

// Copies n bits into dst at dpos from src (srcLen bits long) at spos; bits past srcLen read as 0.
void copyZeroExtended(uint32* dst, unsigned dpos, unsigned n, const uint32* src, unsigned spos, unsigned srcLen)
{
    unsigned avail = srcLen > spos ? srcLen - spos : 0;
    unsigned take = n < avail ? n : avail;
    copybits(dst, dpos, take, src, spos);
    clearRange(dst, dpos + take, n - take);
}

} // namespace

const char BitVector::HexChar[17] = "0123456789abcdef";

// ---- construction ----

void BitVector::resizeWords(unsigned width)
{
    mLength = width;
    mNumWords = static_cast<int>((static_cast<std::uint64_t>(width) + 31) / 32);
    mData.assign(static_cast<std::size_t>(mNumWords), 0);
    mDataXZ.assign(static_cast<std::size_t>(mNumWords), 0);
    mydata = mData.data();
    mydataXZ = mDataXZ.data();
}

BitVector::BitVector()
{
    resizeWords(512);
    mText = new char[1036];
    mText[0] = '\0';
}

BitVector::BitVector(unsigned width)
{
    resizeWords(width);
}

BitVector::BitVector(unsigned width, uint32 value)
{
    resizeWords(width);
    if (width >= 1 && width <= 32)
        mydata[0] = value & lowmask(width);
}

BitVector::BitVector(const char* literal) : BitVector(std::string(literal != nullptr ? literal : "")) {}

BitVector::BitVector(const std::string& literal)
{
    resizeWords(literalWidth(literal));
    parseDigits(mydata, mydataXZ, mLength, literal);
}

BitVector::BitVector(const BitVector& other)
    : mLength(other.mLength), mData(other.mData), mDataXZ(other.mDataXZ), mNumWords(other.mNumWords),
      mIsString(other.mIsString)
{
    mydata = mData.data();
    mydataXZ = mDataXZ.data();
    mText = copyText(other.mText != nullptr ? other.mText : "");
}

BitVector::BitVector(unsigned width, const std::vector<uint32>& data)
{
    resizeWords(width);
    for (int i = 0; i < mNumWords && static_cast<std::size_t>(i) < data.size(); ++i)
        mydata[i] = data[i];
    masktop();
}

BitVector::BitVector(unsigned width, const std::vector<uint32>& data, const std::vector<uint32>& xz)
    : BitVector(width, data)
{
    for (int i = 0; i < mNumWords && static_cast<std::size_t>(i) < xz.size(); ++i)
        mydataXZ[i] = xz[i];
    masktop();
}

BitVector::BitVector(unsigned width, const uint32* data)
{
    resizeWords(width);
    if (data != nullptr)
        std::memcpy(mydata, data, sizeof(uint32) * static_cast<std::size_t>(mNumWords));
    masktop();
}

BitVector::BitVector(const uint32* data, unsigned width) : BitVector(width, data) {}

BitVector::BitVector(unsigned width, const uint32* data, const uint32* xz) : BitVector(width, data)
{
    if (xz != nullptr)
        std::memcpy(mydataXZ, xz, sizeof(uint32) * static_cast<std::size_t>(mNumWords));
    masktop();
}

BitVector::BitVector(const BitVector& low, const BitVector& high)
{
    resizeWords(low.mLength + high.mLength);
    copybits(mydata, 0, low.mLength, low.mydata, 0);
    copybits(mydataXZ, 0, low.mLength, low.mydataXZ, 0);
    copybits(mydata, low.mLength, high.mLength, high.mydata, 0);
    copybits(mydataXZ, low.mLength, high.mLength, high.mydataXZ, 0);
}

BitVector::BitVector(const BitVector& src, int msb, int lsb)
{
    unsigned width = msb >= lsb ? static_cast<unsigned>(msb - lsb + 1) : 0;
    resizeWords(width);
    if (lsb >= 0) {
        copyZeroExtended(mydata, 0, width, src.mydata, static_cast<unsigned>(lsb), src.mLength);
        copyZeroExtended(mydataXZ, 0, width, src.mydataXZ, static_cast<unsigned>(lsb), src.mLength);
    }
}

BitVector::BitVector(const BitVector& src, std::pair<int, int> range) : BitVector(src, range.first, range.second) {}

BitVector::BitVector(int count, const BitVector& v)
{
    unsigned times = count > 0 ? static_cast<unsigned>(count) : 0;
    resizeWords(times * v.mLength);
    for (unsigned k = 0; k < times; ++k) {
        copybits(mydata, k * v.mLength, v.mLength, v.mydata, 0);
        copybits(mydataXZ, k * v.mLength, v.mLength, v.mydataXZ, 0);
    }
}

BitVector::~BitVector()
{
    delete[] mText;
}

BitVector EmptyBitVector()
{
    return BitVector(0u);
}

// ---- text forms ----

char* BitVector::dc_2_pchar(char* buf, int base) const
{
    if (mIsString) {
        if (buf != nullptr)
            std::strcpy(buf, mText != nullptr ? mText : "");
        return buf;
    }
    if (buf == nullptr) {
        std::puts("ERROR: BitVector::dc_2_pchar caller sent NULL pchar pointer!");
        return nullptr;
    }
    if (mLength == 0) {
        std::puts("ERROR: BitVector::dc_2_pchar BitVector Size is LESS THAN OR EQUAL TO ZERO");
        buf[0] = '\0';
        return buf;
    }
    if (base == 0) {
        for (unsigned i = 0; i < mLength; ++i) {
            bool d = (mydata[i / 32] >> (i % 32)) & 1;
            bool m = (mydataXZ[i / 32] >> (i % 32)) & 1;
            buf[mLength - 1 - i] = m ? (d ? 'x' : 'z') : (d ? '1' : '0');
        }
        buf[mLength] = '\0';
    } else if (base == 1) {
        unsigned digits = (mLength + 3) / 4;
        for (unsigned g = 0; g < digits; ++g) {
            unsigned pos = g * 4;
            unsigned n = mLength - pos < 4 ? mLength - pos : 4;
            uint32 d = getfield(mydata, pos, n);
            uint32 m = getfield(mydataXZ, pos, n);
            char c;
            if (m == 0)
                c = HexChar[d];
            else if (m == 0xF && d == 0)
                c = 'z';
            else
                c = 'x';
            buf[digits - 1 - g] = c;
        }
        buf[digits] = '\0';
    }
    return buf;
}

char* BitVector::getpchar(int base, char* buf) const
{
    if (buf == nullptr)
        std::puts("ERROR: BitVector::getpchar:  pchar is NULL");
    if (mIsString && buf != nullptr)
        return buf;
    return dc_2_pchar(buf, base);
}

char* BitVector::getpchar_veri(int base, char* buf) const
{
    if (buf == nullptr) {
        std::puts("ERROR: BitVector::getpchar:  pchar is NULL");
        return nullptr;
    }
    if (mIsString)
        return buf;
    if (base != 0 && base != 1) {
        std::puts("Error getpchar_veri - invalid base");
        return nullptr;
    }
    std::string digits = getstring(base);
    std::sprintf(buf, "%u'%c%s", mLength, base == 0 ? 'b' : 'h', digits.c_str());
    return buf;
}

std::string BitVector::getstring(int base) const
{
    if (mIsString)
        return mText != nullptr ? mText : "";
    if (base != 0 && base != 1)
        return std::string();
    std::string buffer(static_cast<std::size_t>(mLength) + 2, '\0');
    dc_2_pchar(buffer.data(), base);
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

std::string BitVector::getstring_veri(int base) const
{
    if (mIsString)
        return mText != nullptr ? mText : "";
    if (base != 0 && base != 1) {
        std::puts("Error getstring_veri - invalid base");
        return std::string();
    }
    return std::to_string(mLength) + "'" + (base == 0 ? "b" : "h") + getstring(base);
}

namespace {
void appendWords(std::ostringstream& out, const uint32* words, int numWords, unsigned length)
{
    unsigned rest = length % 32;
    int topDigits = rest == 0 ? 8 : static_cast<int>((rest + 3) / 4);
    for (int i = numWords - 1; i >= 0; --i)
        out << std::setw(i == numWords - 1 ? topDigits : 8) << std::setfill('0') << std::hex << words[i];
}
} // namespace

const char* BitVector::gethexstring()
{
    std::ostringstream out;
    out << "0x";
    if (mLength == 0) {
        out << "0";
    } else {
        appendWords(out, mydata, mNumWords, mLength);
        if (hasXZ()) {
            out << "(";
            appendWords(out, mydataXZ, mNumWords, mLength);
            out << ")";
        }
    }
    delete[] mText;
    mText = copyText(out.str().c_str());
    return mText;
}

std::ostream& BitVector::print(std::ostream& out) const
{
    std::ios_base::fmtflags flags = out.flags();
    out << std::dec << mLength << "'h";
    if (mLength == 0) {
        out << "NULL";
    } else {
        std::ostringstream words;
        appendWords(words, mydata, mNumWords, mLength);
        if (hasXZ()) {
            words << "(";
            appendWords(words, mydataXZ, mNumWords, mLength);
            words << ")";
        }
        out << words.str();
    }
    out.width(0);
    out.fill(' ');
    out.flags(flags);
    return out;
}

std::ostream& operator<<(std::ostream& out, const BitVector& v)
{
    return v.print(out);
}

char* BitVector::getstdlogic(char* buf) const
{
    if (buf == nullptr)
        return nullptr;
    if (mIsString) {
        std::strcpy(buf, mText != nullptr ? mText : "");
        return buf;
    }
    for (unsigned i = 0; i < mLength; ++i)
        buf[mLength - 1 - i] = ((mydata[i / 32] >> (i % 32)) & 1) ? 3 : 2;
    buf[mLength] = '\0';
    return buf;
}

char* BitVector::getstdlogic(char fill, int width, char* buf) const
{
    if (buf == nullptr)
        return nullptr;
    if (mIsString) {
        std::strcpy(buf, mText != nullptr ? mText : "");
        return buf;
    }
    std::string codes(mLength, '\0');
    for (unsigned i = 0; i < mLength; ++i)
        codes[mLength - 1 - i] = ((mydata[i / 32] >> (i % 32)) & 1) ? 3 : 2;
    if (width < 0 || mLength > static_cast<unsigned>(width)) {
        std::printf("data_class: ERROR: Input string '%s' len %d longer than %d", codes.c_str(),
                    static_cast<int>(mLength), width);
        return nullptr;
    }
    unsigned lead = static_cast<unsigned>(width) - mLength;
    std::memset(buf, fill, lead);
    std::memcpy(buf + lead, codes.data(), mLength);
    buf[width] = '\0';
    return buf;
}

// ---- integer access ----

uint32 BitVector::getmydata(int i) const
{
    if (i < 0 || i >= mNumWords)
        return 0;
    if (mydataXZ[i] != 0)
        std::printf("WARNING: %s:%u %s - x/z are lost during conversion from data_class to integer - mydataXZ[%u] "
                    "<%x>\n",
                    "bitvector", 579u, "getmydata", static_cast<unsigned>(i), mydataXZ[i]);
    return mydata[i];
}

std::uint64_t BitVector::GetUInt64() const
{
    return static_cast<std::uint64_t>(getmydata(0)) | (static_cast<std::uint64_t>(getmydata(1)) << 32);
}

bool BitVector::hasXZ() const
{
    for (int i = 0; i < mNumWords; ++i)
        if (mydataXZ[i] != 0)
            return true;
    return false;
}

// ---- bit fields ----

namespace {
bool fieldInside(int msb, int lsb, unsigned length, unsigned maxWidth)
{
    return lsb >= 0 && msb >= lsb && static_cast<unsigned>(msb) < length &&
           static_cast<unsigned>(msb - lsb + 1) <= maxWidth;
}
} // namespace

uint32 BitVector::getbits(int msb, int lsb) const
{
    if (!fieldInside(msb, lsb, mLength, 32))
        return 0;
    return getfield(mydata, static_cast<unsigned>(lsb), static_cast<unsigned>(msb - lsb + 1));
}

uint32 BitVector::getbitsXZ(int msb, int lsb) const
{
    if (!fieldInside(msb, lsb, mLength, 32))
        return 0;
    return getfield(mydataXZ, static_cast<unsigned>(lsb), static_cast<unsigned>(msb - lsb + 1));
}

std::vector<uint32> BitVector::getbitsvector(int msb, int lsb) const
{
    if (!fieldInside(msb, lsb, mLength, mLength))
        return {};
    return getrange(mydata, static_cast<unsigned>(lsb), static_cast<unsigned>(msb - lsb + 1));
}

std::vector<uint32> BitVector::getbitsXZvector(int msb, int lsb) const
{
    if (!fieldInside(msb, lsb, mLength, mLength))
        return {};
    return getrange(mydataXZ, static_cast<unsigned>(lsb), static_cast<unsigned>(msb - lsb + 1));
}

void BitVector::setbits(int msb, int lsb, uint32 value)
{
    if (!fieldInside(msb, lsb, mLength, 32))
        return;
    setfield(mydata, static_cast<unsigned>(lsb), static_cast<unsigned>(msb - lsb + 1), value);
}

void BitVector::setbits(int msb, int lsb, const uint32* source, unsigned sourceBit)
{
    if (source == nullptr || !fieldInside(msb, lsb, mLength, mLength))
        return;
    copybits(mydata, static_cast<unsigned>(lsb), static_cast<unsigned>(msb - lsb + 1), source, sourceBit);
}

void BitVector::setbits(int msb, int lsb, const std::vector<uint32>& source, unsigned sourceBit)
{
    unsigned n = msb >= lsb ? static_cast<unsigned>(msb - lsb + 1) : 0;
    if (static_cast<std::uint64_t>(sourceBit) + n > source.size() * 32ull)
        return;
    setbits(msb, lsb, source.data(), sourceBit);
}

void BitVector::setbitsXZ(int msb, int lsb, uint32 value)
{
    if (!fieldInside(msb, lsb, mLength, 32))
        return;
    setfield(mydataXZ, static_cast<unsigned>(lsb), static_cast<unsigned>(msb - lsb + 1), value);
}

void BitVector::setbitsXZ(int msb, int lsb, const uint32* source)
{
    if (source == nullptr || !fieldInside(msb, lsb, mLength, mLength))
        return;
    copybits(mydataXZ, static_cast<unsigned>(lsb), static_cast<unsigned>(msb - lsb + 1), source, 0);
}

void BitVector::setbitsXZ(int msb, int lsb, const std::vector<uint32>& source)
{
    unsigned n = msb >= lsb ? static_cast<unsigned>(msb - lsb + 1) : 0;
    if (n > source.size() * 32ull)
        return;
    setbitsXZ(msb, lsb, source.data());
}

void BitVector::Range(int msb, int lsb, const BitVector& src)
{
    if (msb - lsb + 1 < static_cast<int>(src.mLength))
        throwText("BitVector::Range: Attempting to set size of BitVector with vector of smaller size");
    if (!fieldInside(msb, lsb, mLength, mLength))
        return;
    unsigned n = static_cast<unsigned>(msb - lsb + 1);
    copyZeroExtended(mydata, static_cast<unsigned>(lsb), n, src.mydata, 0, src.mLength);
    copyZeroExtended(mydataXZ, static_cast<unsigned>(lsb), n, src.mydataXZ, 0, src.mLength);
}

void BitVector::SetRange(int msb, int lsb, const BitVector& src)
{
    if (lsb < 0 || msb < lsb)
        return;
    if (static_cast<unsigned>(msb) + 1 > mLength)
        setsize(static_cast<unsigned>(msb) + 1);
    if (static_cast<unsigned>(msb) >= mLength)
        return; // the size was refused
    mIsString = false;
    unsigned n = static_cast<unsigned>(msb - lsb + 1);
    copyZeroExtended(mydata, static_cast<unsigned>(lsb), n, src.mydata, 0, src.mLength);
    copyZeroExtended(mydataXZ, static_cast<unsigned>(lsb), n, src.mydataXZ, 0, src.mLength);
}

void BitVector::SetRange(int msb, int lsb, uint32 value)
{
    BitVector src;
    src = value;
    SetRange(msb, lsb, src);
}

void BitVector::SetRange(int msb, int lsb, const char* literal)
{
    BitVector src;
    src.write(literal);
    if (src.mIsString) {
        std::puts("sub: ERROR - object contains string instead of data");
        return;
    }
    SetRange(msb, lsb, src);
}

BitVector BitVector::sub(unsigned upper, unsigned lower) const
{
    if (mIsString) {
        std::puts("sub: ERROR - object contains string instead of data");
        return *this;
    }
    if (mLength == 0 || upper < lower || upper > mLength - 1) {
        std::printf("sub: ERROR - Invalid arguments: upper=%u lower=%u mLength=%d Returning original data=%s \n", upper,
                    lower, static_cast<int>(mLength), getstring(1).c_str());
        return *this;
    }
    BitVector result;
    result.resizeWords(upper - lower + 1);
    copybits(result.mydata, 0, result.mLength, mydata, lower);
    copybits(result.mydataXZ, 0, result.mLength, mydataXZ, lower);
    return result;
}

BitVector BitVector::operator[](unsigned i) const
{
    if (mLength == 0 || i > mLength - 1) {
        std::puts("operator[]: ERROR - Invalid index. Returning original data");
        return *this;
    }
    return sub(i, i);
}

BitVector BitVector::concat(const BitVector& a, const BitVector& b)
{
    if (a.mIsString || b.mIsString) {
        std::puts("BitVector::concat: ERROR - object contains string instead of data");
        return a;
    }
    if (a.mLength == 0 || b.mLength == 0)
        std::puts("ERROR: BitVector::dc_2_pchar BitVector Size is LESS THAN OR EQUAL TO ZERO");
    return BitVector(b, a);
}

// ---- assignment and size ----

BitVector& BitVector::operator=(const BitVector& src)
{
    if (this == &src)
        return *this;
    copyZeroExtended(mydata, 0, mLength, src.mydata, 0, src.mLength);
    copyZeroExtended(mydataXZ, 0, mLength, src.mydataXZ, 0, src.mLength);
    return *this;
}

BitVector& BitVector::operator=(const std::vector<uint32>& data)
{
    if (data.size() != static_cast<std::size_t>(mNumWords))
        throwText("BitVector::operator= (const std::vector<uint32> &) : ERROR : assignment to BitVector with "
                  "different size value");
    for (int i = 0; i < mNumWords; ++i) {
        mydata[i] = data[static_cast<std::size_t>(i)];
        mydataXZ[i] = 0;
    }
    masktop();
    return *this;
}

BitVector& BitVector::operator=(uint32 value)
{
    for (int i = 0; i < mNumWords; ++i) {
        mydata[i] = 0;
        mydataXZ[i] = 0;
    }
    if (mNumWords > 0)
        mydata[0] = value;
    masktop();
    return *this;
}

void BitVector::assignvalue(uint32 value)
{
    unsigned old = mLength;
    setlength(32);
    *this = value;
    mIsString = false;
    setsize(old);
}

void BitVector::setmydata(const uint32* words)
{
    for (int i = 0; i < mNumWords; ++i) {
        mydata[i] = words != nullptr ? words[i] : 0;
        mydataXZ[i] = 0;
    }
    masktop();
    mIsString = false;
}

void BitVector::assign(const std::string& literal)
{
    parseDigits(mydata, mydataXZ, mLength, literal);
}

void BitVector::assign(const char* literal)
{
    assign(std::string(literal != nullptr ? literal : ""));
}

void BitVector::write(const char* text)
{
    if (text == nullptr)
        return;
    int width = 0;
    if (std::sscanf(text, "%d'", &width) != 1) {
        delete[] mText;
        mText = copyText(text);
        mIsString = true;
        return;
    }
    std::string digitsBuffer(std::strlen(text) + 1, '\0');
    char baseChar = '\0';
    int items = std::sscanf(text, "%d'%1c%s", &width, &baseChar, digitsBuffer.data());
    if (items < 2 || width < 0)
        return; // no base letter, or a negative width: nothing to assign
    std::string digits = items == 3 ? std::string(digitsBuffer.c_str()) : std::string();
    if (digits.size() >= static_cast<std::size_t>(width) + 20) {
        // The digits would overflow the width's buffer; the vector is left as it was.
        std::puts("ERROR write() temp_size >=newdata_len!!!");
        return;
    }
    std::string clean;
    for (char c : digits)
        if (c != '_')
            clean += c;
    std::size_t want;
    int base;
    if (baseChar == 'b' || baseChar == 'B') {
        want = static_cast<std::size_t>(width);
        base = 0;
    } else if (baseChar == 'h' || baseChar == 'H') {
        want = (static_cast<std::size_t>(width) + 3) / 4;
        base = 1;
    } else {
        std::printf("ERROR: BitVector - write: invalid base '%c'\n", baseChar);
        return;
    }
    if (clean.size() < want)
        clean.insert(0, want - clean.size(), '0');
    else if (clean.size() > want)
        clean.erase(0, clean.size() - want);
    setlength(static_cast<unsigned>(width));
    pchar_2_dc(clean.c_str(), base);
    mIsString = false;
}

void BitVector::pchar_2_dc(const char* text, int base)
{
    std::string bits;
    if (base == 1) {
        std::string out(static_cast<std::size_t>(mLength) + 1, '\0');
        Hex_2_Bin(out.data(), text, static_cast<int>(mLength));
        bits = out.c_str();
    } else if (base == 0) {
        bits = text;
    } else {
        std::puts("ERROR: BitVector::pchar_2_dc - base not supported");
        return;
    }
    for (int i = 0; i < mNumWords; ++i) {
        mydata[i] = 0;
        mydataXZ[i] = 0;
    }
    if (bits.size() > mLength) {
        std::printf("WARNING: BitVector::pchar_2_dc %d'b%s - bits truncated.", static_cast<int>(mLength), bits.c_str());
        bits.erase(0, bits.size() - mLength);
    } else if (bits.size() < mLength) {
        std::printf("WARNING: BitVector::pchar_2_dc %d'b%s - MSbits not defined.", static_cast<int>(mLength),
                    bits.c_str());
    }
    const std::size_t n = bits.size();
    for (std::size_t i = 0; i < n; ++i) {
        char c = bits[n - 1 - i];
        unsigned pos = static_cast<unsigned>(i);
        switch (c) {
        case '1':
            setBit(pos, true, false);
            break;
        case 'x':
        case 'X':
            setBit(pos, true, true);
            break;
        case 'z':
        case 'Z':
            setBit(pos, false, true);
            break;
        case '0':
            break;
        default:
            std::printf("ERROR: BitVector::pchar_2_dc - invalid bit in input: [%d]='%c'\n", static_cast<int>(i), c);
        }
    }
}

void BitVector::setBit(unsigned i, bool d, bool m)
{
    uint32 bit = 1u << (i % 32);
    mydata[i / 32] = d ? mydata[i / 32] | bit : mydata[i / 32] & ~bit;
    mydataXZ[i / 32] = m ? mydataXZ[i / 32] | bit : mydataXZ[i / 32] & ~bit;
}

void BitVector::setlength(unsigned n)
{
    mLength = n;
    int words = static_cast<int>((static_cast<std::uint64_t>(n) + 31) / 32);
    if (words != mNumWords) {
        mNumWords = words;
        mData.resize(static_cast<std::size_t>(words), 0);
        mDataXZ.resize(static_cast<std::size_t>(words), 0);
        mydata = mData.data();
        mydataXZ = mDataXZ.data();
    }
}

void BitVector::setsize(unsigned newsize)
{
    if (newsize < 1 || newsize > kMaxSize) {
        std::printf("ERROR - setsize:  invalid data size %u.  Must be between 1 and %u\n", newsize, kMaxSize);
        return;
    }
    setlength(newsize);
    masktop();
}

void BitVector::masktop()
{
    if (mNumWords == 0 || mLength % 32 == 0)
        return;
    uint32 mask = lowmask(mLength % 32);
    mydata[mNumWords - 1] &= mask;
    mydataXZ[mNumWords - 1] &= mask;
}

// ---- word helpers ----

uint32 lowmask(unsigned n)
{
    return n <= 32 ? kMaskTable[n] : 0xFFFFFFFFu;
}

uint32 getfield(const uint32* words, unsigned pos, unsigned n)
{
    if (n == 0)
        return 0;
    if (n > 32)
        n = 32;
    unsigned w = pos / 32, b = pos % 32;
    std::uint64_t v = words[w] >> b;
    if (b + n > 32)
        v |= static_cast<std::uint64_t>(words[w + 1]) << (32 - b);
    return static_cast<uint32>(v) & lowmask(n);
}

void setfield(uint32* words, unsigned pos, unsigned n, uint32 value)
{
    if (n == 0)
        return;
    if (n > 32)
        n = 32;
    unsigned w = pos / 32, b = pos % 32;
    std::uint64_t mask = static_cast<std::uint64_t>(lowmask(n)) << b;
    std::uint64_t v = (static_cast<std::uint64_t>(value) & lowmask(n)) << b;
    words[w] = static_cast<uint32>((words[w] & ~mask) | (v & mask));
    if (b + n > 32) {
        uint32 hiMask = static_cast<uint32>(mask >> 32);
        words[w + 1] = (words[w + 1] & ~hiMask) | static_cast<uint32>(v >> 32);
    }
}

void copybits(uint32* dst, unsigned dpos, unsigned n, const uint32* src, unsigned spos)
{
    while (n > 0) {
        unsigned take = n > 32 ? 32 : n;
        setfield(dst, dpos, take, getfield(src, spos, take));
        dpos += take;
        spos += take;
        n -= take;
    }
}

void copybits(uint32* dst, unsigned dpos, unsigned n, const std::vector<uint32>& src, unsigned spos)
{
    copybits(dst, dpos, n, src.data(), spos);
}

std::vector<uint32> getrange(const uint32* src, unsigned pos, unsigned n)
{
    std::vector<uint32> out((n + 31) / 32, 0);
    copybits(out.data(), 0, n, src, pos);
    return out;
}

std::vector<uint32> getrange(const std::vector<uint32>& src, unsigned pos, unsigned n)
{
    return getrange(src.data(), pos, n);
}

void Hex_2_Bin(char* out, const char* hex, int nbits)
{
    if (out == nullptr)
        return;
    out[0] = '\0';
    if (hex == nullptr || nbits <= 0)
        return;
    int digits = (nbits + 3) / 4;
    int first = nbits % 4 == 0 ? 4 : nbits % 4;
    int o = 0;
    for (int k = 0; k < digits; ++k) {
        char c = hex[k];
        if (c == '\0')
            break;
        int bits = k == 0 ? first : 4;
        char pattern[5];
        if (c == 'x' || c == 'X') {
            std::memcpy(pattern, "xxxx", 5);
        } else if (c == 'z' || c == 'Z') {
            std::memcpy(pattern, "zzzz", 5);
        } else {
            int v = hexDigitValue(c);
            if (v < 0) {
                std::printf("ERROR: Hex_2_Bin - Invalid character %c in string\n", c);
                break;
            }
            for (int b = 0; b < 4; ++b)
                pattern[b] = ((v >> (3 - b)) & 1) ? '1' : '0';
            pattern[4] = '\0';
        }
        for (int b = 4 - bits; b < 4; ++b)
            out[o++] = pattern[b];
    }
    out[o] = '\0';
}

void String_2_IntVector(uint32 out[16], const char* text, int base, int nbits)
{
    for (int i = 0; i < 16; ++i)
        out[i] = 0;
    if (text == nullptr)
        return;
    std::string bits;
    if (base == 1) {
        std::string buffer(static_cast<std::size_t>(nbits > 0 ? nbits : 0) + 1, '\0');
        Hex_2_Bin(buffer.data(), text, nbits);
        bits = buffer.c_str();
    } else if (base == 0) {
        bits = text;
    } else {
        std::puts("ERROR - String_2_IntVector: invalid base");
        return;
    }
    const std::size_t n = bits.size();
    for (std::size_t i = 0; i < n && i < 512; ++i) {
        char c = bits[n - 1 - i];
        if (c == '1')
            out[i / 32] |= 1u << (i % 32);
        else if (c != '0')
            std::printf("ERROR - String_2_IntVector: invalid bit in input: %c\n", c);
    }
}

void IntVector_2_String(char* out, const uint32* words, int base, int nbits)
{
    if (out == nullptr || words == nullptr)
        return;
    if (base != 0 && base != 1) {
        std::puts("ERROR - IntVector_2_String: invalid base");
        return;
    }
    int digits = nbits > 0 ? (nbits + 3) / 4 : 0;
    if (digits > 130)
        digits = 130;
    std::string hexDigits(static_cast<std::size_t>(digits), '0');
    for (int g = 0; g < digits; ++g) {
        unsigned pos = static_cast<unsigned>(g) * 4;
        unsigned n = static_cast<unsigned>(nbits) - pos < 4 ? static_cast<unsigned>(nbits) - pos : 4;
        hexDigits[static_cast<std::size_t>(digits - 1 - g)] = BitVector::HexChar[getfield(words, pos, n)];
    }
    if (base == 1)
        std::strcpy(out, hexDigits.c_str());
    else
        Hex_2_Bin(out, hexDigits.c_str(), nbits);
}

int typeOfString(const char* literal)
{
    int width = 0;
    char base = '\0';
    if (literal != nullptr && std::sscanf(literal, "%d'%1c", &width, &base) == 2) {
        if (base == 'b' || base == 'B')
            return 0;
        if (base == 'h' || base == 'H')
            return 1;
    }
    std::printf("ERROR - typeOfString: couldn't parse input string: %s\n", literal != nullptr ? literal : "(null)");
    return 2;
}

char Char_2_StdL(char c)
{
    switch (c) {
    case '0':
        return 2;
    case '1':
        return 3;
    case 'x':
    case 'X':
        return 1;
    case 'z':
    case 'Z':
        return 4;
    default:
        std::printf("\t*** WARNING [Char_2_StdL] unsupported value '%c' encountered.\n  Treacharted as 'x'\n", c);
        return 1;
    }
}

char* Str_2_StdLVector(const char* text, char* out, unsigned n)
{
    if (text == nullptr) {
        std::puts("*** ERROR [Str_2_StdLVector] input string is NULL");
        return nullptr;
    }
    unsigned len = static_cast<unsigned>(std::strlen(text));
    if (n < len) {
        std::puts("\t*** WARNING [Str_2_StdLVector] source verilog logic is larger than the number of bits specified "
                  "to be converted");
    } else if (n > len) {
        std::puts("\t*** WARNING [Str_2_StdLVector] source verilog logic is shorter than the number of bits specified "
                  "to be converted");
        n = len;
    }
    if (out == nullptr)
        out = new char[n + 1];
    for (unsigned i = 0; i < n; ++i)
        out[i] = Char_2_StdL(text[i]);
    out[n] = '\0';
    return out;
}

char* String_2_StdLVector(char* out, const char* text, int base, int nbits)
{
    if (base == 1) {
        std::string bits(static_cast<std::size_t>(nbits > 0 ? nbits : 0) + 1, '\0');
        Hex_2_Bin(bits.data(), text, nbits);
        return Str_2_StdLVector(bits.c_str(), out, static_cast<unsigned>(nbits > 0 ? nbits : 0));
    }
    if (base == 0) {
        if (text == nullptr)
            return Str_2_StdLVector(nullptr, out, 0);
        return Str_2_StdLVector(text, out, static_cast<unsigned>(std::strlen(text)));
    }
    std::puts("ERROR - String_2_StdLVector: invalid base");
    return nullptr;
}

char* IntVector_2_StdLVector(char* out, const uint32* words, int nbits)
{
    BitVector v;
    v.setsize(static_cast<unsigned>(nbits));
    v.setmydata(words);
    std::string bits = v.getstring(0);
    return String_2_StdLVector(out, bits.c_str(), 0, nbits);
}

std::string Dec_2_Hex(const std::string& decimal)
{
    std::uint64_t v = 0;
    for (char c : decimal) {
        if (c < '0' || c > '9')
            break;
        v = (v * 10 + static_cast<unsigned>(c - '0')) & 0xFFFFFFFFull;
    }
    std::ostringstream out;
    out << std::hex << static_cast<uint32>(v);
    return out.str();
}

void ParseBitVectorString(std::vector<uint32>& data, std::vector<uint32>& xz, const std::string& literal)
{
    if (xz.size() < data.size())
        xz.resize(data.size(), 0);
    parseDigits(data.data(), xz.data(), static_cast<unsigned>(data.size() * 32), literal);
}
