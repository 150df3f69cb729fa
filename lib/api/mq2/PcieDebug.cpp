// The PCIe debug family of the second-generation interface: debug status, controls and parameters by id,
// PHY eye capture and parsing, and the PHY margining operations of CPU dies.
#include <array>
#include <utility>

#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "api/Vestrel.h"
#include "controls/PCIEControl.h"
#include "controls/phyeye/PhyEyeParser.h"

namespace hvx::api::mq2 {
namespace {

using IdPair = std::pair<std::uint32_t, std::uint8_t>;

// Public debug status id to the control's id.
constexpr IdPair kStatusIds[] = {
    {1, 0},   {2, 1},   {3, 2},   {4, 3},   {6, 4},   {8, 5},   {11, 6},  {14, 7},  {15, 8},  {17, 9},  {19, 10},
    {21, 11}, {23, 12}, {29, 13}, {30, 14}, {31, 15}, {32, 16}, {33, 17}, {34, 18}, {35, 19}, {36, 20}, {37, 21},
    {38, 22}, {39, 23}, {40, 24}, {42, 25}, {43, 26}, {44, 27}, {45, 28}, {47, 29}, {48, 30}, {49, 35}, {53, 36},
    {54, 37}, {55, 38}, {56, 39}, {58, 40}, {59, 42}, {60, 43}, {61, 44}, {63, 45}, {64, 46}, {65, 47}, {69, 48},
    {70, 49}, {71, 50}, {72, 31}, {73, 32}, {74, 33}, {75, 34}, {81, 51},
};
// Public debug control id to the control's id.
constexpr IdPair kControlIds[] = {
    {5, 0},   {7, 1},   {9, 2},   {10, 3},  {12, 4},  {13, 5},  {16, 6},  {18, 7},  {20, 8},
    {22, 9},  {24, 10}, {25, 11}, {26, 12}, {27, 13}, {28, 14}, {46, 15}, {50, 16}, {62, 17},
};
// Public debug parameter id to the control's id.
constexpr IdPair kParameterIds[] = {
    {1, 0},   {2, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 5},   {7, 9},   {8, 10},  {9, 11},  {10, 12}, {11, 13},
    {12, 14}, {13, 15}, {14, 16}, {15, 17}, {16, 18}, {17, 19}, {18, 20}, {19, 21}, {20, 22}, {21, 23}, {22, 26},
    {23, 27}, {24, 28}, {25, 29}, {26, 30}, {27, 31}, {28, 32}, {29, 33}, {30, 35}, {31, 36}, {32, 34}, {33, 38},
    {34, 39}, {35, 42}, {36, 24}, {37, 25}, {38, 40}, {51, 7},  {52, 8},  {100, 41},
};

template <std::size_t N> bool translate(const IdPair (&table)[N], std::uint32_t id, std::uint32_t& control)
{
    for (const IdPair& pair : table)
        if (pair.first == id) {
            control = pair.second;
            return true;
        }
    return false;
}

// Every failure, a missing control included, is 1.
template <class Body> std::int32_t withPcie(const char* name, std::uint32_t handle, Body&& body)
{
    return callEither(Site{name, Catch::Unexpected, 1}, handle, &CGraphicsDevice::GetPCIEControl,
                      &CCPUDevice::GetPCIEControl, std::forward<Body>(body));
}

template <class Body> std::int32_t withDiePcie(const char* name, std::uint32_t handle, Body&& body)
{
    return call(Site{name, Catch::Unexpected, 1}, handle, &CCPUDevice::GetPCIEControl, std::forward<Body>(body));
}

// The controls answer non-zero for success.
std::int32_t result(std::uint32_t answer)
{
    return answer != 0 ? 0 : 1;
}

} // namespace
} // namespace hvx::api::mq2

using namespace hvx::api::mq2;

extern "C" {

int32_t MQ2_PCIE_GetDebugStatus(uint32_t handle, uint32_t id, uint32_t* buffer, uint32_t word)
{
    return withPcie("MQ2_PCIE_GetDebugStatus", handle, [&](CPCIEControl& control) -> std::int32_t {
        std::uint32_t controlId = 0;
        if (!translate(kStatusIds, id, controlId))
            return 1;
        return result(control.PCIEGetStatus(controlId, buffer, word));
    });
}

int32_t MQ2_PCIE_SetDebugControl(uint32_t handle, uint32_t id, uint32_t value)
{
    return withPcie("MQ2_PCIE_SetDebugControl", handle, [&](CPCIEControl& control) -> std::int32_t {
        std::uint32_t controlId = 0;
        if (!translate(kControlIds, id, controlId))
            return 1;
        return result(control.PCIESetControl(controlId, value, 0));
    });
}

int32_t MQ2_PCIE_SetDebugParameter(uint32_t handle, uint32_t id, const int32_t* values, const char* text)
{
    return withPcie("MQ2_PCIE_SetDebugParameter", handle, [&](CPCIEControl& control) -> std::int32_t {
        std::uint32_t controlId = 0;
        if (!translate(kParameterIds, id, controlId))
            return 1;
        return result(control.PCIESetParameter(controlId, values, text));
    });
}

int32_t MQ2_PCIE_CapturePhyEye(uint32_t handle, const int32_t* pbuffer1, const int32_t* pbuffer2, const char* trailer,
                               int32_t lane, const char* fileStem, double minWidthUI, uint32_t writeReport,
                               char* reportText, uint32_t* result, uint32_t minHeight, int32_t* pass)
{
    return withPcie("MQ2_PCIE_CapturePhyEye", handle, [&](CPCIEControl& control) -> std::int32_t {
        static_assert(sizeof(EyeMeasurement) == 7 * sizeof(uint32_t), "the result record is seven words");
        EyeParseArgs args;
        args.pbuffer1 = pbuffer1;
        args.pbuffer2 = pbuffer2;
        args.trailer = trailer;
        args.lane = lane;
        args.fileStem = fileStem;
        args.minWidthUI = minWidthUI;
        args.writeReport = (writeReport & 0xFF) != 0;
        args.reportText = reportText;
        args.reportCapacity = reportText ? kEyeReportCapacity : 0;
        args.result = reinterpret_cast<EyeMeasurement*>(result);
        args.minHeight = minHeight;
        args.pass = pass;
        return ::hvx::api::mq2::result(control.parse_phy_eye_image_from_buffer(args));
    });
}

int32_t MQ2_PCIE_ParsePhyEye(uint32_t handle, uint8_t* pixels, uint32_t* sizeBuf, char* labelTop, char* labelBottom)
{
    return withPcie("MQ2_PCIE_ParsePhyEye", handle, [&](CPCIEControl& control) -> std::int32_t {
        static_assert(sizeof(EyePixel) == 3, "a pixel is three bytes");
        EyeImageOut out;
        out.pixels = reinterpret_cast<EyePixel*>(pixels);
        out.pixelCapacity = pixels ? kEyeImageMaxPixels : 0;
        out.pSizeBuf = sizeBuf;
        out.pImageLabelTop = labelTop;
        out.topCapacity = labelTop ? kEyeLabelCapacity : 0;
        out.pImageLabelBottom = labelBottom;
        out.bottomCapacity = labelBottom ? kEyeLabelCapacity : 0;
        return ::hvx::api::mq2::result(control.GetPhyEyeImage(out));
    });
}

int32_t MQ2_PCIE_PhyMargining(uint32_t handle, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                              uint32_t g)
{
    return withDiePcie("MQ2_PCIE_PhyMargining", handle, [&](CPCIEControl& control) -> std::int32_t {
        return result(control.phy_margining(a, std::uint8_t(b), d, e, f, g, std::uint8_t(c)));
    });
}

int32_t MQ2_PCIE_Phy2DMarginingParallel(uint32_t handle, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e)
{
    return withDiePcie("MQ2_PCIE_Phy2DMarginingParallel", handle, [&](CPCIEControl& control) -> std::int32_t {
        return result(control.Phy2DMarginingParallel(a, b, c, d, std::uint8_t(e)));
    });
}

int32_t MQ2_PCIE_Phy2DMarginingSlice(uint32_t handle, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return withDiePcie("MQ2_PCIE_Phy2DMarginingSlice", handle, [&](CPCIEControl& control) -> std::int32_t {
        return result(control.Phy2DMarginingSlice(a, b, c, d));
    });
}

int32_t VESTREL_PCIE_GetDebugStatus(DeviceData* device, uint32_t id, uint32_t* buffer, uint32_t word)
{
    return entryPoint("VESTREL_PCIE_GetDebugStatus", [&]() -> std::int32_t {
        std::uint32_t handle = 0;
        if (VESTREL_GetMQ2HandleFromDevice(device, &handle) != 0)
            return 1;
        return MQ2_PCIE_GetDebugStatus(handle, id, buffer, word);
    });
}

int32_t VESTREL_PCIE_SetDebugControl(DeviceData* device, uint32_t id, uint32_t value)
{
    return entryPoint("VESTREL_PCIE_SetDebugControl", [&]() -> std::int32_t {
        std::uint32_t handle = 0;
        if (VESTREL_GetMQ2HandleFromDevice(device, &handle) != 0)
            return 1;
        return MQ2_PCIE_SetDebugControl(handle, id, value);
    });
}

} // extern "C"
