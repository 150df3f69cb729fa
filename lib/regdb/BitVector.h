// Four-state bit vector (0, 1, x, z per bit) with Verilog-style literals, bit fields and operators.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

typedef std::uint32_t uint32;

class BitVector {
public:
    static const char HexChar[17];

    BitVector();
    explicit BitVector(unsigned width);
    BitVector(unsigned width, uint32 value);
    BitVector(const char* literal);
    BitVector(const std::string& literal);
    BitVector(const BitVector& other);
    BitVector(unsigned width, const std::vector<uint32>& data);
    BitVector(unsigned width, const std::vector<uint32>& data, const std::vector<uint32>& xz);
    BitVector(unsigned width, const uint32* data);
    BitVector(const uint32* data, unsigned width);
    BitVector(unsigned width, const uint32* data, const uint32* xz);
    BitVector(const BitVector& low, const BitVector& high);
    BitVector(const BitVector& src, int msb, int lsb);
    BitVector(const BitVector& src, std::pair<int, int> range);
    BitVector(int count, const BitVector& v);
    virtual ~BitVector();

    // Text forms; base 0 is binary, base 1 hexadecimal.
    char* dc_2_pchar(char* buf, int base) const;
    char* getpchar(int base, char* buf) const;
    char* getpchar(char* buf) const { return getpchar(1, buf); }
    char* getpchar_veri(int base, char* buf) const;
    char* getpchar_veri(char* buf) const { return getpchar_veri(1, buf); }
    std::string getstring(int base) const;
    std::string getstring_veri(int base) const;
    operator std::string() const { return getstring_veri(1); }
    const char* gethexstring();
    virtual std::ostream& print(std::ostream& out) const;
    char* getstdlogic(char* buf) const;
    char* getstdlogic(char fill, int width, char* buf) const;

    // Integer access.
    uint32 getmydata(int i) const;
    std::uint64_t GetUInt64() const;
    operator std::uint64_t() const { return GetUInt64(); }
    std::uint64_t GetUInt64Value() const { return GetUInt64(); }
    uint32* getmydataptr() { return mydata; }
    uint32* getmydataXZptr() { return mydataXZ; }
    const uint32* getmydataptr() const { return mydata; }
    const uint32* getmydataXZptr() const { return mydataXZ; }
    unsigned length() const { return mLength; }
    bool isstring() const { return mIsString; }
    bool hasXZ() const;

    // Bit fields: [msb:lsb], msb below the width; the integer forms take at most 32 bits.
    uint32 getbits(int msb, int lsb) const;
    uint32 getbits(std::pair<int, int> range) const { return getbits(range.first, range.second); }
    std::vector<uint32> getbitsvector(int msb, int lsb) const;
    uint32 getbitsXZ(int msb, int lsb) const;
    uint32 getbitsXZ(std::pair<int, int> range) const { return getbitsXZ(range.first, range.second); }
    std::vector<uint32> getbitsXZvector(int msb, int lsb) const;
    void setbits(int msb, int lsb, uint32 value);
    void setbits(int msb, int lsb, const uint32* source, unsigned sourceBit);
    void setbits(int msb, int lsb, const std::vector<uint32>& source, unsigned sourceBit);
    void SetBits(int msb, int lsb, uint32 value) { setbits(msb, lsb, value); }
    void setbitsXZ(int msb, int lsb, uint32 value);
    void setbitsXZ(int msb, int lsb, const uint32* source);
    void setbitsXZ(int msb, int lsb, const std::vector<uint32>& source);
    void Range(int msb, int lsb, const BitVector& src);
    void SetRange(int msb, int lsb, const BitVector& src);
    void SetRange(int msb, int lsb, uint32 value);
    void SetRange(int msb, int lsb, const char* literal);
    BitVector sub(unsigned upper, unsigned lower) const;
    BitVector sub(unsigned bit) const { return sub(bit, bit); }
    BitVector operator[](unsigned i) const;

    static BitVector concat(const BitVector& a, const BitVector& b);
    template <typename... Rest>
    static BitVector concat(const BitVector& a, const BitVector& b, const BitVector& c, const Rest&... rest)
    {
        return concat(concat(a, b), c, rest...);
    }

    // Assignment and size.
    BitVector& operator=(const BitVector& src);
    BitVector& operator=(const std::vector<uint32>& data);
    BitVector& operator=(uint32 value);
    void assignvalue(uint32 value);
    void setmydata(const uint32* words);
    void assign(const std::string& literal);
    void assign(const char* literal);
    void write(const char* text);
    void setlength(unsigned n);
    void setsize(unsigned newsize);
    void masktop();

    // Operators.
    BitVector shiftL(unsigned n) const;
    BitVector shiftR(unsigned n) const;
    BitVector& operator++();
    BitVector& operator--();
    BitVector operator++(int);
    BitVector operator--(int);
    explicit operator bool() const;
    bool operator!() const { return !static_cast<bool>(*this); }

    friend class BitVectorAccess;

private:
    void resizeWords(unsigned width);
    void readLiteral(const std::string& literal, bool keepWords);
    void pchar_2_dc(const char* text, int base);
    void setBit(unsigned i, bool d, bool m);

    char* mText = nullptr;
    unsigned mLength = 0;
    std::vector<uint32> mData;
    std::vector<uint32> mDataXZ;
    int mNumWords = 0;
    uint32* mydata = nullptr;
    uint32* mydataXZ = nullptr;
    bool mIsString = false;
};

std::ostream& operator<<(std::ostream& out, const BitVector& v);
BitVector EmptyBitVector();

BitVector operator&(const BitVector& a, const BitVector& b);
BitVector operator|(const BitVector& a, const BitVector& b);
BitVector operator^(const BitVector& a, const BitVector& b);
BitVector operator&(const char* a, const BitVector& b);
BitVector operator|(const char* a, const BitVector& b);
BitVector operator^(const char* a, const BitVector& b);
BitVector operator~(const BitVector& a);
BitVector operator+(const BitVector& a, const BitVector& b);
BitVector operator+(const char* a, const BitVector& b);
BitVector operator+(const BitVector& a, const char* b);
BitVector operator-(const BitVector& a, const BitVector& b);
BitVector operator-(const char* a, const BitVector& b);
BitVector operator*(const BitVector& a, const BitVector& b);
BitVector operator*(const char* a, const BitVector& b);
bool operator==(const BitVector& a, const BitVector& b);
bool operator==(const BitVector& a, uint32 value);
bool operator==(const BitVector& a, int value);
bool operator==(const BitVector& a, const std::vector<uint32>& v);
bool operator==(const BitVector& a, const char* literal);
bool operator==(const BitVector& a, const std::string& literal);
bool operator!=(const BitVector& a, const BitVector& b);
bool operator!=(const BitVector& a, uint32 value);
bool operator!=(const BitVector& a, int value);
bool operator!=(const BitVector& a, const std::vector<uint32>& v);
bool operator!=(const BitVector& a, const char* literal);
bool operator!=(const BitVector& a, const std::string& literal);
bool operator<(const BitVector& a, const BitVector& b);
bool operator<=(const BitVector& a, const BitVector& b);
bool operator>(const BitVector& a, const BitVector& b);
bool operator>=(const BitVector& a, const BitVector& b);

// Word helpers of the bit vector.
uint32 lowmask(unsigned n);
uint32 getfield(const uint32* words, unsigned pos, unsigned n);
void setfield(uint32* words, unsigned pos, unsigned n, uint32 value);
void copybits(uint32* dst, unsigned dpos, unsigned n, const uint32* src, unsigned spos);
void copybits(uint32* dst, unsigned dpos, unsigned n, const std::vector<uint32>& src, unsigned spos);
std::vector<uint32> getrange(const uint32* src, unsigned pos, unsigned n);
std::vector<uint32> getrange(const std::vector<uint32>& src, unsigned pos, unsigned n);
void Hex_2_Bin(char* out, const char* hex, int nbits);
void String_2_IntVector(uint32 out[16], const char* text, int base, int nbits);
void IntVector_2_String(char* out, const uint32* words, int base, int nbits);
int typeOfString(const char* literal);
char Char_2_StdL(char c);
char* Str_2_StdLVector(const char* text, char* out, unsigned n);
char* String_2_StdLVector(char* out, const char* text, int base, int nbits);
char* IntVector_2_StdLVector(char* out, const uint32* words, int nbits);
std::string Dec_2_Hex(const std::string& decimal);
void ParseBitVectorString(std::vector<uint32>& data, std::vector<uint32>& xz, const std::string& literal);

// A bit vector with a map of formats; it prints nothing.
class FormattedBitVector : public BitVector {
public:
    using BitVector::BitVector;
    void SetFormats(const std::map<std::uint64_t, std::string>& formats) { mFormats = formats; }
    std::ostream& print(std::ostream& out) const override { return out; }

private:
    std::map<std::uint64_t, std::string> mFormats;
};
