// The "TLP Digest" page: the machine's PCI Express functions with their end-to-end CRC (ECRC)
// capabilities and enables; the selected row's ECRC check and generation can be switched.
#pragma once

#include "HVXWidget.h"

#include <QItemSelection>

#include <cstdint>
#include <string>
#include <vector>

class CELNDG_ResourceAccess;
class QStandardItemModel;

namespace vestrel {
class CPCIDevice;
class CPCIEEAdvancedErrorCaps;
class CPCIEEMulticastCaps;
} // namespace vestrel

namespace Ui {
class CTLPDigestWidgetClass;
}

// One table row: a port or device, how its ECRC register is reached, and its capability objects.
struct TLPDeviceEntry {
    std::uint8_t bus = 0xFF;
    std::uint8_t devFn = 0xFF;
    std::uint8_t secondaryBus = 0xFF;
    std::string name;
    // 0 chipset bridge, 1 south bridge, 2 graphics endpoint, 3 bridge or switch port, 4 endpoint,
    // 5 north/south-bridge link device, 6 south-bridge root port.
    std::int32_t kind = 4;
    vestrel::CPCIDevice* function = nullptr;  // the device tree's, not owned
    CELNDG_ResourceAccess* graphics = nullptr; // the page's, not owned by the entry
    std::uint16_t aerOffset = 0x150;
    std::vector<vestrel::CPCIEEAdvancedErrorCaps*> aerCaps;    // owned by the page
    std::vector<vestrel::CPCIEEMulticastCaps*> multicastCaps; // owned by the page
};

class CTLPDigestWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CTLPDigestWidget(QWidget* parent = nullptr, bool flag = false);
    ~CTLPDigestWidget() override;

    int GetToolId() const override { return 5; }
    bool IsSupported() override { return true; }

protected:
    void InitializeGUI() override { Start(); }
    void DeinitializeGUI() override;

    void Start();
    void DetectELNGfx();
    void FillTree();
    void SetHeaderLabels();
    // The ECRC register (AER capability offset 0x18) of an entry without capability objects, by its
    // kind's path; false for a kind with no path.
    bool ReadECRCRegister(const TLPDeviceEntry& entry, std::uint32_t& value);
    void WriteECRCRegister(const TLPDeviceEntry& entry, std::uint32_t value);

private slots:
    void on_checkBox_ECRCGeneration_released();
    void on_checkBox_ECRCCheck_released();
    void on_pushButtonRefresh_clicked();
    void on_treeView_selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

protected:
    Ui::CTLPDigestWidgetClass* m_pUi;
    QStandardItemModel* m_pModel = nullptr;
    std::vector<TLPDeviceEntry> m_vDeviceEntries;
    std::vector<CELNDG_ResourceAccess*> m_vGfxDevices;
    bool m_bASICTableHost = false;
    int m_nSelectedRow = -1;
    bool m_bFlag = false;

private:
    // Writes one enable (bit 8 check, bit 6 generation) of the selected entry.
    void WriteEnable(bool check, bool enable);
    void ResizeColumns();
};
