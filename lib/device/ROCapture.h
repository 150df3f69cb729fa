// Ring-oscillator capture: ROS type and RO instance lists, per-type settings, the JTAG master sequence,
// the raw counter chain and its decoding, and one CSV log per enabled ROS type.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CGraphicsDevice;

class CROCaptureControl {
public:
    struct ROSType {
        std::uint32_t id = 0;
        std::string name;
        bool enabled = false;
        std::unique_ptr<std::ofstream> pOFS; // the type's open CSV log
        std::int32_t en_count = 25;
        std::uint32_t config_id = 0;
        std::int32_t en_count_min = 2;
        std::int32_t en_count_max = 2047;
    };
    struct ROInstance {
        std::uint32_t id = 0;
        std::string name;
        double x = 0.0;
        double y = 0.0;
        std::uint32_t bitsize = 0;
    };

    // Directory of both definition files. "ro_config" until ResolveConfigDirectory runs at program start.
    static std::string m_sROConfigDirectory;
    // Fixes m_sROConfigDirectory once as an absolute path: "ro_config" of the working directory when it
    // exists there, else programDirectory + "/ro_config" (the copy the build puts beside the program).
    static void ResolveConfigDirectory(const std::string& programDirectory);

    explicit CROCaptureControl(CGraphicsDevice* device);
    CROCaptureControl(const CROCaptureControl&) = delete;
    CROCaptureControl& operator=(const CROCaptureControl&) = delete;

    // Virtual slots in their fixed order.
    virtual ~CROCaptureControl();
    virtual std::uint32_t GetROSTypeCount();
    virtual bool GetROSTypeInfo(std::uint32_t n, std::uint32_t* id, std::string* name);
    virtual bool GetROSInstanceConfigCount(std::uint32_t n, std::uint32_t* count);
    virtual bool GetROSInstanceConfigName(std::uint32_t n, std::uint32_t c, std::string* name);
    virtual bool GetROSInstanceConfig(std::uint32_t n, std::uint32_t* config_id, std::uint32_t* gate_count);
    virtual bool SetROSInstanceConfig(std::uint32_t n, std::uint32_t c);
    virtual bool GetROSInstanceEnableCount(std::uint32_t n, std::int32_t* en_count, std::int32_t* min,
                                           std::int32_t* max);
    virtual bool SetROSInstanceEnableCount(std::uint32_t n, std::int32_t en_count);
    virtual bool EnableROSType(std::uint32_t n, bool enable);
    virtual bool LogReset();
    virtual bool LogFlush();
    virtual bool LogClose();
    virtual bool LogUpdate(const std::string& text);
    virtual void SetCaptureFormat(bool raw);
    virtual std::uint32_t GetROSInstanceCount();
    virtual bool GetROInstanceInfo(std::uint32_t n, std::uint32_t* id, std::string* name, double* x, double* y);
    virtual bool UpdateROInstanceData(std::uint32_t n);
    virtual bool GetROInstanceData(std::uint32_t n, bool raw, double* value);
    virtual bool LoadROSTypeDefiniton(std::string file_name);
    virtual bool LoadROInstanceDefinition(std::string file_name);
    virtual bool Initialize();
    virtual bool FindROData(std::string name, std::uint32_t* value);
    virtual bool ProgramROSType(std::uint32_t type_id, std::uint32_t config_id, std::int32_t en_count);
    virtual bool ReadROData();
    virtual void PollForJTAGDone();
    virtual void JTAGWrite(std::uint32_t data, std::uint32_t command);
    virtual std::uint32_t JTAGRead();
    virtual void DecodeROData();

    void AddBits(std::uint32_t value, std::uint32_t bit_start, std::uint32_t bit_end);
    std::uint64_t ReadBits(std::uint32_t bit_start, std::uint32_t bit_end) const;
    void SetOutputDirectory(const std::string& directory) { m_sOutputDirectory = directory; }

    // Read-only views for the interface and tests.
    const std::vector<ROSType>& ROSTypes() const { return m_vROSTypes; }
    const std::vector<ROInstance>& ROInstances() const { return m_vROInstances; }
    const std::vector<std::uint32_t>& ROInstanceIndex() const { return m_vROInstanceIndex; }
    const std::vector<std::uint32_t>& RawData() const { return m_vRORawData; }
    const std::map<std::string, std::uint64_t>& DecodedData() const { return m_mRODataByName; }
    std::uint32_t UpdateCount() const { return m_nUpdateCount; }
    double TRosen() const { return m_dTRosen; }

    // The base's chain: 188 positions, the filler ones marked.
    struct ChainEntry {
        const char* name;
        bool filler;
    };
    static const ChainEntry kChain[188];

    // A CSV cell: quoted, inner quotes doubled, when it holds a comma, a double quote or a line break.
    static std::string CsvCell(const std::string& text);

protected:
    // One line of a definition file split into counted fields (quotes toggle, empty fields skipped).
    static std::vector<std::string> SplitFields(const std::string& line);
    // Whether the line gives a record: not empty after the tokeniser and not a comment.
    static bool IsDataLine(const std::string& line);
    // Reads the lines of path into lines; false (message logged with prefix) when a line is 256 or more
    // characters long. The lines keep every character but the line feed.
    static bool ReadDefinitionLines(const std::string& path, const std::string& prefix,
                                    std::vector<std::string>* lines, bool* opened);
    // Reads an RO instance file of four columns, or five with the bit size (who: the class in the file
    // messages).
    bool LoadInstanceList(const std::string& file_name, const std::string& who, bool withBitSize);
    // The CSV log path of a type; empty when the name would leave the output directory.
    std::string LogPath(const std::string& typeName) const;
    // Opens the type's log; false when the path is refused or the file cannot be opened.
    bool OpenLog(ROSType& type);
    // Current DPM state of the engine clock; 0 without a DPM control.
    std::uint32_t DpmState();
    // Engine and memory clock in 10 kHz, preset to 10000; false when the clock control failed.
    bool ReadClocks(std::uint32_t* engine, std::uint32_t* memory);
    // A thermal sensor reading cut to a whole number; 0 when it fails or without a control.
    std::uint32_t SensorReading(std::int32_t sensor);
    bool DebugOn() const;

    std::vector<ROSType> m_vROSTypes;
    std::vector<ROInstance> m_vROInstances;
    std::vector<std::uint32_t> m_vROInstanceIndex;
    std::string m_sROSTypeDefinitionFile;
    std::string m_sROInstanceDefinitionFile;
    bool m_bNormalizeData = true;
    double m_dTRosen = 0.0;
    std::uint32_t m_nUpdateCount = 0;
    std::map<std::string, std::uint64_t> m_mRODataByName;
    std::uint32_t m_nRawBitPosition = 0;
    std::vector<std::uint32_t> m_vRORawData;
    CGraphicsDevice* m_pDevice;
    bool m_bInitialized = false;
    bool m_bInitResult = false;
    std::string m_sOutputDirectory;
};
