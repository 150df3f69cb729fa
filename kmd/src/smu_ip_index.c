/* SMU IP version to back-end index. */
#include "smu_internal.h"

#include <stddef.h>

#define KEY(a, b, c) (((a) << 16) | ((b) << 8) | (c))

static const uint32_t kVersions[] = {
    KEY(9, 0, 0),   KEY(9, 0, 1),   KEY(10, 0, 0),  KEY(11, 0, 0),  KEY(11, 0, 2),  KEY(11, 0, 5),  KEY(11, 0, 7),
    KEY(11, 0, 9),  KEY(11, 0, 11), KEY(11, 0, 12), KEY(11, 0, 13), KEY(11, 5, 0),  KEY(12, 0, 0),  KEY(12, 0, 1),
    KEY(13, 0, 0),  KEY(13, 0, 1),  KEY(13, 0, 3),  KEY(13, 0, 4),  KEY(13, 0, 5),  KEY(13, 0, 7),  KEY(13, 0, 8),
    KEY(13, 0, 10), KEY(13, 0, 11), KEY(14, 0, 0),  KEY(14, 0, 1),  KEY(14, 0, 2),  KEY(14, 0, 3),  KEY(14, 0, 4),
};

uint32_t smu_ip_version_index(uint32_t major, uint32_t minor, uint32_t revision)
{
    const uint32_t key = KEY(major & 0xFFu, minor & 0xFFu, revision & 0xFFu);
    for (size_t i = 0; i < sizeof kVersions / sizeof kVersions[0]; ++i)
        if (kVersions[i] == key)
            return (uint32_t)i;
    return 29;
}
