/* Register defaults of the SDMA engines by block version and IP index. */
#include "sdma_reg_defaults.h"

#define SDMA_END {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0}

static const reg_default_entry sdma_4_2_2_ip35[] = {
    {3, 0, 0, 0x01D, 0xFE931F07u, 0x02831F07u},
    {3, 0, 0, 0x01E, 0x0000773Fu, 0x00004002u},
    {3, 0, 0, 0x01F, 0x0000773Fu, 0x00004002u},
    SDMA_END,
};
static const reg_default_entry sdma_4_2_2_ip36[] = {
    {4, 0, 0, 0x01D, 0xFE931F07u, 0x02831F07u},
    {4, 0, 0, 0x01E, 0x0000773Fu, 0x00004002u},
    {4, 0, 0, 0x01F, 0x0000773Fu, 0x00004002u},
    SDMA_END,
};
static const reg_default_entry sdma_4_2_2_ip76[] = {
    {5, 0, 1, 0x01D, 0xFE931F07u, 0x02831F07u},
    {5, 0, 1, 0x01E, 0x0000773Fu, 0x00004002u},
    {5, 0, 1, 0x01F, 0x0000773Fu, 0x00004002u},
    SDMA_END,
};
static const reg_default_entry sdma_4_2_2_ip77[] = {
    {6, 0, 1, 0x01D, 0xFE931F07u, 0x02831F07u},
    {6, 0, 1, 0x01E, 0x0000773Fu, 0x00004002u},
    {6, 0, 1, 0x01F, 0x0000773Fu, 0x00004002u},
    SDMA_END,
};
static const reg_default_entry sdma_4_2_2_ip78[] = {
    {7, 0, 1, 0x01D, 0xFE931F07u, 0x02831F07u},
    {7, 0, 1, 0x01E, 0x0000773Fu, 0x00004002u},
    {7, 0, 1, 0x01F, 0x0000773Fu, 0x00004002u},
    SDMA_END,
};
static const reg_default_entry sdma_4_2_2_ip79[] = {
    {8, 0, 1, 0x01D, 0xFE931F07u, 0x02831F07u},
    {8, 0, 1, 0x01E, 0x0000773Fu, 0x00004002u},
    {8, 0, 1, 0x01F, 0x0000773Fu, 0x00004002u},
    SDMA_END,
};
static const reg_default_entry sdma_4_2_2_ip80[] = {
    {9, 0, 1, 0x01D, 0xFE931F07u, 0x02831F07u},
    {9, 0, 1, 0x01E, 0x0000773Fu, 0x00004002u},
    {9, 0, 1, 0x01F, 0x0000773Fu, 0x00004002u},
    SDMA_END,
};
static const reg_default_entry sdma_4_2_2_ip81[] = {
    {10, 0, 1, 0x01D, 0xFE931F07u, 0x02831F07u},
    {10, 0, 1, 0x01E, 0x0000773Fu, 0x00004002u},
    {10, 0, 1, 0x01F, 0x0000773Fu, 0x00004002u},
    SDMA_END,
};
static const reg_default_entry sdma_4_4_0_ip35[] = {
    {3, 0, 0, 0x01E, 0x0018773Fu, 0x00104002u},
    {3, 0, 0, 0x01F, 0x0018773Fu, 0x00104002u},
    SDMA_END,
};
static const reg_default_entry sdma_4_4_0_ip36[] = {
    {4, 0, 0, 0x01E, 0x0018773Fu, 0x00104002u},
    {4, 0, 0, 0x01F, 0x0018773Fu, 0x00104002u},
    SDMA_END,
};
static const reg_default_entry sdma_4_4_0_ip76[] = {
    {5, 0, 1, 0x01E, 0x0018773Fu, 0x00104002u},
    {5, 0, 1, 0x01F, 0x0018773Fu, 0x00104002u},
    SDMA_END,
};
static const reg_default_entry sdma_4_4_0_ip77[] = {
    {6, 0, 1, 0x01E, 0x0018773Fu, 0x00104002u},
    {6, 0, 1, 0x01F, 0x0018773Fu, 0x00104002u},
    SDMA_END,
};
static const reg_default_entry sdma_4_4_0_ip78[] = {
    {7, 0, 1, 0x01E, 0x0018773Fu, 0x00104002u},
    {7, 0, 1, 0x01F, 0x0018773Fu, 0x00104002u},
    SDMA_END,
};
static const reg_default_entry sdma_5_0_0_ip35[] = {
    {1, 0, 0, 0x01D, 0xFFBF1F0Fu, 0x03AB0107u},
    {1, 0, 0, 0x01E, 0x001877FFu, 0x00100044u},
    {1, 0, 0, 0x01F, 0x001877FFu, 0x00100044u},
    {1, 0, 0, 0x087, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x0E7, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x147, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x1A7, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x207, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x267, 0x0000FFF0u, 0x00403000u},
    {1, 0, 0, 0x2C7, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x327, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x387, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x3E7, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x048, 0x00FFFFFFu, 0x000C5C00u},
    SDMA_END,
};
static const reg_default_entry sdma_5_0_0_ip36[] = {
    {1, 0, 0, 0x61D, 0xFFBF1F0Fu, 0x03AB0107u},
    {1, 0, 0, 0x61E, 0x001877FFu, 0x00100044u},
    {1, 0, 0, 0x61F, 0x001877FFu, 0x00100044u},
    {1, 0, 0, 0x687, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x6E7, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x747, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x7A7, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x807, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x867, 0x0000FFF0u, 0x00403000u},
    {1, 0, 0, 0x8C7, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x927, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x987, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x9E7, 0xFFFFFFF7u, 0x00403000u},
    {1, 0, 0, 0x648, 0x00FFFFFFu, 0x000C5C00u},
    SDMA_END,
};

const sdma_default_list sdma_default_lists[] = {
    {0x40202, 35, sdma_4_2_2_ip35},
    {0x40202, 36, sdma_4_2_2_ip36},
    {0x40202, 76, sdma_4_2_2_ip76},
    {0x40202, 77, sdma_4_2_2_ip77},
    {0x40202, 78, sdma_4_2_2_ip78},
    {0x40202, 79, sdma_4_2_2_ip79},
    {0x40202, 80, sdma_4_2_2_ip80},
    {0x40202, 81, sdma_4_2_2_ip81},
    {0x40400, 35, sdma_4_4_0_ip35},
    {0x40400, 36, sdma_4_4_0_ip36},
    {0x40400, 76, sdma_4_4_0_ip76},
    {0x40400, 77, sdma_4_4_0_ip77},
    {0x40400, 78, sdma_4_4_0_ip78},
    {0x50000, 35, sdma_5_0_0_ip35},
    {0x50000, 36, sdma_5_0_0_ip36},
    {0, 0, 0},
};
