// Small pages for the shell tests: scripted console behaviour, workspace state and remote messages.
#pragma once

#include "HVXWidget.h"
#include "PageRegistry.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include <string>
#include <vector>

namespace hvx::test {

class TestPage : public HVXWidget {
    Q_OBJECT

public:
    TestPage(const QString& name, int toolId, bool supported = true)
        : HVXWidget(name), m_toolId(toolId), m_supported(supported)
    {
    }

    int GetToolId() const override { return m_toolId; }
    bool IsSupported() override { return m_supported; }

    // Console script: arguments this page takes; a taken argument in claims makes a request.
    QStringList takes;
    QStringList claims;
    bool validRecords = true;
    bool executeResult = true;
    bool staysInConsole = true;
    QStringList usage;
    int executed = 0;
    int initialized = 0;
    int deinitialized = 0;
    QByteArray state; // what saveState writes and restoreState reads back
    QList<QByteArray> received;

    bool Parse(const QStringList& arguments) override
    {
        ResetRecords(arguments.size());
        bool request = false;
        for (int i = 1; i < arguments.size(); ++i) {
            if (!takes.contains(arguments[i]))
                continue;
            Record(i).recognised = Record(i).consumed = true;
            request = request || claims.contains(arguments[i]);
        }
        SetRecordsValid(validRecords);
        return request;
    }
    bool Execute(const DeviceInstanceMap&) override
    {
        ++executed;
        return executeResult;
    }
    bool StaysInConsole() override { return staysInConsole; }
    bool GetUsage(QStringList& lines) override
    {
        lines = usage;
        return !usage.isEmpty();
    }
    bool saveState(QIODevice& device) override { return device.write(state) == state.size(); }
    bool restoreState(QIODevice& device) override
    {
        state = device.readAll();
        return true;
    }
    void ProcessRemoteCommand(const QByteArray& message) override { received.append(message); }

protected:
    void InitializeGUI() override { ++initialized; }
    void DeinitializeGUI() override { ++deinitialized; }

private:
    int m_toolId;
    bool m_supported;
};

// The program's page table with every page built as a TestPage; pages whose number is in unsupported
// answer no to the support query.
std::vector<PageEntry> TestPageTable(const std::vector<int>& unsupported = {});

// A page table of the given (name, tool id) pairs.
std::vector<PageEntry> SmallPageTable(const std::vector<std::pair<std::string, int>>& pages);

} // namespace hvx::test
