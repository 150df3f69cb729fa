// The "EDC Error Inject" page: the read and write EDC error injection (counter and sequencer channel) of
// a GDDR5 device's memory controller, in the form and by four console options.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "HVXWidget.h"

namespace Ui {
class CEDCErrorInjectWidgetClass;
}

class CEDCErrorInjectWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CEDCErrorInjectWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEDCErrorInjectWidget() override;

    int GetToolId() const override { return 37; }
    bool Parse(const QStringList& arguments) override;
    bool Execute(const DeviceInstanceMap& instances) override;
    bool GetUsage(QStringList& lines) override;
    bool IsSupported() override;

    Ui::CEDCErrorInjectWidgetClass* Form() { return m_pUi.get(); }

public slots:
    void on_comboBoxDeviceSelect_currentIndexChanged(int index);
    void on_pushButtonRead_clicked();
    void on_pushButtonApply_clicked();

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override {}

private:
    void FindSupportedDevices();
    void ReadSettings();
    DeviceData* Selected() const;

    std::unique_ptr<Ui::CEDCErrorInjectWidgetClass> m_pUi;
    std::vector<DeviceData*> m_devices;
    bool m_bSupported = false;
    std::uint32_t m_nSelected = 0;
    bool m_bSelected = false;
    bool m_bReadCh0 = false, m_bReadCh1 = false, m_bWriteCh0 = false, m_bWriteCh1 = false;
    std::int32_t m_nReadCounter = 0, m_nWriteCounter = 0;
};
