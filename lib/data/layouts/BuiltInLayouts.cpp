// Built-in layouts of the data interfaces that are not bound to one chip family's own sources.
#include "data/layouts/BuiltInLayouts.h"

const char* const kz200_btc_config[] = {
    "//$$ ASIC = KZ200 ",
    "//$$ VERSION = 1.0 ",
    "  uint16   avgPsmCount[1][1][16];         //$$  Boot Time Calibration | Average PSM Count           |                 |  SOC PSM#[16]                  |  1  |   0   |      0       |     0     | uint16  | Readings for Average SOC PSM count value (decimal).",
    "  uint16   avgPsmCount[1][1][60];         //$$  Boot Time Calibration | Average PSM Count           |                 |  GFX PSM#[60]                  |  1  |   0   |      0       |     0     | uint16  | Readings for Average GFX PSM count value (decimal).",
    "  uint16   minPsmCount[1][1][16];         //$$  Boot Time Calibration | Minimum PSM Count           |                 |  SOC PSM#[16]                  |  1  |   1   |      0       |     0     | uint16  | Readings for Minimum SOC PSM count value (decimal).",
    "  uint16   minPsmCount[1][1][60];         //$$  Boot Time Calibration | Minimum PSM Count           |                 |  GFX PSM#[60]                  |  1  |   1   |      0       |     0     | uint16  | Readings for Minimum GFX PSM count value (decimal).",
    "  float    avgPsmVoltage[1][1][16];       //$$  Boot Time Calibration | Average PSM Voltage         |                 |  SOC Avg. Voltage#[16] (V)     |  1  |   2   |      0       |     5     | float   | Voltage (V) computed from Average SOC PSM count and current SCLK frequency.",
    "  float    avgPsmVoltage[1][1][60];       //$$  Boot Time Calibration | Average PSM Voltage         |                 |  GFX Avg. Voltage#[60] (V)     |  1  |   2   |      0       |     5     | float   | Voltage (V) computed from Average GFX PSM count and current SCLK frequency.",
    "  float    minPsmVoltage[1][1][16];       //$$  Boot Time Calibration | Minimum PSM Voltage         |                 |  SOC Min. Voltage#[16] (V)     |  1  |   3   |      0       |     5     | float   | Voltage (V) computed from Minimum SOC PSM count and current SCLK frequency.",
    "  float    minPsmVoltage[1][1][60];       //$$  Boot Time Calibration | Minimum PSM Voltage         |                 |  GFX Min. Voltage#[60] (V)     |  1  |   3   |      0       |     5     | float   | Voltage (V) computed from Minimum GFX PSM count and current SCLK frequency.",
    ""};
