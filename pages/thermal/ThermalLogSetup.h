// The thermal page's sensor selection: the log-item setup dialog filled with one item per known sensor
// (root/<GFXn or Debug>/<category>/<name>), the saved choice in tspage.cfg / tsens.cfg, and the checked
// items turned back into sensors.
#pragma once

#include <string>
#include <vector>

class CLogSetup;
class CThermalBase;

class CThermalLogSetup {
public:
    explicit CThermalLogSetup(std::vector<CThermalBase*>* catalogue);
    ~CThermalLogSetup();
    CThermalLogSetup(const CThermalLogSetup&) = delete;
    CThermalLogSetup& operator=(const CThermalLogSetup&) = delete;

    // Builds the real dialog once; true when initialised, false only without a dialog.
    bool Initialize();
    // Runs the dialog modally once initialised.
    void Exec();
    bool RestoreSelection();
    static std::string MakeItemKey(const CThermalBase* sensor);
    // The catalogue's sensors whose keys are checked, in catalogue order; false for a null out.
    bool GetSelectedSensors(std::vector<CThermalBase*>* out) const;

    CLogSetup* Dialog() const { return m_pDialog; }
    bool IsInitialized() const { return m_bInitialized; }

private:
    CLogSetup* m_pDialog = nullptr;
    bool m_bInitialized = false;
    std::vector<CThermalBase*>* m_pCatalogue;
};
