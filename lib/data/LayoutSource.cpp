// Reading a layout from an external file or a built-in text, and the configuration source generated
// from an external layout.
#include <cctype>
#include <cstdio>
#include <memory>

#include "access/ToolLog.h"
#include "data/DataLayout.h"

namespace hvx::data {

namespace {

std::string Lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Copies every annotated line into the generated array, with quotes and backslashes escaped so that the
// source compiles.
class SourceWriter : public SourceSink {
public:
    explicit SourceWriter(std::FILE* file) : m_file(file) {}
    void Line(const std::string& line) override
    {
        std::string escaped;
        for (char c : line) {
            if (c == '"' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        std::fprintf(m_file, "    \"%s\",\n", escaped.c_str());
    }

private:
    std::FILE* m_file;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

std::string MakeEnumName(const VariableDescriptor& descriptor)
{
    std::string name;
    for (std::size_t i = 0; i < sizeof descriptor.IndexedName && descriptor.IndexedName[i]; ++i) {
        const char c = descriptor.IndexedName[i];
        if (c == '[' || c == ']')
            continue;
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (name.size() < 50)
        name.resize(50, ' ');
    return name;
}

bool ParseLayoutInput(LayoutModel& model, const InterfaceTexts& texts, const char* path, const char* const* text,
                      bool generate, const std::string& family, char* errorBuffer)
{
    const LayoutTraits& traits = model.Traits();
    const std::string who = std::string(traits.className) + "::ParseConfigFile() : ";
    File file;
    File generated;
    if (path) {
        file.reset(std::fopen(path, "r"));
        if (!file) {
            if (errorBuffer)
                std::snprintf(errorBuffer, 256,
                              "ERROR: %s Interface can't find/open external %s data configuration file.",
                              traits.interfaceWord, traits.dataWord);
            CToolLog::Instance().Error << who << "ERROR! Can't find/open configuration file." << std::endl;
            return false;
        }
        if (generate) {
            const std::string fileName = family + texts.sourceSuffix + ".cpp";
            generated.reset(std::fopen(fileName.c_str(), "w"));
            if (!generated) {
                CToolLog::Instance().Warning << who << "Can't create generated source file " << fileName
                                             << ", parsing goes on." << std::endl;
            } else {
                std::fprintf(generated.get(),
                             "//// NOTE! This file is generated for %s family of ASICs only by running the tool from "
                             "external spec with %s\n //// options. It shouldn't be modified manually!\n",
                             family.c_str(), texts.generateWords);
                std::fprintf(generated.get(), "const char *%s%s[] = {\n", Lower(family).c_str(), texts.arraySuffix);
                std::fprintf(generated.get(),
                             "    //                                              %s Tree Label     |       Group "
                             "Label       |    Parameter Label     |   Value Label   | Column # | Precision | Read "
                             "once | External | Var type |  Description\n",
                             texts.wideHeading ? " " : "");
            }
        }
    } else if (!text) {
        return false;
    }
    LineSource lines = file ? LineSource(file.get()) : LineSource(text);
    SourceWriter writer(generated.get());
    const bool parsed = model.Parse(lines, errorBuffer, generated ? &writer : nullptr);
    if (generated && parsed) {
        std::fprintf(generated.get(), "    \"\"  // End of array \n};\n\n\n");
        std::fprintf(generated.get(), "%s%s%s[] = \n{\n", texts.pairType, Lower(family).c_str(), texts.mapSuffix);
        // Map entries in text order, before the ordering by tree.
        std::vector<const VariableDescriptor*> byIndex(static_cast<std::size_t>(model.parsedCount), nullptr);
        for (const auto& d : model.descriptors)
            if (d.Index >= 0 && d.Index < model.parsedCount)
                byIndex[static_cast<std::size_t>(d.Index)] = &d;
        for (std::size_t i = 0; i < byIndex.size(); ++i)
            if (byIndex[i])
                std::fprintf(generated.get(), "    %s::%s, %d,\n", traits.className, MakeEnumName(*byIndex[i]).c_str(),
                             static_cast<int>(i));
        std::fprintf(generated.get(), "};\n");
    }
    return parsed;
}

} // namespace hvx::data
