// The built-in BTC layout texts of the Tarsa2x GPUs, one per chip, each ended by an empty line.
#pragma once

extern const char* const tarsa21_btc_config[];
extern const char* const tarsa22_btc_config[];
extern const char* const tarsa23_btc_config[];
extern const char* const tarsa24_btc_config[];
