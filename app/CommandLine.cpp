// Default console operations of a page: no request, no usage.
#include "CommandLine.h"

bool CCommandLine::Parse(const QStringList& arguments)
{
    ResetRecords(arguments.size());
    return false;
}

bool CCommandLine::Execute(const DeviceInstanceMap&)
{
    return true;
}

bool CCommandLine::StaysInConsole()
{
    return true;
}

bool CCommandLine::GetUsage(QStringList&)
{
    return false;
}

void CCommandLine::ResetRecords(int count)
{
    m_records.assign(static_cast<std::size_t>(count < 0 ? 0 : count), ArgumentRecord{});
    m_recordsValid = false;
}
