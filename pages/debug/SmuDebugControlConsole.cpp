// The SMU message sender's console commands: list devices, list messages, a message's help, send.
#include "SmuDebugControlWidget.h"

#include "Version.h"
#include "api/MQ2.h"

#include <cstring>

namespace {

constexpr std::uint32_t kTextSize = 1024;

void line(const QString& text)
{
    hvx::app::Print(text + QLatin1Char('\n'));
}

// An unsigned 32-bit decimal number (digits only).
bool readNumber(const QString& text, std::uint32_t& value)
{
    value = 0;
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    const uint number = text.toUInt(&ok, 10);
    if (ok)
        value = number;
    return ok;
}

QString messageName(std::uint32_t handle, std::uint32_t index, bool& ok)
{
    char text[kTextSize];
    std::memset(text, 0, sizeof text);
    ok = MQ2_SMUDEBUG_GetMessageName(handle, index, text, kTextSize) == 0;
    text[kTextSize - 1] = '\0';
    return QString::fromLatin1(text);
}

} // namespace

bool CSmuDebugControlWidget::GetUsage(QStringList& lines)
{
    lines << GetName() << QString() << QStringLiteral("<commands>")
          << QStringLiteral("  -list_smu_devices                Show list of supported devices")
          << QStringLiteral("  -smu_msg_list=<device>           Show list of SMU messages supported by selected device.")
          << QStringLiteral("  -smu_msg_help=<device:msg>       Show help about selected SMU message and it's parameters.")
          << QStringLiteral("  -smu_msg_send=<device:msg[:arg]> Send SMU message to selected device .");
    return true;
}

bool CSmuDebugControlWidget::Parse(const QStringList& arguments)
{
    ResetRecords(static_cast<int>(arguments.size()));
    bool any = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const int equals = argument.indexOf(QLatin1Char('='));
        const QString rest = equals >= 0 ? argument.mid(equals + 1) : QString();
        const QStringList parts = rest.split(QLatin1Char(':'));
        const QString r0 = parts.value(0), r1 = parts.value(1), r2 = parts.value(2);
        bool matched = false;
        std::uint32_t number = 0, word = 0;
        if (argument.contains(QLatin1String("-list_smu_devices"), Qt::CaseInsensitive)) {
            m_bListDevices = matched = true;
        } else if (argument.contains(QLatin1String("-smu_msg_list="), Qt::CaseInsensitive)) {
            // A number that is not an unsigned decimal one leaves the argument unclaimed: nothing is guessed.
            if (readNumber(rest, number)) {
                m_bListMessages = matched = true;
                m_nDevice = number;
            }
        } else if (argument.contains(QLatin1String("-smu_msg_help="), Qt::CaseInsensitive)) {
            if (readNumber(r0, number)) {
                m_bHelp = matched = true;
                m_nDevice = number;
                m_MessageName = r1;
            }
        } else if (argument.contains(QLatin1String("-smu_msg_send="), Qt::CaseInsensitive)) {
            const bool wordGiven = parts.size() > 2;
            if (readNumber(r0, number) && (!wordGiven || readNumber(r2, word))) {
                m_bSend = matched = true;
                m_nDevice = number;
                m_MessageName = r1;
                m_nArgument = wordGiven ? word : 0;
            }
        }
        if (matched) {
            Record(i).recognised = true;
            Record(i).consumed = true;
            any = true;
        }
    }
    SetRecordsValid(true);
    return any;
}

void CSmuDebugControlWidget::CountCpuNodes(const SmuDeviceNode& node, const QString& path,
                                          std::vector<std::pair<const SmuDeviceNode*, QString>>& out) const
{
    std::uint32_t count = 0;
    if (MQ2_SMUDEBUG_GetMessageCount(node.handle, &count) == 0 && count > 0)
        out.emplace_back(&node, path);
    for (const SmuDeviceNode& child : node.children) {
        const QString name = child.name.mid(8);
        CountCpuNodes(child, path.isEmpty() ? name : path + QStringLiteral(" : ") + name, out);
    }
}

std::uint32_t CSmuDebugControlWidget::DeviceHandleOf(std::uint32_t number, bool& found) const
{
    std::vector<std::pair<const SmuDeviceNode*, QString>> cpu;
    if (m_pRoot)
        CountCpuNodes(*m_pRoot, QString(), cpu);
    found = true;
    if (number < cpu.size())
        return cpu[number].first->handle;
    const std::uint32_t graphics = number - static_cast<std::uint32_t>(cpu.size());
    if (graphics < m_GraphicsHandles.size())
        return m_GraphicsHandles[graphics];
    found = false;
    return 0;
}

bool CSmuDebugControlWidget::Execute(const DeviceInstanceMap&)
{
    CollectSmuDevices();
    if (m_bListDevices) {
        std::vector<std::pair<const SmuDeviceNode*, QString>> cpu;
        if (m_pRoot)
            CountCpuNodes(*m_pRoot, QString(), cpu);
        int number = 0;
        for (const auto& [node, path] : cpu)
            line(QStringLiteral("    %1 : %2").arg(number++, 3).arg(path));
        for (std::uint32_t handle : m_GraphicsHandles) {
            char text[256];
            std::memset(text, 0, sizeof text);
            MQ2_GetDeviceIDString(handle, text, 255);
            line(QStringLiteral("    %1 : %2").arg(number++, 3).arg(QString::fromLatin1(text)));
        }
    }
    if (!m_bListMessages && !m_bHelp && !m_bSend) {
        if (!m_bListDevices)
            line(QStringLiteral("    Error: specified command was not processed.\n"));
        return true;
    }
    bool found = false;
    const std::uint32_t handle = DeviceHandleOf(m_nDevice, found);
    if (!found) {
        line(QStringLiteral("    Not valid device specified."));
        return false;
    }
    std::uint32_t count = 0;
    if (MQ2_SMUDEBUG_GetMessageCount(handle, &count) != 0 || count == 0) {
        line(QStringLiteral("    Unable to obtain list of SMU messages from the device."));
        return false;
    }
    if (m_bListMessages) {
        for (std::uint32_t m = 0; m < count; ++m) {
            bool ok = false;
            const QString name = messageName(handle, m, ok);
            if (ok)
                line(QStringLiteral("    ") + name);
        }
        return true;
    }
    for (std::uint32_t m = 0; m < count; ++m) {
        bool ok = false;
        if (messageName(handle, m, ok) != m_MessageName || !ok)
            continue;
        if (m_bHelp) {
            char text[kTextSize];
            std::memset(text, 0, sizeof text);
            if (MQ2_SMUDEBUG_GetMessageDescription(handle, m, text, kTextSize) != 0) {
                line(QStringLiteral("    Unable to obtain help description of the SMU message."));
                return false;
            }
            text[kTextSize - 1] = '\0';
            line(QStringLiteral("    ") + QString::fromLatin1(text));
            return true;
        }
        std::uint32_t id = 0;
        if (MQ2_SMUDEBUG_GetMessageId(handle, m, &id) != 0)
            continue;
        std::uint32_t response = 0;
        if (MQ2_SMUDEBUG_SendMessage(handle, id, 1, &m_nArgument, 1, &response) != 0) {
            line(QStringLiteral("    Failed to send message %1 to SMU.").arg(m_MessageName));
            return false;
        }
        line(QStringLiteral("    Message %1 was sent to SMU successfully.").arg(m_MessageName));
        std::uint32_t hasOutput = 0;
        if (MQ2_SMUDEBUG_HasOutput(handle, m, &hasOutput) == 0 && hasOutput == 1) {
            char text[kTextSize];
            std::memset(text, 0, sizeof text);
            if (MQ2_SMUDEBUG_GetMessageResponseText(handle, id, text, kTextSize) == 0) {
                text[kTextSize - 1] = '\0';
                line(QStringLiteral("    Message status : ") + QString::fromLatin1(text));
            } else {
                line(QStringLiteral("    Cannot determine message status."));
            }
        }
        return true;
    }
    line(QStringLiteral("    Unable to find specified SMU message."));
    return false;
}
