// The console side of every page: per-argument records and the parse, execute and usage operations.
#pragma once

#include "api/Vestrel.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// A first-generation device handle as the device library hands it out.
using DeviceHandle = DeviceData*;
// Device handle -> instance number (its position in the program's device handle list, from 0).
using DeviceInstanceMap = std::map<DeviceHandle, int>;

class CCommandLine {
public:
    struct ArgumentRecord {
        bool recognised = false;
        bool consumed = false;
    };

    // True when the page has a console request. The default makes one cleared record per argument,
    // leaves the records invalid and claims nothing.
    virtual bool Parse(const QStringList& arguments);
    // Runs the page's console request on the given devices; false when it failed.
    virtual bool Execute(const DeviceInstanceMap& instances);
    // True when the program must end after the console requests.
    virtual bool StaysInConsole();
    // Fills lines with the page's usage text; true when there is any.
    virtual bool GetUsage(QStringList& lines);
    virtual QString GetName() const = 0;
    // True when the page can work on this machine.
    virtual bool IsSupported() = 0;

    bool RecordsValid() const { return m_recordsValid; }
    // Set by a Parse that finished the page's console work itself (a listing, a fatal option error): the
    // console dispatch then ends the program with status 0 after its normal teardown.
    bool EndRequested() const { return m_endRequested; }
    const std::vector<ArgumentRecord>& Records() const { return m_records; }

protected:
    CCommandLine() = default;
    // Pages are deleted through their widget, never through this interface.
    ~CCommandLine() = default;

    // One cleared record per argument; the records become invalid until SetRecordsValid.
    void ResetRecords(int count);
    void SetRecordsValid(bool valid) { m_recordsValid = valid; }
    void SetEndRequested(bool end) { m_endRequested = end; }
    ArgumentRecord& Record(int index) { return m_records.at(static_cast<std::size_t>(index)); }

private:
    std::vector<ArgumentRecord> m_records;
    bool m_recordsValid = false;
    bool m_endRequested = false;
};
