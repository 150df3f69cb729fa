// The PHY eye parser: turns one lane's eye-scan buffers into a colour image, finds and measures the
// central eye opening, judges pass criteria, writes a report and hands out the image with its labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct EyePixel {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct EyeImage {
    std::vector<EyePixel> data;  // width_raw x height_raw pixels, row-major; empty without an image
    std::uint32_t width_raw = 0;
    std::uint32_t height_raw = 0;
    std::uint32_t scan_mode = 0;
    std::int32_t fill_min_x = 0;
    std::int32_t fill_max_x = 0;
    std::int32_t fill_min_y = 0;
    std::int32_t fill_max_y = 0;
    std::int32_t area = 0;
    std::int32_t center_left = 0;
    std::int32_t center_right = 0;
    std::int32_t center_top = 0;
    std::int32_t center_bottom = 0;
    std::int32_t center_width = 0;
    std::int32_t center_height = 0;
    std::int32_t width_line[4] = {0, 0, 0, 0};   // x1, y1, x2, y2
    std::int32_t height_line[4] = {0, 0, 0, 0};  // x1, y1, x2, y2
    std::int32_t max_width = 0;
    std::int32_t max_height = 0;
};

// The caller's result record.
struct EyeMeasurement {
    std::uint32_t width_raw = 0;
    std::uint32_t height_raw = 0;
    std::uint32_t area = 0;
    std::uint32_t center_width = 0;
    std::uint32_t center_height = 0;
    std::uint32_t max_width = 0;
    std::uint32_t max_height = 0;
};

// One parse's inputs: the two scan buffers with their lengths in words, and the caller's outputs with
// the capacity of the report text. Every output may be null.
struct EyeParseArgs {
    const std::int32_t* pbuffer1 = nullptr;
    std::size_t words1 = 0;
    const std::int32_t* pbuffer2 = nullptr;
    std::size_t words2 = 0;
    const char* trailer = nullptr;
    std::int32_t lane = -1;
    const char* fileStem = nullptr;
    double minWidthUI = 0.0;
    bool writeReport = false;
    char* reportText = nullptr;
    std::size_t reportCapacity = 0;
    EyeMeasurement* result = nullptr;
    std::uint32_t minHeight = 0;
    std::int32_t* pass = nullptr;
};

// The caller's outputs of a label operation. A null pointer skips that output.
struct EyeImageOut {
    EyePixel* pixels = nullptr;
    std::size_t pixelCapacity = 0;  // in pixels
    std::uint32_t* pSizeBuf = nullptr;  // ten words
    char* pImageLabelTop = nullptr;
    std::size_t topCapacity = 0;
    char* pImageLabelBottom = nullptr;
    std::size_t bottomCapacity = 0;
};

// Capacities used by the argument lists that carry no sizes.
constexpr std::size_t kEyeImageMaxWidth = 128;
constexpr std::size_t kEyeImageMaxHeight = 2560;
constexpr std::size_t kEyeImageMaxPixels = kEyeImageMaxWidth * kEyeImageMaxHeight;
constexpr std::size_t kEyeLabelCapacity = 512;
constexpr std::size_t kEyeReportCapacity = 1024;

class CPhyEyeParser {
public:
    CPhyEyeParser() = default;
    virtual ~CPhyEyeParser();
    CPhyEyeParser(const CPhyEyeParser&) = delete;
    CPhyEyeParser& operator=(const CPhyEyeParser&) = delete;

    int SetNoiseFloor(std::int32_t floor);
    int EnableEyeFilter();
    int SetCenterSearchMode(bool on);

    // Every parse returns 1; the verdict travels through the pass flag, the result record and the
    // report. A header that does not fit the buffers is refused: an Error line, no image, zero
    // results and a pass flag of 0.
    int E16_parse_phy_eye_image_from_buffer(const EyeParseArgs& a);
    int E25_parse_phy_eye_image_from_buffer(const EyeParseArgs& a);
    int parse_phy_eye_image_from_buffer(const EyeParseArgs& a);
    int E32_parse_phy_eye_image_from_buffer(const EyeParseArgs& a);
    int C10_parse_phy_eye_image_from_buffer(const EyeParseArgs& a);
    int INV_parse_phy_eye_image_from_buffer(const EyeParseArgs& a);

    // Converts one C10 sample set (84 groups of 256 accumulated counts) into ten grid rows per level
    // of an 84-column grid of at least 2550 rows. Returns 1.
    int C10_read_cdfe2(const std::int32_t* set, std::int32_t* grid);
    // The same with four rows per level (a 1020 x 84 grid).
    int C10_read_cdfe1(const std::int32_t* set, std::int32_t* grid);
    // True when every non-empty line of the file matched the corresponding word of the set (at most
    // `words` of them).
    bool CompareWithCdfFile(const std::int32_t* set, std::size_t words, const std::string& file);

    // Label operations: 0 without an image or pixel array (nothing written); 0 after filling the size
    // record when the pixel capacity is below the image; else 1. Texts always end inside their capacity.
    int E16_GetEyeImage(const EyeImageOut& out);
    int E25_GetEyeImage(const EyeImageOut& out);
    int E32_GetEyeImage(const EyeImageOut& out);
    int GetEyeImage(const EyeImageOut& out);
    int INV_GetEyeImage(const EyeImageOut& out);
    int C10_GetEyeImage(const EyeImageOut& out);
    int GetEyeImageGeneric(const EyeImageOut& out);

    // The colour ramp every image is painted with.
    static std::uint8_t RampColour(std::int64_t v, std::int64_t n, int a, int b, double f);
    // The inverted-scale speed factor of a speed index; false (factor 1.0) outside 0 to 7.
    static bool SpeedFactor(std::int32_t index, float& factor);

    // Operations no flow calls, kept for tools that do.
    static std::int32_t getMid(const std::int32_t* profile, std::int32_t length, std::int32_t high,
                               std::int32_t low);
    static std::uint8_t JetChannel(int type, double value, double range);

    const EyeImage& image() const { return eyeimage; }
    bool hasImage() const { return m_bImage; }
    const std::int32_t* parameters() const { return params; }
    std::int32_t noiseFloor() const { return noise_floor; }
    bool eyeFilter() const { return eye_filter; }
    bool centerSearchMode() const { return center_search_mode; }

    // Building blocks of the calculations, public for the tests that pin them down. They work on the
    // classification map `cells` and on the pixels of the image.
    static constexpr std::int32_t kClosed = 2147483647;
    static constexpr std::int32_t kFill = 9;
    std::vector<std::int32_t> cells;
    void Classify(const char* debugName);
    EyePixel PixelAt(std::int32_t x, std::int32_t y) const;
    static bool IsStrictlyBetween(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return lo < v && v < hi; }
    void FillComponent(std::int32_t x, std::int32_t y, std::int32_t classValue, std::int32_t label, int connectivity);
    std::int32_t LabelComponents(std::int32_t classValue, int connectivity);
    void RemoveSmallComponents(std::int32_t n, std::int32_t classValue, std::int32_t threshold, bool spareBorder);
    void RemoveThinSlivers();
    void FixSinglePixels(bool closing);
    void RemoveShortStreaks(std::int32_t maxLength = 5);
    void Normalise();
    void RunFilterChain();
    void CenterVertically();
    void CenterVerticallyQuarter();
    void CenterVerticallyHalfStride();
    void FillVerticalGaps();
    std::int32_t FindEyeMiddleRow() const;
    std::int32_t FindCenterColumn() const;
    void FloodFillOpen(std::int32_t x, std::int32_t y, std::int32_t label);
    void FillEyeFromColumn(std::int32_t column, std::int32_t label);
    void FillEyeFromMiddleRow(std::int32_t column, std::int32_t label);
    void FillQuadrantColumns(std::int32_t x, std::int32_t y, std::int32_t label);
    std::int32_t CutThinNecks();
    void MeasureEye();
    void ResetFill();
    // Tests only: installs an image of the given pixels (row-major) as if a parse had left it.
    void SetImageForTests(std::uint32_t width, std::uint32_t height, std::vector<EyePixel> pixels);

    // The calculations: true when the criteria passed or were not applied. `report` receives the text.
    bool E16_CalculateCenterEyeFromImage(std::string& report, const char* trailer, const std::string& file,
                                         std::uint32_t minHeight, double minWidthUI);
    bool E25_CalculateCenterEyeFromImage(std::string& report, const char* trailer, const std::string& file,
                                         std::uint32_t minHeight, double minWidthUI);
    bool CalculateCenterEyeFromImage(std::string& report, const char* trailer, const std::string& file,
                                     std::uint32_t minHeight, double minWidthUI);
    bool E32_CalculateCenterEyeFromImage(std::string& report, const char* trailer, const std::string& file,
                                         std::uint32_t minHeight, double minWidthUI);
    bool C10_CalculateCenterEyeFromImage(std::string& report, const char* trailer, const std::string& file,
                                         std::uint32_t minHeight, double minWidthUI);
    bool INV_CalculateCenterEyeFromImage(const std::vector<std::int32_t>& sums, std::string& report,
                                         const char* trailer, const std::string& file, double minWidthUI,
                                         std::uint32_t minHeight);

    // The report file name of a parse: empty when no report is written.
    static std::string ReportFileName(const EyeParseArgs& a);

private:
    enum class Family { E16, E25, Generic };
    int ParseTwoSets(const EyeParseArgs& a, Family family);
    bool CalculateCommon(Family family, std::string& report, const char* trailer, const std::string& file,
                         std::uint32_t minHeight, double minWidthUI);
    bool SearchAndFill(bool quarterCentring, bool fromMiddleRow, std::string& report);
    void Refuse(const EyeParseArgs& a, const char* operation, const std::string& why);
    void Finish(const EyeParseArgs& a, const std::string& report, bool passed);
    static bool OpenReport(const std::string& file, std::FILE*& out);
    static void CloseReport(std::FILE* out, const std::string& report, const char* trailer);
    void ColourPixel(EyePixel& p, std::int64_t t, std::int64_t floor, std::int64_t threshold, std::int64_t peak,
                     double lowGreenFactor, double highRedFactor, double highGreenFactor) const;
    void MoveRows(std::int32_t shift);
    int CopyOut(const EyeImageOut& out);
    static void PutText(char* dst, std::size_t capacity, const std::string& text);

    EyeImage eyeimage;
    bool m_bImage = false;
    std::int32_t params[30] = {};
    std::int32_t noise_floor = 0;
    bool eye_filter = false;
    bool center_search_mode = false;
};
