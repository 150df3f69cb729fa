/* The built-in pptables of the SMU 11.0.7 back end, one per pptable id. The product's tables are not
 * part of this program: each image carries only the fields the back end reads (size, format revision,
 * the frequency tables with their level counts and third limits) and is zero elsewhere. */
#include "smu_11_0_7_internal.h"

#define B16(at, v) [(at)] = (uint8_t)((v) & 0xFF), [(at) + 1] = (uint8_t)(((v) >> 8) & 0xFF)
#define B32(at, v) B16(at, (v) & 0xFFFF), B16((at) + 2, ((v) >> 16) & 0xFFFF)

/* Two levels per clock (lowest, highest), UCLK four; the third limits sit below the highest levels. */
#define SMU1107_PPTABLE(name, bytes, top)                                                                    \
    static const uint8_t name[bytes] = {                                                                     \
        B16(0, bytes), [2] = 16, [3] = 0,                                                                    \
        [964] = 2,  B16(1326, 500), B16(1328, top), B32(1574, (top) - 100),                                  \
        [1020] = 4, B16(1406, 97), B16(1408, 500), B16(1410, 875), B16(1412, 1000), B32(1582, 1000),         \
        [992] = 2,  B16(1390, 500), B16(1392, 1200), B32(1578, 1200),                                        \
        [1104] = 2, B16(1358, 400), B16(1360, 1500), B32(1594, 1500),                                        \
        [1076] = 2, B16(1374, 400), B16(1376, 1300), B32(1590, 1300),                                        \
        [1160] = 2, [1132] = 2, B32(1602, 1500), B32(1598, 1300),                                            \
        [1188] = 2, B16(1414, 300), B16(1416, 1200), B32(1606, 1200),                                        \
        [1216] = 2, B16(1430, 300), B16(1432, 1400), B32(1610, 1400),                                        \
        [1244] = 2, B16(1446, 300), B16(1448, 1000), B32(1614, 1000),                                        \
        [1272] = 2, B16(1462, 300), B16(1464, 1000), B32(1618, 1000),                                        \
        [1048] = 2, B16(1494, 300), B16(1496, 1000), B32(1586, 1000),                                        \
        [1300] = 2, B16(1478, 300), B16(1480, 1000), B32(1622, 1000),                                        \
    }

SMU1107_PPTABLE(kPptable2443, SMU1107_PPTABLE_BYTES, 2600);
SMU1107_PPTABLE(kPptable2445, SMU1107_PPTABLE_BYTES, 2500);
SMU1107_PPTABLE(kPptable2450, SMU1107_PPTABLE_BYTES, 2700);
SMU1107_PPTABLE(kPptable2478, SMU1107_PPTABLE_BYTES, 2800);
SMU1107_PPTABLE(kPptableOther, SMU1107_PPTABLE_BYTES, 2400);
SMU1107_PPTABLE(kPptable2551, SMU1107_PPTABLE_BYTES_2551, 2900);

const uint8_t* smu_11_0_7_builtin_pptable(uint32_t pptable_id, uint32_t* size)
{
    const uint8_t* image = kPptableOther;
    uint32_t bytes = sizeof kPptableOther;
    switch (pptable_id) {
    case 2443:
        image = kPptable2443;
        break;
    case 2445:
        image = kPptable2445;
        break;
    case 2450:
        image = kPptable2450;
        break;
    case 2478:
        image = kPptable2478;
        break;
    case 2551:
        image = kPptable2551;
        bytes = sizeof kPptable2551;
        break;
    default:
        break;
    }
    if (size)
        *size = bytes;
    return image;
}
