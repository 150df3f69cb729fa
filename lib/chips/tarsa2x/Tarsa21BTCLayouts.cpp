// The boot-time calibration (PSM) table layouts of the Tarsa2x GPUs: average and minimum PSM counts and
// voltages of the SOC and GFX PSMs.
#include "chips/tarsa2x/Tarsa21BTCLayouts.h"

const char* const tarsa21_btc_config[] = {
    "//$$ ASIC = Tarsa21 ",
    "//$$ VERSION = 1.0 ",
    "  uint16   avgPsmCount[1][1][23];         //$$  Boot Time Calibration | Average PSM Count           |                 | SOC PSM#[23]                   |  1  |   0   |      0       |     0     | uint16  | Readings for Average SOC PSM count value (decimal).",
    "  uint16   avgPsmCount[1][1][44];         //$$  Boot Time Calibration | Average PSM Count           |                 | GFX PSM#[44]                   |  1  |   0   |      0       |     0     | uint16  | Readings for Average GFX PSM count value (decimal).",
    "  uint16   minPsmCount[1][1][23];         //$$  Boot Time Calibration | Minimum PSM Count           |                 | SOC PSM#[23]                   |  1  |   1   |      0       |     0     | uint16  | Readings for Minimum SOC PSM count value (decimal).",
    "  uint16   minPsmCount[1][1][44];         //$$  Boot Time Calibration | Minimum PSM Count           |                 | GFX PSM#[44]                   |  1  |   1   |      0       |     0     | uint16  | Readings for Minimum GFX PSM count value (decimal).",
    "  float    avgPsmVoltage[1][1][23];       //$$  Boot Time Calibration | Average PSM Voltage         |                 | SOC Avg. Voltage#[23] (V)      |  1  |   2   |      0       |     5     | float   | Voltage (V) computed from Average SOC PSM count and current SCLK frequency.",
    "  float    avgPsmVoltage[1][1][44];       //$$  Boot Time Calibration | Average PSM Voltage         |                 | GFX Avg. Voltage#[44] (V)      |  1  |   2   |      0       |     5     | float   | Voltage (V) computed from Average GFX PSM count and current SCLK frequency.",
    "  float    minPsmVoltage[1][1][23];       //$$  Boot Time Calibration | Minimum PSM Voltage         |                 | SOC Min. Voltage#[23] (V)      |  1  |   3   |      0       |     5     | float   | Voltage (V) computed from Minimum SOC PSM count and current SCLK frequency.",
    "  float    minPsmVoltage[1][1][44];       //$$  Boot Time Calibration | Minimum PSM Voltage         |                 | GFX Min. Voltage#[44] (V)      |  1  |   3   |      0       |     5     | float   | Voltage (V) computed from Minimum GFX PSM count and current SCLK frequency.",
    ""};

const char* const tarsa22_btc_config[] = {
    "//$$ ASIC = Tarsa22 ",
    "//$$ VERSION = 1.0 ",
    "  uint16   avgPsmCount[1][1][23];         //$$  Boot Time Calibration | Average PSM Count           |                 | SOC PSM#[23]                   |  1  |   0   |      0       |     0     | uint16  | Readings for Average SOC PSM count value (decimal).",
    "  uint16   avgPsmCount[1][1][24];         //$$  Boot Time Calibration | Average PSM Count           |                 | GFX PSM#[24]                   |  1  |   0   |      0       |     0     | uint16  | Readings for Average GFX PSM count value (decimal).",
    "  uint16   minPsmCount[1][1][23];         //$$  Boot Time Calibration | Minimum PSM Count           |                 | SOC PSM#[23]                   |  1  |   1   |      0       |     0     | uint16  | Readings for Minimum SOC PSM count value (decimal).",
    "  uint16   minPsmCount[1][1][24];         //$$  Boot Time Calibration | Minimum PSM Count           |                 | GFX PSM#[24]                   |  1  |   1   |      0       |     0     | uint16  | Readings for Minimum GFX PSM count value (decimal).",
    "  float    avgPsmVoltage[1][1][23];       //$$  Boot Time Calibration | Average PSM Voltage         |                 | SOC Avg. Voltage#[23] (V)      |  1  |   2   |      0       |     5     | float   | Voltage (V) computed from Average SOC PSM count and current SCLK frequency.",
    "  float    avgPsmVoltage[1][1][24];       //$$  Boot Time Calibration | Average PSM Voltage         |                 | GFX Avg. Voltage#[24] (V)      |  1  |   2   |      0       |     5     | float   | Voltage (V) computed from Average GFX PSM count and current SCLK frequency.",
    "  float    minPsmVoltage[1][1][23];       //$$  Boot Time Calibration | Minimum PSM Voltage         |                 | SOC Min. Voltage#[23] (V)      |  1  |   3   |      0       |     5     | float   | Voltage (V) computed from Minimum SOC PSM count and current SCLK frequency.",
    "  float    minPsmVoltage[1][1][24];       //$$  Boot Time Calibration | Minimum PSM Voltage         |                 | GFX Min. Voltage#[24] (V)      |  1  |   3   |      0       |     5     | float   | Voltage (V) computed from Minimum GFX PSM count and current SCLK frequency.",
    ""};

const char* const tarsa23_btc_config[] = {
    "//$$ ASIC = Tarsa23 ",
    "//$$ VERSION = 1.0 ",
    "  uint16   avgPsmCount[1][1][13];         //$$  Boot Time Calibration | Average PSM Count           |                 | SOC PSM#[13]                   |  1  |   0   |      0       |     0     | uint16  | Readings for Average SOC PSM count value (decimal).",
    "  uint16   avgPsmCount[1][1][20];         //$$  Boot Time Calibration | Average PSM Count           |                 | GFX PSM#[20]                   |  1  |   0   |      0       |     0     | uint16  | Readings for Average GFX PSM count value (decimal).",
    "  uint16   minPsmCount[1][1][13];         //$$  Boot Time Calibration | Minimum PSM Count           |                 | SOC PSM#[13]                   |  1  |   1   |      0       |     0     | uint16  | Readings for Minimum SOC PSM count value (decimal).",
    "  uint16   minPsmCount[1][1][20];         //$$  Boot Time Calibration | Minimum PSM Count           |                 | GFX PSM#[20]                   |  1  |   1   |      0       |     0     | uint16  | Readings for Minimum GFX PSM count value (decimal).",
    "  float    avgPsmVoltage[1][1][13];       //$$  Boot Time Calibration | Average PSM Voltage         |                 | SOC Avg. Voltage#[13] (V)      |  1  |   2   |      0       |     5     | float   | Voltage (V) computed from Average SOC PSM count and current SCLK frequency.",
    "  float    avgPsmVoltage[1][1][20];       //$$  Boot Time Calibration | Average PSM Voltage         |                 | GFX Avg. Voltage#[20] (V)      |  1  |   2   |      0       |     5     | float   | Voltage (V) computed from Average GFX PSM count and current SCLK frequency.",
    "  float    minPsmVoltage[1][1][13];       //$$  Boot Time Calibration | Minimum PSM Voltage         |                 | SOC Min. Voltage#[13] (V)      |  1  |   3   |      0       |     5     | float   | Voltage (V) computed from Minimum SOC PSM count and current SCLK frequency.",
    "  float    minPsmVoltage[1][1][20];       //$$  Boot Time Calibration | Minimum PSM Voltage         |                 | GFX Min. Voltage#[20] (V)      |  1  |   3   |      0       |     5     | float   | Voltage (V) computed from Minimum GFX PSM count and current SCLK frequency.",
    ""};

const char* const tarsa24_btc_config[] = {
    "//$$ ASIC = Tarsa24 ",
    "//$$ VERSION = 1.0 ",
    "  uint16   avgPsmCount[1][1][8];          //$$  Boot Time Calibration | Average PSM Count           |                 | SOC PSM#[8]                    |  1  |   0   |      0       |     0     | uint16  | Readings for Average SOC PSM count value (decimal).",
    "  uint16   avgPsmCount[1][1][12];         //$$  Boot Time Calibration | Average PSM Count           |                 | GFX PSM#[12]                   |  1  |   0   |      0       |     0     | uint16  | Readings for Average GFX PSM count value (decimal).",
    "  uint16   minPsmCount[1][1][8];          //$$  Boot Time Calibration | Minimum PSM Count           |                 | SOC PSM#[8]                    |  1  |   1   |      0       |     0     | uint16  | Readings for Minimum SOC PSM count value (decimal).",
    "  uint16   minPsmCount[1][1][12];         //$$  Boot Time Calibration | Minimum PSM Count           |                 | GFX PSM#[12]                   |  1  |   1   |      0       |     0     | uint16  | Readings for Minimum GFX PSM count value (decimal).",
    "  float    avgPsmVoltage[1][1][8];        //$$  Boot Time Calibration | Average PSM Voltage         |                 | SOC Avg. Voltage#[8] (V)       |  1  |   2   |      0       |     5     | float   | Voltage (V) computed from Average SOC PSM count and current SCLK frequency.",
    "  float    avgPsmVoltage[1][1][12];       //$$  Boot Time Calibration | Average PSM Voltage         |                 | GFX Avg. Voltage#[12] (V)      |  1  |   2   |      0       |     5     | float   | Voltage (V) computed from Average GFX PSM count and current SCLK frequency.",
    "  float    minPsmVoltage[1][1][8];        //$$  Boot Time Calibration | Minimum PSM Voltage         |                 | SOC Min. Voltage#[8] (V)       |  1  |   3   |      0       |     5     | float   | Voltage (V) computed from Minimum SOC PSM count and current SCLK frequency.",
    "  float    minPsmVoltage[1][1][12];       //$$  Boot Time Calibration | Minimum PSM Voltage         |                 | GFX Min. Voltage#[12] (V)      |  1  |   3   |      0       |     5     | float   | Voltage (V) computed from Minimum GFX PSM count and current SCLK frequency.",
    ""};
