// Register database object model: strings, factories, lookups, copies, checks and destruction.
#include "regdb/Chip.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "regdb/RaiStream.h"

namespace {

char* copyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    std::size_t n = std::strlen(text);
    char* copy = new (std::nothrow) char[n + 1];
    if (copy != nullptr)
        std::memcpy(copy, text, n + 1);
    return copy;
}

// Appends a new child at the tail of a singly linked list kept by first and last pointers.
template <typename T> void appendChild(T*& first, T*& last, T* child)
{
    if (first == nullptr)
        first = child;
    else
        last->next = child;
    last = child;
}

template <typename T> void deleteList(T*& first, T*& last)
{
    T* item = first;
    while (item != nullptr) {
        T* following = item->next;
        delete item;
        item = following;
    }
    first = nullptr;
    last = nullptr;
}

} // namespace

// ---- cSTRING ----

cSTRING::cSTRING(const char* source) : text(copyText(source)) {}
cSTRING::cSTRING(const cSTRING& other) : text(copyText(other.text)) {}
cSTRING::~cSTRING()
{
    delete[] text;
}

cSTRING& cSTRING::operator=(const char* source)
{
    char* copy = copyText(source); // made before the old text goes, so self-assignment is safe
    delete[] text;
    text = copy;
    return *this;
}

cSTRING& cSTRING::operator=(const cSTRING& other)
{
    if (this != &other)
        *this = other.text;
    return *this;
}

cSTRING& cSTRING::operator+=(const char* more)
{
    if (more == nullptr)
        return *this;
    if (text == nullptr) {
        text = copyText(more);
        return *this;
    }
    std::size_t a = std::strlen(text), b = std::strlen(more);
    char* joined = new (std::nothrow) char[a + b + 1];
    if (joined == nullptr) {
        std::puts("  ERROR: operator += String object is null");
        delete[] text;
        text = nullptr;
        return *this;
    }
    std::memcpy(joined, text, a);
    std::memcpy(joined + a, more, b + 1);
    delete[] text;
    text = joined;
    return *this;
}

cSTRING& cSTRING::operator+=(int number)
{
    return *this += std::to_string(number).c_str();
}

bool cSTRING::operator==(const cSTRING& other) const
{
    if (text == nullptr || other.text == nullptr)
        return text == other.text;
    return std::strcmp(text, other.text) == 0;
}

void cSTRING::replace(char c, const char* with)
{
    if (text == nullptr || std::strchr(text, c) == nullptr)
        return;
    std::string result;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == c) {
            if (with != nullptr)
                result += with;
        } else {
            result += *p;
        }
    }
    *this = result.c_str();
}

bool cSTRING::contains(char c) const
{
    return text != nullptr && std::strchr(text, c) != nullptr;
}

bool compareNames(const char* szName0, const char* szName1)
{
    if (szName0 == nullptr) {
        std::puts("  ERROR: compareNames() szName0 is null");
        return false;
    }
    if (szName1 == nullptr) {
        std::puts("  ERROR: compareNames() szName1 is null");
        return false;
    }
    return std::strcmp(szName0, szName1) == 0;
}

// ---- common base ----

cAR_BASE_OBJECT_CLASS& cAR_BASE_OBJECT_CLASS::operator=(const cAR_BASE_OBJECT_CLASS& other)
{
    if (this != &other) {
        name = other.name;
        file = other.file;
    }
    return *this;
}

void cAR_BASE_OBJECT_CLASS::setLocation(const RaiStream* input)
{
    if (input == nullptr)
        return;
    file = input->path.c_str();
    line = input->lineNumber;
}

// ---- cALPHA ----

cALPHA::cALPHA(const cALPHA& other)
    : cAR_BASE_OBJECT_CLASS(other), nbWidth(other.nbWidth), currentName(other.currentName)
{
    if (other.aAlpha != nullptr) {
        uint32 n = slots(nbWidth);
        aAlpha = new (std::nothrow) cSTRING[n];
        if (aAlpha == nullptr) {
            std::puts("  ERROR: ALPHA class constructor() aAlpha is null");
            return;
        }
        for (uint32 i = 0; i < n; ++i)
            aAlpha[i] = other.aAlpha[i];
    }
}

cALPHA& cALPHA::operator=(const cALPHA& other)
{
    if (this == &other)
        return *this;
    cAR_BASE_OBJECT_CLASS::operator=(other);
    currentName = other.currentName;
    nbWidth = other.nbWidth;
    delete[] aAlpha;
    aAlpha = nullptr;
    if (nbWidth != 0 && other.aAlpha != nullptr) {
        uint32 n = slots(nbWidth);
        aAlpha = new (std::nothrow) cSTRING[n];
        if (aAlpha == nullptr) {
            std::puts("  ERROR: ALPHA class operator=() aAlpha is null");
            return *this;
        }
        for (uint32 i = 0; i < n; ++i)
            aAlpha[i] = other.aAlpha[i];
    }
    return *this;
}

cALPHA::~cALPHA()
{
    delete[] aAlpha;
}

bool cALPHA::setWidth(uint32 width)
{
    if (width == 0 || width > 32) {
        std::printf("  ERROR:  Alpha fields can only range from 1 to 32 bits. width=%d\n", static_cast<int>(width));
        return false;
    }
    nbWidth = width;
    delete[] aAlpha;
    aAlpha = new (std::nothrow) cSTRING[slots(width)];
    if (aAlpha == nullptr) {
        std::puts("  ERROR: ALPHA setWidth() aAlpha is null");
        return false;
    }
    return true;
}

bool cALPHA::setAlpha(uint32 index)
{
    if (aAlpha == nullptr) {
        std::puts("  ERROR: ALPHA setAlpha() aAlpha is null");
        return false;
    }
    if (index >= slots(nbWidth)) {
        std::printf("  ERROR:  Index %i exceeds alpha definition width\n", static_cast<int>(index));
        return false;
    }
    if (aAlpha[index].isSet()) {
        std::printf("  ERROR:  Alpha entry at index %i is redefined\n", static_cast<int>(index));
        return false;
    }
    aAlpha[index] = currentName;
    return true;
}

const char* cALPHA::getAlpha(uint32 index) const
{
    if (aAlpha == nullptr) {
        std::puts("  ERROR: ALPHA getAlpha() aAlpha is null");
        return nullptr;
    }
    if (index >= slots(nbWidth)) {
        std::puts("  ERROR: ALPHA getAlpha() (!(index < static_cast<uint32>(1 << nbWidth)))");
        return nullptr;
    }
    return aAlpha[index].c_str();
}

bool cALPHA::isReserved(uint32 index) const
{
    if (aAlpha == nullptr) {
        std::puts("  ERROR: ALPHA isReserved() aAlpha is null");
        return true;
    }
    if (index >= slots(nbWidth)) {
        std::puts("  ERROR: ALPHA isReserved() (!(index < static_cast<uint32>(1 << nbWidth)))");
        return true;
    }
    return !aAlpha[index].isSet();
}

// ---- cOFFSET ----

cOFFSET::cOFFSET(const cOFFSET& other)
    : cAR_BASE_OBJECT_CLASS(other), ownerRegister(other.ownerRegister), decodeObject(other.decodeObject),
      decode(other.decode), offset(other.offset)
{
}

cOFFSET& cOFFSET::operator=(const cOFFSET& other)
{
    if (this == &other)
        return *this;
    cAR_BASE_OBJECT_CLASS::operator=(other);
    offset = other.offset;
    decode = other.decode;
    decodeObject = other.decodeObject;
    ownerRegister = other.ownerRegister;
    return *this;
}

void cOFFSET::setRegister(cREGISTER* reg)
{
    ownerRegister = reg;
    if (reg != nullptr)
        name = reg->name;
}

uint32 cOFFSET::getEndOffset() const
{
    if (ownerRegister == nullptr) {
        std::puts("  ERROR: getEndOffset() Register object is null");
        return 0;
    }
    if (decodeObject == nullptr) {
        std::puts("  ERROR: getEndOffset() Decode object is null");
        return 0;
    }
    return offset + ownerRegister->getWidth() / 8 - 1;
}

// ---- cFIELD ----

cFIELD::cFIELD(const cFIELD& other)
    : cAR_BASE_OBJECT_CLASS(other), description(other.description), type(other.type),
      ownerRegister(other.ownerRegister), lowBit(other.lowBit), highBit(other.highBit), setBitsLow(other.setBitsLow),
      setBitsHigh(other.setBitsHigh), zeroBitsLow(other.zeroBitsLow), zeroBitsHigh(other.zeroBitsHigh),
      hasSetBits(other.hasSetBits), hasZeroBits(other.hasZeroBits), attributes(other.attributes),
      indirectList(other.indirectList)
{
}

cFIELD& cFIELD::operator=(const cFIELD& other)
{
    if (this == &other)
        return *this;
    cAR_BASE_OBJECT_CLASS::operator=(other);
    line = other.line;
    description = other.description;
    type = other.type;
    ownerRegister = other.ownerRegister;
    lowBit = other.lowBit;
    highBit = other.highBit;
    setBitsLow = other.setBitsLow;
    setBitsHigh = other.setBitsHigh;
    zeroBitsLow = other.zeroBitsLow;
    zeroBitsHigh = other.zeroBitsHigh;
    hasSetBits = other.hasSetBits;
    hasZeroBits = other.hasZeroBits;
    attributes = other.attributes;
    indirectList = other.indirectList;
    return *this;
}

namespace {

// Mask of bits low..high; a range starting at bit 32 or beyond has no bit inside the word.
uint32 rangeMask(bool present, uint32 low, uint32 high, const char* message)
{
    if (!present)
        return 0;
    uint32 size = high - low + 1;
    if (size == 0 || size > 32) {
        std::puts(message);
        return 0;
    }
    if (size == 32)
        return 0xFFFFFFFFu;
    if (low >= 32)
        return 0;
    return static_cast<uint32>(((static_cast<std::uint64_t>(1) << size) - 1) << low);
}

} // namespace

uint32 cFIELD::getSetBits() const
{
    return rangeMask(hasSetBits, setBitsLow, setBitsHigh,
                     "  ERROR: getSetBits() setSize is not within the range 0 to 32");
}

uint32 cFIELD::getZeroBits() const
{
    return rangeMask(hasZeroBits, zeroBitsLow, zeroBitsHigh,
                     "  ERROR: getZeroBits() zeroSize is not within the range 0 to 32");
}

// ---- cREGISTER ----

cREGISTER::cREGISTER(const cREGISTER& other)
    : cAR_BASE_OBJECT_CLASS(other), width(other.width), attributes(other.attributes), description(other.description)
{
    copyChildren(other);
}

cREGISTER& cREGISTER::operator=(const cREGISTER& other)
{
    if (this == &other)
        return *this;
    removeAll();
    cAR_BASE_OBJECT_CLASS::operator=(other);
    width = other.width;
    attributes = other.attributes;
    description = other.description;
    copyChildren(other);
    return *this;
}

void cREGISTER::copyChildren(const cREGISTER& other)
{
    for (const cOFFSET* o = other.firstOffset; o != nullptr; o = o->next) {
        cOFFSET* copy = new cOFFSET(*o);
        copy->setRegister(this);
        appendChild(firstOffset, lastOffset, copy);
    }
    for (const cFIELD* f = other.firstField; f != nullptr; f = f->next) {
        cFIELD* copy = new cFIELD(*f);
        copy->ownerRegister = this;
        appendChild(firstField, lastField, copy);
    }
}

cREGISTER::~cREGISTER()
{
    removeAll();
}

void cREGISTER::removeAll()
{
    deleteList(firstOffset, lastOffset);
    deleteList(firstField, lastField);
}

bool cREGISTER::setWidth(uint32 bits)
{
    width = bits;
    if (bits % 8 != 0) {
        std::puts("  ERROR:  Registers must be byte-widths wide.");
        return false;
    }
    return true;
}

cOFFSET* cREGISTER::getNewOffsetObject()
{
    cOFFSET* item = new (std::nothrow) cOFFSET;
    if (item == nullptr) {
        std::puts("  ERROR: getNewOffsetObject() Offset object is null");
        return nullptr;
    }
    appendChild(firstOffset, lastOffset, item);
    return item;
}

cFIELD* cREGISTER::getNewFieldObject()
{
    cFIELD* item = new (std::nothrow) cFIELD;
    if (item == nullptr) {
        std::puts("  ERROR: getNewFieldObject() Field object is null");
        return nullptr;
    }
    appendChild(firstField, lastField, item);
    return item;
}

cFIELD* cREGISTER::findField(const char* szField) const
{
    if (szField == nullptr) {
        std::puts("  ERROR: Field is null");
        return nullptr;
    }
    for (cFIELD* f = firstField; f != nullptr; f = f->next) {
        if (f->getName() == nullptr) {
            std::puts("  ERROR: findField() Field name is null");
            return nullptr;
        }
        if (std::strcmp(f->getName(), szField) == 0)
            return f;
    }
    return nullptr;
}

uint32 cREGISTER::getOffsetCount() const
{
    uint32 count = 0;
    for (const cOFFSET* o = firstOffset; o != nullptr; o = o->next)
        ++count;
    return count;
}

// ---- cBLOCK ----

cBLOCK::~cBLOCK()
{
    deleteList(firstRegister, lastRegister);
}

cREGISTER* cBLOCK::getNewRegisterObject()
{
    cREGISTER* item = new (std::nothrow) cREGISTER;
    if (item == nullptr) {
        std::puts("  ERROR: getNewRegisterObject() pRegister is null");
        return nullptr;
    }
    appendChild(firstRegister, lastRegister, item);
    return item;
}

void cBLOCK::addRegister(cREGISTER* reg)
{
    if (reg == nullptr)
        return;
    appendChild(firstRegister, lastRegister, reg);
    while (lastRegister->next != nullptr)
        lastRegister = lastRegister->next;
}

cREGISTER* cBLOCK::findRegister(const char* szRegister) const
{
    if (szRegister == nullptr) {
        std::puts("  ERROR: findRegister() szRegister is null");
        return nullptr;
    }
    for (cREGISTER* r = firstRegister; r != nullptr; r = r->next)
        if (r->getName() != nullptr && std::strcmp(r->getName(), szRegister) == 0)
            return r;
    return nullptr;
}

cFIELD* cBLOCK::findIndirect(const char* szIndirect, uint32 type) const
{
    for (cREGISTER* r = firstRegister; r != nullptr; r = r->next) {
        for (cFIELD* f = r->firstField; f != nullptr; f = f->next) {
            if (f->type != type)
                continue;
            if (f->getIndirectList() == nullptr) {
                std::puts("  ERROR: findIndex() pField->getIndirectList()  is null");
                return nullptr;
            }
            if (std::strcmp(f->getIndirectList(), szIndirect) == 0)
                return f;
        }
    }
    return nullptr;
}

cFIELD* cBLOCK::findIndex(const char* szIndirect) const
{
    if (szIndirect == nullptr) {
        std::puts("  ERROR: findIndex() szIndirect is null");
        return nullptr;
    }
    return findIndirect(szIndirect, 3);
}

cFIELD* cBLOCK::findData(const char* szIndirect) const
{
    if (szIndirect == nullptr) {
        std::puts("  ERROR: findData() szIndirect is null");
        return nullptr;
    }
    return findIndirect(szIndirect, 4);
}

// ---- cAR_RANGE ----

cAR_RANGE::cAR_RANGE()
{
    name = "RANGE";
}
cAR_RANGE::cAR_RANGE(uint32 lowEnd, uint32 highEnd) : low(lowEnd), high(highEnd)
{
    name = "RANGE";
}
cAR_RANGE::cAR_RANGE(const cAR_RANGE& other) : cAR_BASE_OBJECT_CLASS(other), low(other.low), high(other.high) {}

cAR_RANGE& cAR_RANGE::operator=(const cAR_RANGE& other)
{
    if (this == &other)
        return *this;
    cAR_BASE_OBJECT_CLASS::operator=(other);
    low = other.low;
    high = other.high;
    return *this;
}

bool cAR_RANGE::overlaps(uint32 first, uint32 last) const
{
    if (first > last)
        return false;
    return first <= high && low <= last && low <= high;
}

bool cAR_RANGE::validate()
{
    if (high >= low)
        return true;
    AR_ERROR(this, "must be high:low where high >= low.\n");
    return false;
}

// ---- cADDRSPACE ----

cADDRSPACE::~cADDRSPACE()
{
    deleteList(firstTrapRange, lastTrapRange);
}

cAR_RANGE* cADDRSPACE::getNewTrapRangeObject()
{
    cAR_RANGE* item = new (std::nothrow) cAR_RANGE(0, 0);
    if (item == nullptr) {
        std::puts("  ERROR: getNewTrapRangeObject() pTrapRange is null");
        return nullptr;
    }
    appendChild(firstTrapRange, lastTrapRange, item);
    return item;
}

const char* cADDRSPACE::getTypeName() const
{
    switch (spaceType) {
    case 0:
        return "ADDRESS_RESERVED";
    case 1:
        return "ADDRESS_CFG";
    case 2:
        return "ADDRESS_IO";
    case 3:
        return "ADDRESS_MM";
    default:
        return "<UNKNOWN>";
    }
}

void cADDRSPACE::shiftSize(uint32 n)
{
    if (n >= 32) {
        std::puts("  ERROR: shiftSize() shift >= 32");
        return;
    }
    size <<= n;
}

void cADDRSPACE::shiftAllocate(uint32 n)
{
    if (n < 32)
        allocate <<= n;
}

bool cADDRSPACE::validate(cCHIP* owner)
{
    bool ok = true;
    bool parsing = owner != nullptr && owner->testFlag(0x8) != 0;
    if (parsing && baseKind == 3 && !hasBaseCalc) {
        RAI_ERROR(this, "Aperture is BLOCK mapped but there is no base calculation specified in the RAI file.\n");
        ok = false;
    }
    if (baseKind != 3 && allocate != 0) {
        RAI_ERROR(this, "Only BLOCK apertures can have memory ALLOCATEd.\n");
        ok = false;
    } else if (baseKind == 3 && allocate == 0) {
        allocate = size;
    }
    if (baseKind == 3 && allocate < size) {
        RAI_ERROR(this, "Only allocating %lu bytes for a %lu byte BLOCK aperture.\n",
                  static_cast<unsigned long>(allocate), static_cast<unsigned long>(size));
        ok = false;
    }
    if (memoryName.isSet() && (owner == nullptr || owner->findSharedMemory(memoryName.c_str()) == nullptr)) {
        RAI_ERROR(this,
                  "Aperture is specified to contain the '%s' memory object but no such memory was found in "
                  "block.shared.\n",
                  memoryName.c_str());
        ok = false;
    }
    for (cAR_RANGE* r = firstTrapRange; r != nullptr; r = r->next) {
        bool inside = (r->low < size && r->high < size) || (r->low < allocate && r->high < allocate);
        if (!inside) {
            RAI_ERROR(r, "Trap range (0x%lx:0x%lx) lies outside the %lu byte '%s' aperture (%lu bytes allocated).\n",
                      static_cast<unsigned long>(r->high), static_cast<unsigned long>(r->low),
                      static_cast<unsigned long>(size), getName() ? getName() : "(null)",
                      static_cast<unsigned long>(allocate));
            ok = false;
        }
        if (!r->validate())
            ok = false;
    }
    if (parsing && firstTrapRange == nullptr) {
        cAR_RANGE* range = getNewTrapRangeObject();
        if (range == nullptr) {
            std::puts("  ERROR: validate() pNewTrap is null");
            return false;
        }
        range->low = 0;
        if (baseKind == 3)
            range->high = allocate - 1;
        else if (size == 0xFFFFFFFFu)
            range->high = 0xFFFFFFFFu;
        else
            range->high = size - 1;
        spaceFlags |= 0x10;
    }
    return ok;
}

// ---- cMEMORY, cDATA_STREAM ----

cMEMORY::cMEMORY(const cMEMORY& other)
    : cAR_BASE_OBJECT_CLASS(other), description(other.description), flags(other.flags), access(other.access),
      size(other.size), sizeShift(other.sizeShift), entryWidth(other.entryWidth), entryCount(other.entryCount),
      chipId(other.chipId), blockId(other.blockId), memoryId(other.memoryId)
{
}

cMEMORY& cMEMORY::operator=(const cMEMORY& other)
{
    if (this == &other)
        return *this;
    cAR_BASE_OBJECT_CLASS::operator=(other);
    description = other.description;
    flags = other.flags;
    access = other.access;
    size = other.size;
    sizeShift = other.sizeShift;
    entryWidth = other.entryWidth;
    entryCount = other.entryCount;
    return *this;
}

const char* cMEMORY::getAccessName() const
{
    switch (access) {
    case 0:
        return "ACCESS_RESERVED";
    case 1:
        return "READ_WRITE";
    case 2:
        return "READ_ONLY";
    case 3:
        return "WRITE_ONLY";
    default:
        return "UNKNOWN";
    }
}

cDATA_STREAM::cDATA_STREAM(const cDATA_STREAM& other)
    : cAR_BASE_OBJECT_CLASS(other), description(other.description), direction(other.direction), chipId(other.chipId),
      blockId(other.blockId), streamId(other.streamId)
{
}

cDATA_STREAM& cDATA_STREAM::operator=(const cDATA_STREAM& other)
{
    if (this == &other)
        return *this;
    cAR_BASE_OBJECT_CLASS::operator=(other);
    description = other.description;
    direction = other.direction;
    return *this;
}

const char* cDATA_STREAM::getDirectionName() const
{
    switch (direction) {
    case 0:
        return "STRM_DIR_RESERVED";
    case 1:
        return "STRM_DIR_INPUT";
    case 2:
        return "STRM_DIR_OUTPUT";
    case 3:
        return "STRM_DIR_BIDIRECTIONAL";
    default:
        return "UNKNOWN";
    }
}

// ---- cCHIP ----

cCHIP::~cCHIP()
{
    deleteList(firstBlock, lastBlock);
    deleteList(firstSpace, lastSpace);
    deleteList(firstMemory, lastMemory);
    deleteList(firstStream, lastStream);
    deleteList(firstBoardCfg, lastBoardCfg);
    deleteList(firstDeviceId, lastDeviceId);
}

cBLOCK* cCHIP::getNewBlockObject()
{
    cBLOCK* item = new (std::nothrow) cBLOCK;
    if (item == nullptr) {
        std::puts("  ERROR: getNewBlockObject() pBlock is null");
        return nullptr;
    }
    appendChild(firstBlock, lastBlock, item);
    return item;
}

cMEMORY* cCHIP::getNewMemoryObject()
{
    cMEMORY* item = new (std::nothrow) cMEMORY;
    if (item == nullptr) {
        std::puts("  ERROR: getNewMemoryObject() pMemory is null");
        return nullptr;
    }
    appendChild(firstMemory, lastMemory, item);
    item->memoryId = memoryCount++;
    item->flags |= 0x1;
    return item;
}

cADDRSPACE* cCHIP::getNewChipSpaceObject()
{
    cADDRSPACE* item = new (std::nothrow) cADDRSPACE;
    if (item == nullptr) {
        std::puts("  ERROR: getNewChipSpaceObject() pSpace is null");
        return nullptr;
    }
    appendChild(firstSpace, lastSpace, item);
    item->chip = this;
    return item;
}

cDATA_STREAM* cCHIP::getNewStreamObject()
{
    cDATA_STREAM* item = new (std::nothrow) cDATA_STREAM;
    if (item == nullptr) {
        std::puts("  ERROR: getNewStreamObject() pStream is null");
        return nullptr;
    }
    appendChild(firstStream, lastStream, item);
    item->streamId = streamCount++;
    return item;
}

cBOARD_CFG* cCHIP::getNewBoardCfgObject()
{
    cBOARD_CFG* item = new (std::nothrow) cBOARD_CFG;
    if (item == nullptr) {
        std::puts("  ERROR: getNewBoardCfgObject() pBoardCfg is null");
        return nullptr;
    }
    appendChild(firstBoardCfg, lastBoardCfg, item);
    return item;
}

cDEVICE_ID* cCHIP::getNewDeviceIdObject()
{
    cDEVICE_ID* item = new (std::nothrow) cDEVICE_ID;
    if (item != nullptr)
        appendChild(firstDeviceId, lastDeviceId, item);
    return item;
}

cBLOCK* cCHIP::findBlock(const char* szBlock) const
{
    if (szBlock == nullptr) {
        std::puts("  ERROR: findBlock() szBlock is null");
        return nullptr;
    }
    for (cBLOCK* b = firstBlock; b != nullptr; b = b->next)
        if (compareNames(b->getName(), szBlock))
            return b;
    return nullptr;
}

cADDRSPACE* cCHIP::findAddrSpace(const char* szSpace) const
{
    if (szSpace == nullptr) {
        std::puts("  ERROR: findAddrSpace() szSpace is null");
        return nullptr;
    }
    for (cADDRSPACE* s = firstSpace; s != nullptr; s = s->next)
        if (compareNames(s->getName(), szSpace))
            return s;
    return nullptr;
}

cMEMORY* cCHIP::findSharedMemory(const char* szMemory) const
{
    if (szMemory == nullptr) {
        std::puts("  ERROR: findSharedMemory() szMemory is null");
        return nullptr;
    }
    for (cMEMORY* m = firstMemory; m != nullptr; m = m->next)
        if (compareNames(m->getName(), szMemory))
            return m;
    return nullptr;
}

cBOARD_CFG* cCHIP::findBoardCfg(const char* szName) const
{
    for (cBOARD_CFG* b = firstBoardCfg; b != nullptr; b = b->next) {
        if (b->getName() == nullptr) {
            std::puts("  ERROR: findBoardCfg() pBoardCfg->getName()  is null");
            return nullptr;
        }
        if (compareNames(b->getName(), szName))
            return b;
    }
    return nullptr;
}

cREGISTER* cCHIP::findRegister(const char* szRegister, const char* szBlock) const
{
    cBLOCK* block = findBlock(szBlock);
    return block == nullptr ? nullptr : block->findRegister(szRegister);
}
