// Register database object model: chip, blocks, registers, instances, fields, enumerations, spaces.
#pragma once

#include <cstdint>

typedef std::uint32_t uint32;
typedef std::uint16_t uint16;
typedef std::uint8_t uint8;

struct RaiStream;
class cCHIP;
class cREGISTER;

// One optional, owned, NUL-terminated text; empty holders read as a null pointer.
class cSTRING {
public:
    cSTRING() = default;
    cSTRING(const char* text);
    cSTRING(const cSTRING& other);
    ~cSTRING();

    cSTRING& operator=(const char* text);
    cSTRING& operator=(const cSTRING& other);
    cSTRING& operator+=(const char* text);
    cSTRING& operator+=(int number);

    const char* c_str() const { return text; }
    bool isSet() const { return text != nullptr; }
    bool operator==(const cSTRING& other) const;
    bool operator!=(const cSTRING& other) const { return !(*this == other); }
    void replace(char c, const char* with);
    bool contains(char c) const;

private:
    char* text = nullptr;
};

// True when both names are present and byte-wise equal; a missing name is reported.
bool compareNames(const char* szName0, const char* szName1);

// Common base: name and the description-file position that defined the object.
class cAR_BASE_OBJECT_CLASS {
public:
    cAR_BASE_OBJECT_CLASS() = default;
    cAR_BASE_OBJECT_CLASS(const cAR_BASE_OBJECT_CLASS& other) = default;
    cAR_BASE_OBJECT_CLASS& operator=(const cAR_BASE_OBJECT_CLASS& other);
    virtual ~cAR_BASE_OBJECT_CLASS() = default;

    const char* getName() const { return name.c_str(); }
    void setName(const char* text) { name = text; }
    bool hasName() const { return name.isSet(); }
    const char* getFile() const { return file.c_str(); }
    bool hasFile() const { return file.isSet(); }
    uint32 getLine() const { return line; }
    void setLocation(const RaiStream* input);

    cSTRING name;
    cSTRING file;
    uint32 line = 0xCDCDCDCD;
};

// Names of the enumerated values of one field; at most 1024 slots.
class cALPHA : public cAR_BASE_OBJECT_CLASS {
public:
    cALPHA() = default;
    cALPHA(const cALPHA& other);
    cALPHA& operator=(const cALPHA& other);
    ~cALPHA() override;

    bool setWidth(uint32 width);
    uint32 getWidth() const { return nbWidth; }
    void setCurrentName(const char* text) { currentName = text; }
    const char* getCurrentName() const { return currentName.c_str(); }
    bool setAlpha(uint32 index);
    const char* getAlpha(uint32 index) const;
    bool isReserved(uint32 index) const;
    uint32 slotCount() const { return slots(nbWidth); }
    bool validate() const { return true; }

    static uint32 slots(uint32 width) { return width <= 9 ? (1u << width) : 1024u; }

    uint32 nbWidth = 0;
    cSTRING* aAlpha = nullptr;
    cSTRING currentName;
};

class cOFFSET : public cAR_BASE_OBJECT_CLASS {
public:
    cOFFSET() = default;
    cOFFSET(const cOFFSET& other);
    cOFFSET& operator=(const cOFFSET& other);

    void setRegister(cREGISTER* reg);
    cREGISTER* getRegister() const { return ownerRegister; }
    void setDecode(const char* text) { decode = text; }
    const char* getDecode() const { return decode.c_str(); }
    void setDecodeObject(void* object) { decodeObject = object; }
    void* getDecodeObject() const { return decodeObject; }
    void setOffset(uint32 value) { offset = value; }
    uint32 getOffset() const { return offset; }
    uint32 getEndOffset() const;
    cOFFSET* getNext() const { return next; }

    cREGISTER* ownerRegister = nullptr;
    void* decodeObject = nullptr;
    cSTRING decode;
    uint32 offset = 0;
    cOFFSET* next = nullptr;
};

class cFIELD : public cAR_BASE_OBJECT_CLASS {
public:
    cFIELD() = default;
    cFIELD(const cFIELD& other);
    cFIELD& operator=(const cFIELD& other);

    const char* getDescription() const { return description.c_str(); }
    void setDescription(const char* text) { description = text; }
    uint32 getType() const { return type; }
    void setType(uint32 value) { type = value; }
    cREGISTER* getRegister() const { return ownerRegister; }
    void setRegister(cREGISTER* reg) { ownerRegister = reg; }
    cALPHA* getAlphaTable() { return &alpha; }
    const cALPHA* getAlphaTable() const { return &alpha; }
    const char* getAlphaMacroName() const { return alphaMacroName.c_str(); }
    void setAlphaMacroName(const char* text) { alphaMacroName = text; }
    uint32 getLowBit() const { return lowBit; }
    void setLowBit(uint32 value) { lowBit = value; }
    uint32 getHighBit() const { return highBit; }
    void setHighBit(uint32 value) { highBit = value; }
    uint32 getWidth() const { return highBit - lowBit + 1; }
    void setSetBitsLow(uint32 value)
    {
        setBitsLow = value;
        hasSetBits = true;
    }
    void setSetBitsHigh(uint32 value)
    {
        setBitsHigh = value;
        hasSetBits = true;
    }
    void setZeroBitsLow(uint32 value)
    {
        zeroBitsLow = value;
        hasZeroBits = true;
    }
    void setZeroBitsHigh(uint32 value)
    {
        zeroBitsHigh = value;
        hasZeroBits = true;
    }
    uint32 getSetBits() const;
    uint32 getZeroBits() const;
    uint32 getAttributes() const { return attributes; }
    void setAttribute(uint32 bits) { attributes |= bits; }
    uint32 getValue() const { return value; }
    void setValue(uint32 v) { value = v; }
    const char* getIndirectList() const { return indirectList.c_str(); }
    void setIndirectList(const char* text) { indirectList = text; }
    cFIELD* getNext() const { return next; }

    cSTRING description;
    uint32 type = 0;
    cREGISTER* ownerRegister = nullptr;
    cALPHA alpha;
    cSTRING alphaMacroName;
    uint32 lowBit = 0;
    uint32 highBit = 0;
    uint32 setBitsLow = 0;
    uint32 setBitsHigh = 0;
    uint32 zeroBitsLow = 0;
    uint32 zeroBitsHigh = 0;
    bool hasSetBits = false;
    bool hasZeroBits = false;
    uint32 attributes = 0;
    uint32 value = 0;
    cSTRING indirectList;
    cFIELD* next = nullptr;
};

class cREGISTER : public cAR_BASE_OBJECT_CLASS {
public:
    cREGISTER() = default;
    cREGISTER(const cREGISTER& other);
    cREGISTER& operator=(const cREGISTER& other);
    ~cREGISTER() override;

    bool setWidth(uint32 bits);
    bool setSize(uint32 bits) { return setWidth(bits); }
    uint32 getWidth() const { return width; }
    uint32 getSize() const { return width; }
    void setAttribute(uint32 bits) { attributes |= bits; }
    uint32 getAttributes() const { return attributes; }
    const char* getDescription() const { return description.c_str(); }
    void setDescription(const char* text) { description = text; }
    cOFFSET* getNewOffsetObject();
    cFIELD* getNewFieldObject();
    cOFFSET* getFirstOffset() const { return firstOffset; }
    cFIELD* getFirstField() const { return firstField; }
    cREGISTER* getNext() const { return next; }
    cFIELD* findField(const char* szField) const;
    uint32 getOffsetCount() const;
    void removeAll();

    uint32 width = 0;
    uint32 attributes = 0;
    cSTRING description;
    cOFFSET* firstOffset = nullptr;
    cOFFSET* lastOffset = nullptr;
    cFIELD* firstField = nullptr;
    cFIELD* lastField = nullptr;
    cREGISTER* next = nullptr;

private:
    void copyChildren(const cREGISTER& other);
};

class cBLOCK : public cAR_BASE_OBJECT_CLASS {
public:
    cBLOCK() = default;
    cBLOCK(const cBLOCK&) = delete;
    cBLOCK& operator=(const cBLOCK&) = delete;
    ~cBLOCK() override;

    const char* getDescription() const { return description.c_str(); }
    void setDescription(const char* text) { description = text; }
    cREGISTER* getNewRegisterObject();
    void addRegister(cREGISTER* reg);
    cREGISTER* getFirstRegister() const { return firstRegister; }
    cREGISTER* findRegister(const char* szRegister) const;
    cFIELD* findIndex(const char* szIndirect) const;
    cFIELD* findData(const char* szIndirect) const;
    cBLOCK* getNext() const { return next; }

    cSTRING description;
    cREGISTER* firstRegister = nullptr;
    cREGISTER* lastRegister = nullptr;
    cBLOCK* next = nullptr;

private:
    cFIELD* findIndirect(const char* szIndirect, uint32 type) const;
};

// An inclusive range high:low.
class cAR_RANGE : public cAR_BASE_OBJECT_CLASS {
public:
    cAR_RANGE();
    cAR_RANGE(uint32 lowEnd, uint32 highEnd);
    cAR_RANGE(const cAR_RANGE& other);
    cAR_RANGE& operator=(const cAR_RANGE& other);

    uint32 getLow() const { return low; }
    void setLow(uint32 v) { low = v; }
    uint32 getHigh() const { return high; }
    void setHigh(uint32 v) { high = v; }
    cAR_RANGE* getNext() const { return next; }
    bool overlaps(uint32 first, uint32 last) const;
    bool validate();

    uint32 low = 0;
    uint32 high = 0;
    cAR_RANGE* next = nullptr;
};

class cADDRSPACE : public cAR_BASE_OBJECT_CLASS {
public:
    cADDRSPACE() = default;
    cADDRSPACE(const cADDRSPACE&) = delete;
    cADDRSPACE& operator=(const cADDRSPACE&) = delete;
    ~cADDRSPACE() override;

    cAR_RANGE* getNewTrapRangeObject();
    cAR_RANGE* getFirstTrapRange() const { return firstTrapRange; }
    cADDRSPACE* getNext() const { return next; }
    uint32 getSpaceType() const { return spaceType; }
    void setSpaceType(uint32 v) { spaceType = v; }
    const char* getTypeName() const;
    const char* getDocToken() const { return docToken.isSet() ? docToken.c_str() : getName(); }
    const char* getDescription() const { return description.c_str(); }
    const char* getIndexBlockName() const { return indexBlockName.c_str(); }
    const char* getIndexRegName() const { return indexRegName.c_str(); }
    const char* getIndexFieldName() const { return indexFieldName.c_str(); }
    const char* getDataBlockName() const { return dataBlockName.c_str(); }
    const char* getDataRegName() const { return dataRegName.c_str(); }
    const char* getDataFieldName() const { return dataFieldName.c_str(); }
    uint32 getSize() const { return size; }
    uint32 getAllocate() const { return allocate; }
    uint32 getBaseKind() const { return baseKind; }
    uint32 getBase() const { return base; }
    void setFlag(uint32 bits) { spaceFlags |= bits; }
    uint32 getSpaceFlags() const { return spaceFlags; }
    void shiftSize(uint32 n);
    void shiftAllocate(uint32 n);
    bool validate(cCHIP* owner);

    cSTRING description;
    cSTRING docToken;
    cSTRING indexBlockName, indexRegName, indexFieldName;
    cSTRING dataBlockName, dataRegName, dataFieldName;
    cSTRING dataReadBlockName, dataReadRegName, dataReadFieldName;
    cSTRING dataWriteBlockName, dataWriteRegName, dataWriteFieldName;
    uint32 subType = 0;
    cSTRING baseFieldName, baseRegName, baseBlockName;
    uint8 baseLeftShiftBits = 0;
    uint32 baseOffset = 0;
    uint32 spaceType = 0;
    uint32 baseKind = 0;
    uint32 base = 0;
    cSTRING baseRefName;
    bool hasBaseCalc = false;
    uint32 size = 0;
    uint32 allocate = 0;
    uint32 spaceFlags = 0;
    cSTRING memoryName;
    cAR_RANGE* firstTrapRange = nullptr;
    cAR_RANGE* lastTrapRange = nullptr;
    cCHIP* chip = nullptr;
    cADDRSPACE* next = nullptr;
};

class cMEMORY : public cAR_BASE_OBJECT_CLASS {
public:
    cMEMORY() = default;
    cMEMORY(const cMEMORY& other);
    cMEMORY& operator=(const cMEMORY& other);

    cMEMORY* getNext() const { return next; }
    const char* getDescription() const { return description.c_str(); }
    const char* getAccessName() const;
    void setFlag(uint32 bits) { flags |= bits; }
    void setSize(uint32 v) { size = v; }
    void setSizeShift(uint32 v) { sizeShift = v; }
    void setEntryCount(uint32 v) { entryCount = v; }
    void setEntryWidth(uint32 v) { entryWidth = v; }
    void setAccess(uint32 v) { access = v; }
    uint32 getScaledSize() const { return sizeShift >= 32 ? 0 : size << sizeShift; }
    bool validate() const { return true; }

    cSTRING description;
    cSTRING type;
    uint32 flags = 0;
    uint32 access = 1;
    uint32 size = 0;
    uint32 sizeShift = 0;
    uint32 entryWidth = 0;
    uint32 entryCount = 0;
    uint32 chipId = 0;
    uint32 blockId = 0;
    uint32 memoryId = 0;
    cMEMORY* next = nullptr;
};

class cDATA_STREAM : public cAR_BASE_OBJECT_CLASS {
public:
    cDATA_STREAM() = default;
    cDATA_STREAM(const cDATA_STREAM& other);
    cDATA_STREAM& operator=(const cDATA_STREAM& other);

    cDATA_STREAM* getNext() const { return next; }
    const char* getDescription() const { return description.c_str(); }
    const char* getDirectionName() const;
    bool isInput() const { return direction == 1 || direction == 3; }
    bool isOutput() const { return direction == 2 || direction == 3; }
    bool validate() const { return true; }

    cSTRING description;
    cSTRING type;
    uint32 direction = 0;
    uint32 chipId = 0;
    uint32 blockId = 0;
    uint32 streamId = 0;
    cDATA_STREAM* next = nullptr;
};

class cBOARD_CFG : public cAR_BASE_OBJECT_CLASS {
public:
    cBOARD_CFG() = default;
    cBOARD_CFG(const cBOARD_CFG&) = delete;
    cBOARD_CFG& operator=(const cBOARD_CFG&) = delete;

    cBOARD_CFG* getNext() const { return next; }
    const char* getConfigId() const { return configId.c_str(); }
    const char* getConfigText() const { return configText.c_str(); }
    bool validate() const { return true; }

    cSTRING configId;
    cSTRING configText;
    cBOARD_CFG* next = nullptr;
};

struct cDEVICE_ID {
    uint32 id = 0;
    cDEVICE_ID* next = nullptr;
    void setId(uint32 value) { id = value; }
};

class cCHIP : public cAR_BASE_OBJECT_CLASS {
public:
    cCHIP() = default;
    cCHIP(const cCHIP&) = delete;
    cCHIP& operator=(const cCHIP&) = delete;
    ~cCHIP() override;

    cBLOCK* getNewBlockObject();
    cMEMORY* getNewMemoryObject();
    cADDRSPACE* getNewChipSpaceObject();
    cDATA_STREAM* getNewStreamObject();
    cBOARD_CFG* getNewBoardCfgObject();
    cDEVICE_ID* getNewDeviceIdObject();

    cBLOCK* findBlock(const char* szBlock) const;
    cADDRSPACE* findAddrSpace(const char* szSpace) const;
    cMEMORY* findSharedMemory(const char* szMemory) const;
    cBOARD_CFG* findBoardCfg(const char* szName) const;
    cREGISTER* findRegister(const char* szRegister, const char* szBlock) const;

    cBLOCK* getFirstBlock() const { return firstBlock; }
    cADDRSPACE* getFirstSpace() const { return firstSpace; }
    cMEMORY* getFirstMemory() const { return firstMemory; }
    cDATA_STREAM* getFirstStream() const { return firstStream; }
    cBOARD_CFG* getFirstBoardCfg() const { return firstBoardCfg; }
    cDEVICE_ID* getFirstDeviceId() const { return firstDeviceId; }
    const char* getDescription() const { return description.c_str(); }
    const char* getRelease() const { return release.c_str(); }
    uint16 getVendorId() const { return vendorId; }
    void setVendorId(uint16 v) { vendorId = v; }
    void setFlag(uint32 bits) { flags |= bits; }
    uint32 testFlag(uint32 mask) const { return flags & mask; }

    cSTRING description;
    cSTRING release;
    uint32 flags = 0;
    uint32 streamCount = 0;
    uint32 memoryCount = 0;
    cBLOCK* firstBlock = nullptr;
    cBLOCK* lastBlock = nullptr;
    cMEMORY* firstMemory = nullptr;
    cMEMORY* lastMemory = nullptr;
    cDATA_STREAM* firstStream = nullptr;
    cDATA_STREAM* lastStream = nullptr;
    cADDRSPACE* firstSpace = nullptr;
    cADDRSPACE* lastSpace = nullptr;
    cBOARD_CFG* firstBoardCfg = nullptr;
    cBOARD_CFG* lastBoardCfg = nullptr;
    cDEVICE_ID* firstDeviceId = nullptr;
    cDEVICE_ID* lastDeviceId = nullptr;
    uint16 vendorId = 0xFFFF;
};
