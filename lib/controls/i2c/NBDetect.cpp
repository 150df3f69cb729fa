// Host-bridge list.
#include "controls/i2c/NBDetect.h"

#include "access/RegFunctions.h"

CNBDetect::CNBDetect()
{
    Detect();
}

CNBDetect& CNBDetect::Instance()
{
    static CNBDetect instance;
    return instance;
}

void CNBDetect::Detect()
{
    m_list.clear();
    std::uint16_t vendor = 0, device = 0;
    if (!PCI_readword(0, 0, 0, 0, &vendor) || !PCI_readword(0, 0, 0, 2, &device))
        return;
    m_list.push_back(Entry{0, 0, 0, 0, vendor, device});
    for (unsigned bus = 1; bus <= 255; ++bus) {
        std::uint16_t v = 0, d = 0;
        if (!PCI_readword(0, static_cast<std::uint8_t>(bus), 0, 0, &v) ||
            !PCI_readword(0, static_cast<std::uint8_t>(bus), 0, 2, &d) || v != vendor || d != device)
            continue;
        m_list.push_back(Entry{0, static_cast<std::uint8_t>(bus), 0, 0, v, d});
    }
}
