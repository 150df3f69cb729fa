// SMBus transfers on a kernel I2C adapter node through the i2c-dev interface.
#pragma once

#include "platform/Platform.h"

namespace hvx::platform {

// Opens /dev/i2c-N read-write. 0 or errno.
int openLinuxSmbusAdapter(const std::string& node, std::unique_ptr<SmbusAdapter>& adapter);

} // namespace hvx::platform
