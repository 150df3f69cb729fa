// The built-in layout texts of the data interfaces that are not bound to one chip family's sources.
#pragma once

// The KZ200 boot-time calibration table: 304 values in 912 bytes.
extern const char* const kz200_btc_config[];
