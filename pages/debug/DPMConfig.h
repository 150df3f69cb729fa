// The DPM configuration file (.dcf) of the per-component DPM page: the writer of one device's section, and
// the reader's sections, choice of section by device and lines of a section's body.
#pragma once

#include "DPMTable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// The section of one device: header, test mode, script (line feeds as "~") and a block per component that
// is not a voltage rail. 8-bit text with CR LF line ends.
QByteArray WriteDPMConfigSection(const QString& deviceText, std::uint32_t familyId, const QString& mode,
                                 const QString& script, const DPMComponent* components, int count);

struct DPMConfigSection {
    QString deviceText;
    std::uint32_t familyId = 0;
    QString text; // the whole section, header included
};

// The file's sections in file order (text up to the first NUL byte).
std::vector<DPMConfigSection> ReadDPMConfigSections(const QByteArray& bytes);

// The device (index into devices: identification text and family id) and section chosen for a load;
// -1 and -1 when no section fits a device.
struct DPMConfigChoice {
    int device = -1;
    int section = -1;
};
DPMConfigChoice ChooseDPMConfigSection(const std::vector<std::pair<QString, std::uint32_t>>& devices,
                                       const std::vector<DPMConfigSection>& sections);

// The key and value lines of a section's body, in order.
struct DPMConfigLine {
    QString key;
    QString value;
};
std::vector<DPMConfigLine> DPMConfigBodyLines(const QString& section);
