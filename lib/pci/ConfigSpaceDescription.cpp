// Loads configuration-space block descriptions (TinyXML) into the register database's object model.
#include "pci/ConfigSpaceDescription.h"

#include "platform/Platform.h"
#include "regdb/Chip.h"
#include "regdb/RaiStream.h"

#include <tinyxml.h>

#include <cstring>
#include <stdexcept>

const char* const kConfigSpaceDescriptionName = "pcie_cs_definition.xml";

namespace {

const char kBuiltIn[] =
#include "pci/PcieCsDefinition.inc"
    ;

// The element's own text (its first child when that is text), white space condensed; empty otherwise.
std::string ElementText(const TiXmlElement* element)
{
    const TiXmlNode* first = element->FirstChild();
    const TiXmlText* text = first ? first->ToText() : nullptr;
    if (!text || !text->Value())
        return std::string();
    std::string result;
    bool blank = false;
    for (const char* p = text->Value(); *p; ++p) {
        const bool space = *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
        if (space) {
            blank = !result.empty();
            continue;
        }
        if (blank)
            result += ' ';
        blank = false;
        result += *p;
    }
    return result;
}

// A missing attribute reads as empty text or as 0, never as a null pointer.
const char* Text(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? value : "";
}

std::uint32_t Number(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? ReadDatabaseNumber(value) : 0;
}

std::uint32_t Decimal(const TiXmlElement* element, const char* name)
{
    int value = 0;
    if (element->QueryIntAttribute(name, &value) != TIXML_SUCCESS || value < 0)
        return 0;
    return static_cast<std::uint32_t>(value);
}

void Load(cCHIP* chip, TiXmlDocument& document)
{
    TiXmlElement* root = document.FirstChildElement("block");
    if (!root)
        throw std::runtime_error("No block defined.");
    for (TiXmlElement* xmlBlock = root->FirstChildElement("regblock"); xmlBlock;
         xmlBlock = xmlBlock->NextSiblingElement("regblock")) {
        cBLOCK* block = chip->getNewBlockObject();
        block->setName(Text(xmlBlock, "name"));
        block->setDescription(ElementText(xmlBlock).c_str());
        for (TiXmlElement* xmlRegister = xmlBlock->FirstChildElement("register"); xmlRegister;
             xmlRegister = xmlRegister->NextSiblingElement("register")) {
            cREGISTER* reg = block->getNewRegisterObject();
            reg->setName(Text(xmlRegister, "name"));
            reg->setDescription(ElementText(xmlRegister).c_str());
            cOFFSET* offset = reg->getNewOffsetObject();
            offset->setRegister(reg);
            offset->setOffset(Number(xmlRegister, "offset"));
            reg->setSize(Decimal(xmlRegister, "size"));
            for (TiXmlElement* xmlField = xmlRegister->FirstChildElement("field"); xmlField;
                 xmlField = xmlField->NextSiblingElement("field")) {
                cFIELD* field = reg->getNewFieldObject();
                field->setName(Text(xmlField, "name"));
                field->setDescription(ElementText(xmlField).c_str());
                field->setLowBit(Decimal(xmlField, "startBit"));
                field->setHighBit(Decimal(xmlField, "endBit"));
                const std::string kind = Text(xmlField, "valueType");
                field->setType(kind == "num" ? 1u : kind == "alpha" ? 2u : 0u);
                if (kind == "alpha") {
                    cALPHA* alpha = field->getAlphaTable();
                    const std::uint32_t low = field->getLowBit(), high = field->getHighBit();
                    const bool widthSet = alpha->setWidth(high >= low ? high - low + 1 : 0);
                    for (TiXmlElement* xmlAlpha = xmlField->FirstChildElement("alpha"); xmlAlpha && widthSet;
                         xmlAlpha = xmlAlpha->NextSiblingElement("alpha")) {
                        alpha->setCurrentName(Text(xmlAlpha, "name"));
                        alpha->setAlpha(Number(xmlAlpha, "value"));
                    }
                }
                field->setAttribute(ConfigSpaceAccessCode(Text(xmlField, "access")));
                field->setRegister(reg);
            }
        }
    }
}

} // namespace

std::uint32_t ConfigSpaceAccessCode(const std::string& keyword)
{
    static const std::pair<const char*, std::uint32_t> kCodes[] = {
        {"RO", CS_ACCESS_RO},   {"RW", CS_ACCESS_RW},   {"HWINIT", CS_ACCESS_HWINIT}, {"RW1C", CS_ACCESS_RW1C},
        {"ROS", CS_ACCESS_ROS}, {"RWS", CS_ACCESS_RWS}, {"RW1CS", CS_ACCESS_RW1CS},   {"RSVD", CS_ACCESS_RSVD}};
    for (const auto& [text, code] : kCodes) {
        if (keyword == text)
            return code;
    }
    return CS_ACCESS_NONE;
}

bool LoadConfigSpaceDescription(cCHIP* chip, const char* text)
{
    TiXmlBase::SetCondenseWhiteSpace(true);
    TiXmlDocument document;
    document.Parse(text ? text : "");
    // A description that does not parse is refused as a file that does not load is: building blocks
    // from half a document would show the user registers that are not there.
    if (document.Error())
        throw std::runtime_error(std::string("XML text: Unable to load. ") + document.ErrorDesc());
    Load(chip, document);
    return true;
}

bool LoadConfigSpaceDescriptionFile(cCHIP* chip, const char* path)
{
    const std::string name = path ? path : "";
    std::string text;
    if (const int error = hvx::platform::Platform::current().fileSystem().readText(name, text))
        throw std::runtime_error(name + ": Unable to load. " + std::strerror(error));
    TiXmlBase::SetCondenseWhiteSpace(true);
    TiXmlDocument document;
    document.Parse(text.c_str());
    if (document.Error())
        throw std::runtime_error(name + ": Unable to load. " + document.ErrorDesc());
    Load(chip, document);
    return true;
}

const char* BuiltInConfigSpaceDescription()
{
    return kBuiltIn;
}
