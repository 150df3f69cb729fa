// The thermal page's sensor selection over the log-item setup dialog.
#include "thermal/ThermalLogSetup.h"

#include "LogSetup.h"
#include "thermal/ThermalBase.h"

#include <QStringList>

namespace {
const char* const kTitle = "Thermal Sensors Log Setup";

QString groupOf(const CThermalBase* sensor)
{
    return sensor->GetIndex() < 0 ? QStringLiteral("Debug") : QStringLiteral("GFX") + QString::number(sensor->GetIndex());
}
} // namespace

CThermalLogSetup::CThermalLogSetup(std::vector<CThermalBase*>* catalogue) : m_pCatalogue(catalogue)
{
    m_pDialog = new CLogSetup(nullptr, Qt::WindowFlags(), QString::fromLatin1(kTitle), QString(), QString());
    m_pDialog->CreateModel();
}

// The dialog is a top-level window without parent: it goes with its holder.
CThermalLogSetup::~CThermalLogSetup()
{
    delete m_pDialog;
}

bool CThermalLogSetup::Initialize()
{
    if (m_bInitialized)
        return true;
    if (!m_pDialog)
        return false;
    CLogSetup* provisional = m_pDialog;
    m_pDialog = new CLogSetup(nullptr, Qt::WindowFlags(), QString::fromLatin1(kTitle), QStringLiteral("tspage.cfg"),
                              QStringLiteral("tsens.cfg"));
    delete provisional;
    if (m_pCatalogue)
        for (const CThermalBase* sensor : *m_pCatalogue)
            m_pDialog->AddLogItem(QString::fromLatin1(sensor->GetLabel().c_str()),
                                  {groupOf(sensor), QString::fromLatin1(sensor->GetCategoryName())});
    m_bInitialized = true;
    RestoreSelection();
    return true;
}

void CThermalLogSetup::Exec()
{
    if (m_bInitialized && m_pDialog)
        m_pDialog->exec();
}

bool CThermalLogSetup::RestoreSelection()
{
    return m_pDialog ? m_pDialog->LoadSetup(true) : false;
}

std::string CThermalLogSetup::MakeItemKey(const CThermalBase* sensor)
{
    std::string key = "root/";
    key += groupOf(sensor).toStdString();
    key += '/';
    key += sensor->GetCategoryName();
    key += '/';
    key += sensor->GetLabel();
    return key;
}

bool CThermalLogSetup::GetSelectedSensors(std::vector<CThermalBase*>* out) const
{
    if (!out)
        return false;
    out->clear();
    QStringList keys;
    if (m_pDialog)
        m_pDialog->GetSelectedItems(&keys);
    std::vector<std::string> chosen;
    for (const QString& key : keys)
        chosen.push_back(key.toLatin1().toStdString());
    if (m_pCatalogue)
        for (CThermalBase* sensor : *m_pCatalogue) {
            const std::string key = MakeItemKey(sensor);
            for (const std::string& c : chosen)
                if (c == key) {
                    out->push_back(sensor);
                    break;
                }
        }
    return true;
}
