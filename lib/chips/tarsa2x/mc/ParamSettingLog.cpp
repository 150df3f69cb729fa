// The process-wide parameter-setting log of the Tarsa21 memory tools.
#include "chips/tarsa2x/mc/ParamSettingLog.h"

#include <fstream>
#include <memory>
#include <mutex>

namespace hvx::mc {

namespace {
std::mutex g_mutex;
std::unique_ptr<std::ofstream> g_log;
} // namespace

bool ParamSettingLog::Open(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_log && g_log->is_open())
        return true;
    g_log = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
    return g_log->is_open();
}

bool ParamSettingLog::IsOpen()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_log && g_log->is_open();
}

void ParamSettingLog::Line(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_log && g_log->is_open())
        *g_log << text << std::endl;
}

void ParamSettingLog::ResetForTests()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_log.reset();
}

} // namespace hvx::mc
