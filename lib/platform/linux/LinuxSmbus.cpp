// i2c-dev SMBus transfers.
#include "platform/linux/LinuxSmbus.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace hvx::platform {
namespace {

class LinuxSmbusAdapter : public SmbusAdapter {
public:
    explicit LinuxSmbusAdapter(int fd) : m_fd(fd) {}
    ~LinuxSmbusAdapter() override { ::close(m_fd); }

    int transfer(std::uint8_t address, bool read, std::uint8_t command, SmbusSize size, std::uint8_t* data) override
    {
        if (::ioctl(m_fd, I2C_SLAVE, static_cast<long>(address & 0x7F)) < 0)
            return errno;
        union i2c_smbus_data buffer;
        std::memset(&buffer, 0, sizeof buffer);
        int kernelSize = I2C_SMBUS_QUICK;
        switch (size) {
        case SmbusSize::Quick:
            kernelSize = I2C_SMBUS_QUICK;
            break;
        case SmbusSize::Byte:
            kernelSize = I2C_SMBUS_BYTE;
            break;
        case SmbusSize::ByteData:
            kernelSize = I2C_SMBUS_BYTE_DATA;
            break;
        case SmbusSize::WordData:
            kernelSize = I2C_SMBUS_WORD_DATA;
            break;
        case SmbusSize::BlockData:
            kernelSize = I2C_SMBUS_BLOCK_DATA;
            break;
        }
        if (!read && data) {
            if (size == SmbusSize::BlockData)
                std::memcpy(buffer.block, data, std::min<std::size_t>(data[0], I2C_SMBUS_BLOCK_MAX) + 1);
            else if (size == SmbusSize::WordData)
                buffer.word = static_cast<__u16>(data[0] | data[1] << 8);
            else
                buffer.byte = data[0];
        }
        // A send byte carries its byte in the command field.
        const std::uint8_t commandField = (size == SmbusSize::Byte && !read && data) ? data[0] : command;
        struct i2c_smbus_ioctl_data args;
        args.read_write = read ? I2C_SMBUS_READ : I2C_SMBUS_WRITE;
        args.command = commandField;
        args.size = static_cast<__u32>(kernelSize);
        args.data = size == SmbusSize::Quick ? nullptr : &buffer;
        if (::ioctl(m_fd, I2C_SMBUS, &args) < 0)
            return errno;
        if (read && data) {
            if (size == SmbusSize::BlockData) {
                std::memcpy(data, buffer.block, std::min<std::size_t>(buffer.block[0], I2C_SMBUS_BLOCK_MAX) + 1);
            } else if (size == SmbusSize::WordData) {
                data[0] = static_cast<std::uint8_t>(buffer.word);
                data[1] = static_cast<std::uint8_t>(buffer.word >> 8);
            } else if (size != SmbusSize::Quick) {
                data[0] = buffer.byte;
            }
        }
        return 0;
    }

private:
    int m_fd;
};

} // namespace

int openLinuxSmbusAdapter(const std::string& node, std::unique_ptr<SmbusAdapter>& adapter)
{
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno;
    adapter = std::make_unique<LinuxSmbusAdapter>(fd);
    return 0;
}

} // namespace hvx::platform
