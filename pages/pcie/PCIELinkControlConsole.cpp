// The "PCIE Link Control" page in console form: the options that select a port and change it, their
// usage lines, and the request carried out through the page's own change handlers.
#include "PCIELinkControlWidget.h"

#include "ui_PCIELinkControlWidget.h"

#include "Version.h"
#include "links/PCIELink.h"

namespace {

// The -enable_/-disable_ options, in pairs, in the order they are tested and applied.
constexpr const char* kFlagOptions[18] = {
    "-enable_scram",        "-disable_scram",        "-enable_shortrcfg",     "-disable_shortrcfg",
    "-enable_updownrcfg",   "-disable_updownrcfg",   "-enable_waitlnkL1",     "-disable_waitlnkL1",
    "-enable_waittxL0s",    "-disable_waittxL0s",    "-enable_waitrxL0s",     "-disable_waitrxL0s",
    "-enable_waittxrxL0s",  "-disable_waittxrxL0s",  "-enable_L0sotherside",  "-disable_L0sotherside",
    "-enable_forcehwspdchg", "-disable_forcehwspdchg"};

constexpr const char* kUsage[] = {
    "PCIE Link Control",
    "",
    "<options>",
    "  -seg=<#>                       Segment number(Default = 0)",
    "  -bn=<#>                        Bus number",
    "  -dn=<#>                        Device number",
    "  -fn=<#>                        Function number",
    "  -linkwidth=<#>                 Set link width",
    "  -linkspeed=<#>                 1. 2.5GT/s  2. 5GT/s  3. 8GT/s  4. 16GT/s  5. 32GT/s",
    "  -linkspeedmethod=<#>           1. GENERIC  2. KYV PRIVATE REG  3. TARGET LINK SPEED OVERRIDE",
    "  -pcielnkctrlerrlog=<filename>  log errors to <filename>",
    "  -pcielnkctrlerrlog             log errors to LinkControlErrors.txt",
    "  -dump_pcielnkctrlstatus=<file> log link control status to <filename>",
    "  -dump_pcielnkctrlstatus        log link control status to LinkControlStatus.txt",
    "  -restore                       Restore config space",
    "  -enable_scram                  enable scrambling",
    "  -disable_scram                 disable scrambling",
    "  -enable_shortrcfg              enable short reconfig",
    "  -disable_shortrcfg             disable short reconfig",
    "  -enable_updownrcfg             enable up/down reconfig",
    "  -disable_updownrcfg            disable up/down reconfig",
    "  -enable_waitlnkL1              enable wait for link in L1",
    "  -disable_waitlnkL1             disable wait for link in L1",
    "  -enable_waittxL0s              enable wait for Tx in L0s",
    "  -disable_waittxL0s             disable wait for Tx in L0s",
    "  -enable_waitrxL0s              enable wait for Rx in L0s",
    "  -disable_waitrxL0s             disable wait for Rx in L0s",
    "  -enable_waittxrxL0s            enable wait for Tx/Rx in L0s",
    "  -disable_waittxrxL0s           disable wait for Tx/Rx in L0s",
    "  -enable_L0sotherside           enable L0s on the other side",
    "  -disable_L0sotherside          disable L0s on the other side",
    "  -enable_forcehwspdchg          ensable force disable HW speed change",
    "  -disable_forcehwspdchg         disable force disable HW speed change",
};

QString afterEquals(const QString& argument)
{
    return argument.mid(argument.indexOf(QLatin1Char('=')) + 1);
}

} // namespace

bool CPCIELinkControlWidget::GetUsage(QStringList& lines)
{
    for (const char* line : kUsage)
        lines << QString::fromLatin1(line);
    return true;
}

bool CPCIELinkControlWidget::Parse(const QStringList& arguments)
{
    ResetRecords(arguments.size());
    bool claimed = false;
    // A value must be a whole decimal number: "-bn=0x10" must not address bus 0.
    auto value = [this](const QString& argument, int& target) {
        bool ok = false;
        const int number = afterEquals(argument).toInt(&ok, 10);
        if (ok)
            target = number;
        else
            m_CmdInvalidValues << argument;
    };
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        Record(i).recognised = Record(i).consumed = true;
        auto contains = [&a](const char* text) { return a.contains(QLatin1String(text)); };
        auto equals = [&a](const char* text) { return a == QLatin1String(text); };
        bool matched = true;
        if (contains("-seg=")) {
            value(a, m_nCmdSeg);
        } else if (contains("-bn=")) {
            value(a, m_nCmdBn);
        } else if (contains("-dn=")) {
            value(a, m_nCmdDn);
        } else if (contains("-fn=")) {
            value(a, m_nCmdFn);
        } else if (contains("-linkwidth=")) {
            m_bCmdLinkWidth = true;
            value(a, m_nCmdLinkWidth);
        } else if (contains("-linkspeed=")) {
            m_bCmdLinkSpeed = true;
            value(a, m_nCmdLinkSpeed);
        } else if (contains("-linkspeedmethod=")) {
            value(a, m_nCmdLinkSpeedMethod);
        } else if (contains("-pcielnkctrlerrlog=")) {
            m_strErrorLogFile = afterEquals(a).toStdString();
            m_bCmdLogErrors = true;
        } else if (equals("-pcielnkctrlerrlog")) {
            m_bCmdLogErrors = true;
        } else if (equals("-restore")) {
            m_bCmdRestore = true;
        } else {
            matched = false;
            for (int f = 0; f < 18 && !matched; ++f) {
                if (equals(kFlagOptions[f])) {
                    m_bCmdOptionFlags[f] = true;
                    matched = true;
                }
            }
            if (!matched) {
                if (contains("-dump_pcielnkctrlstatus=")) {
                    m_strStatusLogFile = afterEquals(a).toStdString();
                    m_bCmdDumpStatus = true;
                    matched = true;
                } else if (equals("-dump_pcielnkctrlstatus")) {
                    m_bCmdDumpStatus = true;
                    matched = true;
                }
            }
        }
        if (matched)
            claimed = true;
        else
            Record(i).recognised = Record(i).consumed = false;
    }
    SetRecordsValid(true);
    return claimed;
}

bool CPCIELinkControlWidget::Execute(const DeviceInstanceMap&)
{
    if (!m_CmdInvalidValues.isEmpty()) {
        for (const QString& argument : m_CmdInvalidValues)
            hvx::app::Print(QStringLiteral("Invalid value: ") + argument + QLatin1Char('\n'));
        return false;
    }
    BuildPortList();
    if (m_bCmdDumpStatus) {
        ui->checkBoxLogStatus->setChecked(true);
        RefreshPortList();
        return true;
    }
    int found = -1;
    for (std::size_t i = 0; i < m_vecPCIELinks.size() && found < 0; ++i) {
        const CPCIELink* link = m_vecPCIELinks[i];
        if (link->m_nSegment == m_nCmdSeg && link->m_Bn == m_nCmdBn && link->m_nDevFn / 8 == m_nCmdDn &&
            link->m_nDevFn % 8 == m_nCmdFn)
            found = static_cast<int>(i);
    }
    if (found < 0) {
        hvx::app::Print(QString::asprintf("No device with bn=%d dn=%d\n", m_nCmdBn, m_nCmdDn));
        return false;
    }
    m_CurSelList = found;
    CPCIELink* link = m_vecPCIELinks[static_cast<std::size_t>(found)];
    LinkOptions& o = link->m_Options;
    if (m_bCmdLogErrors)
        ui->checkBoxLogErrors->setChecked(true);
    if (m_bCmdRestore)
        o.bSaveRestoreConfig = true;
    const bool* f = m_bCmdOptionFlags;
    if (link->IsScramblingControlSupported()) {
        if (f[0])
            o.bDisableScrambling = false;
        if (f[1])
            o.bDisableScrambling = true;
    }
    if (link->IsShortReconfigSupported()) {
        if (f[2]) {
            o.bShortReconfig = true;
            link->SetShortReconfig(true);
        }
        if (f[3]) {
            o.bShortReconfig = false;
            link->SetShortReconfig(false);
        }
    }
    bool* const pairs[6] = {&o.bUpDownReconfig, &o.bWaitLinkL1, &o.bWaitTxL0s, &o.bWaitRxL0s, &o.bWaitTxRxL0s, nullptr};
    for (int p = 0; p < 5; ++p) {
        if (f[4 + 2 * p])
            *pairs[p] = true;
        if (f[5 + 2 * p])
            *pairs[p] = false;
    }
    if (f[14])
        o.bDisableL0sOtherSide = false;
    if (f[15])
        o.bDisableL0sOtherSide = true;
    if (f[16]) {
        o.bForceDisableHWSpeedChange = false;
        link->SetForceDisableHWSpeedChange(false);
    }
    if (f[17]) {
        o.bForceDisableHWSpeedChange = true;
        link->SetForceDisableHWSpeedChange(true);
    }
    // A method chosen here is the only one set, as the method list does it: the link must not keep
    // its previous method beside it.
    auto useMethod = [&o](bool retrain, bool privateRegister, bool targetOverride) {
        o.bUseRetrain = retrain;
        o.bUsePrivateRegister = privateRegister;
        o.bUseTargetSpeedOverride = targetOverride;
    };
    switch (m_nCmdLinkSpeedMethod) {
    case 0:
        break;
    case 1:
        if (o.bGenericOffered)
            useMethod(true, false, false);
        break;
    case 2:
        if (o.bPrivateRegisterOffered)
            useMethod(false, true, false);
        break;
    case 3:
        if (o.bTargetSpeedOverrideOffered)
            useMethod(false, false, true);
        break;
    default:
        hvx::app::Print(QStringLiteral("Invalid link speed switching method\n"));
        break;
    }
    if (m_bCmdLinkWidth) {
        switch (m_nCmdLinkWidth) {
        case 1:
            on_radioButtonX1_clicked(true);
            break;
        case 2:
            on_radioButtonX2_clicked(true);
            break;
        case 4:
            on_radioButtonX4_clicked(true);
            break;
        case 8:
            on_radioButtonX8_clicked(true);
            break;
        case 12:
            on_radioButtonX12_clicked(true);
            break;
        case 16:
            on_radioButtonX16_clicked(true);
            break;
        default:
            hvx::app::Print(QStringLiteral("Invalid link width\n"));
            break;
        }
    }
    if (m_bCmdLinkSpeed) {
        if (m_nCmdLinkSpeed >= 1 && m_nCmdLinkSpeed <= 5)
            ChangeLinkSpeed(link, static_cast<unsigned>(m_nCmdLinkSpeed - 1));
        else
            hvx::app::Print(QStringLiteral("Invalid link speed\n"));
    }
    return true;
}
