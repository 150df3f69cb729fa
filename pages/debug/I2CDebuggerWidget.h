// The "I2C Debugger" page: a GPU box, an I2C line box and a console that runs the I2C command language
// on the chosen line; the same commands from a script file in console mode.
#pragma once

#include "DebuggerWidget.h"
#include "I2CCommands.h"
#include "common/DeviceFilter.h"

#include <vector>

class QComboBox;

namespace Ui {
class CDebuggerI2CWidgetClass;
}

// The page's form holder.
class CI2CUi : public CUi {
public:
    CI2CUi();
    ~CI2CUi() override;
    void setupUi(QWidget* page) override;
    QPlainTextEdit* GetTextEdit() override;
    virtual QComboBox* GetDeviceComboBox();
    virtual QComboBox* GetLineComboBox();

private:
    Ui::CDebuggerI2CWidgetClass* m_pForm;
};

class CI2CDebuggerWidget : public CDebuggerWidget, public DeviceFilter, private I2CConsole {
    Q_OBJECT

public:
    explicit CI2CDebuggerWidget(QWidget* parent = nullptr);
    ~CI2CDebuggerWidget() override;

    int GetToolId() const override { return 21; }
    QString ProcessCommand(const QString& line) override;
    bool Parse(const QStringList& arguments) override;
    bool Execute(const DeviceInstanceMap& instances) override;
    bool GetUsage(QStringList& lines) override;
    bool IsSupported() override;

    // The transfers of the command language on the current device.
    std::uint32_t SelectLine(std::uint16_t lineId) { return m_Commands.SelectLine(lineId); }
    std::uint32_t ReadBytes(std::uint8_t address, std::uint16_t lineId, std::uint8_t* buffer, std::uint16_t count)
    {
        return m_Commands.ReadBytes(address, lineId, buffer, count);
    }
    std::uint32_t ReadRegister(std::uint8_t address, std::uint8_t offset, std::uint16_t lineId, std::uint8_t* buffer,
                               std::uint16_t count)
    {
        return m_Commands.ReadRegister(address, offset, lineId, buffer, count);
    }
    std::uint32_t WriteRegister(std::uint8_t address, std::uint8_t offset, std::uint16_t lineId,
                                const std::uint8_t* data, std::uint16_t count)
    {
        return m_Commands.WriteRegister(address, offset, lineId, data, count);
    }

protected:
    // calls: the flat I2C calls (not owned; null: the VESTREL_I2C_* entry points).
    CI2CDebuggerWidget(I2CFlatCalls* calls, QWidget* parent);

    void InitializeGUI() override;
    void DeinitializeGUI() override {}
    virtual void FindSupportedDevices();

    CI2CUi* m_pI2CUi;
    std::vector<DeviceData*> m_Devices;
    std::vector<I2CLineEntry> m_Lines;
    bool m_bDevicesFound = false;
    bool m_bRunScript = false;
    QString m_sScriptFile;
    int m_nCurrentDevice = -1;
    int m_nCurrentLine = 0;
    bool m_bLineSelectionActive = false;
    CI2CCommands m_Commands;
    bool m_bConsoleReady = false;

    // The current device's line list is not empty (kept once per process).
    static bool s_bValidI2CLine;

protected slots:
    void on_comboBox_DeviceSelect_currentIndexChanged(int index);
    void on_comboBox_I2C_Select_currentIndexChanged(int index);

private:
    DeviceData* CurrentDevice() const override;
    bool HasValidLine() const override { return s_bValidI2CLine; }
    std::uint16_t CurrentLineId() const override;
    void ShowLine(int position) override;
    QString RunCommand(const QString& line) override { return ProcessCommand(line); }
    void ClearScreen() override { CDebuggerWidget::ClearScreen(); }
    void AddToHistory(const QString& line) override { CDebuggerWidget::AddToHistory(line); }
    QString Prompt() const override { return CDebuggerWidget::Prompt(); }
};
