// The SMBus manager: one controller object per chipset port that has one.
#include "controls/i2c/SMBUS.h"

#include "controls/i2c/ELNSMBUS.h"

#include <memory>
#include <stdexcept>

CSMBUSManager* CSMBUSManager::m_pInstance = nullptr;

namespace {
std::unique_ptr<CSMBUSManager>& holder()
{
    static std::unique_ptr<CSMBUSManager> manager;
    return manager;
}
} // namespace

CSMBUSManager& CSMBUSManager::Instance()
{
    auto& manager = holder();
    if (!manager) {
        manager.reset(new CSMBUSManager());
        m_pInstance = manager.get();
        manager->Create();
    }
    if (m_pInstance == nullptr)
        throw std::runtime_error("CSMBUSManager::Instance() - Failed to create an instance.");
    return *m_pInstance;
}

void CSMBUSManager::Create()
{
    // A port whose controller is missing, or that has no window, is left out; port 1 then moves to
    // index 0.
    for (int port = 0; port < 2; ++port) {
        try {
            m_list.push_back(new CELNSMBUS(port));
        } catch (...) {
        }
    }
}

CSMBUS* CSMBUSManager::GetSMBUS(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_list.size()))
        throw std::range_error("CSMBUSManager::GetSMBUS() : index out of range");
    if (m_list[static_cast<std::size_t>(index)] == nullptr)
        throw std::range_error("CSMBUSManager::GetSMBUS() : NULL pointer in CSMBUS list");
    return m_list[static_cast<std::size_t>(index)];
}

CSMBUSManager::~CSMBUSManager()
{
    for (CSMBUS* controller : m_list)
        delete controller;
    m_list.clear();
    m_pInstance = nullptr;
}

void CSMBUSManager::ResetForTests()
{
    holder().reset();
}
