// The unified log's core: seams, messages, device discovery and the look-ups of the selection model.
#include "UnilogCore.h"

#include "Dialogs.h"
#include "HVXWidget.h"
#include "LogSetup.h"
#include "UnilogFormat.h"
#include "UnilogLibrary.h"
#include "Version.h"
#include "platform/Platform.h"

#include <QDir>

#include <cstring>

std::atomic<bool> Extern_Unilog_Page{false};
std::atomic<bool> Unilog_Logging_Active{true};

const std::array<std::uint32_t, 15> UnilogCore::kPeriods = {50,   100,  200,  500,  1000,  1500,  2000, 2500,
                                                             3000, 3500, 5000, 10000, 20000, 30000, 60000};

UnilogCore::UnilogCore(bool restricted)
    : m_restricted(restricted), m_library(&DefaultUnilogLibrary()),
      m_remoteSender([](const QByteArray& message) { return HVXWidget::SendRemoteCommand(message); })
{
}

UnilogCore::~UnilogCore()
{
    CloseLogFile();
    m_udp.Close();
}

hvx::platform::Clock& UnilogCore::StampClock() const
{
    return m_clock ? *m_clock : hvx::platform::Platform::current().clock();
}

hvx::platform::Clock& UnilogCore::PacingClock() const
{
    return m_pacingClock ? *m_pacingClock : StampClock();
}

QString UnilogCore::PathOf(const QString& name) const
{
    if (m_baseDirectory.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    return m_baseDirectory + QLatin1Char('/') + name;
}

void UnilogCore::Message(const QString& title, const QString& text)
{
    if (m_console)
        hvx::app::Print(text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'));
    else
        hvx::app::ShowWarning(m_dialogParent, title, text);
}

// ---- discovery ------------------------------------------------------------------------------------------

namespace {

QString textOf(const char* buffer, std::size_t capacity)
{
    const void* end = std::memchr(buffer, 0, capacity);
    const std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - buffer) : capacity;
    return QString::fromLocal8Bit(buffer, static_cast<int>(n));
}

} // namespace

bool UnilogCore::FindDevices()
{
    if (m_discovered) {
        m_warmedUp = false;
        return true;
    }
    m_devices.clear();
    std::vector<std::int32_t> kinds = {1, 128, 16};
    if (m_cpuFirst)
        kinds = {128, 1, 16};
    bool systemPmf = false;
    UnilogLibrary& lib = *m_library;
    for (std::int32_t kind : kinds) {
        std::uint32_t count = 0;
        if (lib.DeviceGetCount(kind, &count) != 0)
            continue;
        std::uint32_t counter = 0;
        for (std::uint32_t i = 0; i < count && i < 256; ++i) {
            std::uint32_t handle = 0;
            if (lib.DeviceGetHandle(kind, i, &handle) != 0)
                continue;
            if (m_restricted && lib.IsPMLogAllowed(handle) == 0)
                continue;
            auto ask = [&](std::uint32_t component) {
                std::int32_t supported = 0;
                return lib.QueryInterfaceSupport(component, handle, &supported) == 0 && supported != 0;
            };
            const bool pm = ask(kUnilogPM);
            const bool mp2 = ask(kUnilogMP2);
            const bool btc = !m_restricted && ask(kUnilogBTC);
            const bool tmon = ask(kUnilogTMON);
            const bool clk = ask(kUnilogCLK);
            if (ask(kUnilogPMF))
                systemPmf = true;
            if (!pm && !mp2 && !btc && !tmon && !clk)
                continue;
            auto device = std::make_unique<UnilogDevice>();
            auto external = [&](std::uint32_t component, bool answer) {
                if (!m_restricted || !answer)
                    return answer;
                std::int32_t supported = 0;
                return lib.QueryExternalSupport(component, handle, nullptr, &supported) == 0 && supported != 0;
            };
            device->SetSupported(kUnilogPM, external(kUnilogPM, pm));
            device->SetSupported(kUnilogMP2, external(kUnilogMP2, mp2));
            device->SetSupported(kUnilogBTC, external(kUnilogBTC, btc));
            device->SetSupported(kUnilogTMON, external(kUnilogTMON, tmon));
            device->SetSupported(kUnilogCLK, external(kUnilogCLK, clk));
            const char* prefix = kind == 1 ? "GPU" : kind == 128 ? "CPU" : "NB";
            device->kind = kind == 1 ? kUnilogKindGraphics : kind == 128 ? kUnilogKindCpu : kUnilogKindNorthBridge;
            device->name = QString::fromLatin1(prefix) + QString::number(counter++);
            std::uint32_t did = 0;
            device->deviceId = lib.GetDeviceInfo(handle, 1, &did) == 0 ? unilog::ToHex(did, true) : QStringLiteral("N/A");
            if (pm) {
                std::uint32_t version = 0;
                if (lib.GetPMTableVersion(handle, &version) == 0) {
                    m_pmTableVersion = version;
                    device->tableVersion = version >= 1 && version <= 4095
                                               ? QStringLiteral("V") + QString::number(version)
                                               : QStringLiteral("V") + unilog::ToHex(version, true);
                } else {
                    device->tableVersion = QStringLiteral(" Unknown");
                }
            }
            char fw[33] = {};
            device->firmware = lib.GetSMUFWVersion(handle, fw, 32) == 0 ? textOf(fw, 32) : QStringLiteral("Unknown");
            device->handle = handle;
            char id[256] = {};
            QString text;
            if (lib.GetDeviceIDString(handle, id, 255) == 0)
                text = textOf(id, 255);
            char aux[257] = {};
            if (lib.GetPMDeviceAuxInfo(handle, aux, 256) == 0) {
                const QString package = textOf(aux, 256);
                if (!package.isEmpty())
                    text += QStringLiteral(" (") + package + QStringLiteral(")");
            }
            device->description = device->name + QStringLiteral(": ") + text + QStringLiteral(", DID: ") +
                                  device->deviceId + QStringLiteral(",  FW: ") + device->firmware +
                                  QStringLiteral(",  PM Table: ") + device->tableVersion;
            device->label = device->name + QStringLiteral(" (") + device->deviceId + QStringLiteral(")");
            m_devices.push_back(std::move(device));
        }
    }
    if (systemPmf) {
        const QByteArray path = m_externPmf ? m_externPmfPath.toLocal8Bit() : QByteArray();
        std::int32_t supported = 0;
        if (lib.QueryExternalSupport(kUnilogPMF, 0, path.constData(), &supported) == 0 &&
            (!m_restricted || supported != 0)) {
            auto device = std::make_unique<UnilogDevice>();
            device->name = QStringLiteral("SYSTEM");
            device->kind = kUnilogKindSystem;
            device->deviceId = QStringLiteral("PMF");
            device->label = QStringLiteral("SYSTEM PMF");
            device->handle = 0;
            device->SetSupported(kUnilogPMF, true);
            std::uint32_t version = 0;
            if (lib.GetPMFTableVersion(&version) == 0) {
                m_pmfTableVersion = version;
                device->tableVersion = QStringLiteral("V") + QString::number(version);
            } else {
                device->tableVersion = QStringLiteral("Unknown");
            }
            device->firmware = lib.GetPMFLibraryVersion(&version) == 0 ? QStringLiteral("V") + QString::number(version)
                                                                       : QStringLiteral("Unknown");
            device->description = QStringLiteral("SYSTEM:  PMF Library: ") + device->firmware +
                                  QStringLiteral(",  PMF Table: ") + device->tableVersion;
            m_devices.push_back(std::move(device));
        }
    }
    if (m_devices.empty())
        return false;
    m_discovered = true;
    m_devicesFound = true;
    m_setupFileName = QStringLiteral("unilogsetup.cfg");
    m_warmedUp = false;
    return true;
}

bool UnilogCore::FindByPath(const QString& key, UnilogGroup*& group, UnilogDevice*& device) const
{
    group = nullptr;
    device = nullptr;
    for (const auto& d : m_devices) {
        for (const auto& g : d->groups) {
            if (g->pathKey == key) {
                group = g.get();
                device = d.get();
                return true;
            }
        }
        if (QStringLiteral("root/") + d->name == key) {
            device = d.get();
            return true;
        }
    }
    return false;
}

std::int32_t UnilogCore::IndexOfName(const QStringList& names, const QString& name)
{
    return static_cast<std::int32_t>(names.indexOf(name));
}

bool UnilogCore::FindDeviceInTree(const UnilogTree* tree, const QString& name, std::int32_t& index) const
{
    index = -1;
    if (!tree || name.isEmpty())
        return false;
    for (std::size_t i = 0; i < tree->devices.size(); ++i) {
        if (tree->devices[i]->name == name) {
            index = static_cast<std::int32_t>(i);
            return true;
        }
    }
    return false;
}

bool UnilogCore::FindShownGroup(const std::vector<UnilogGroup*>& groups, const QString& name, std::int32_t& index)
{
    index = -1;
    if (name.isEmpty())
        return false;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i]->name == name) {
            index = static_cast<std::int32_t>(i);
            return true;
        }
    }
    return false;
}
