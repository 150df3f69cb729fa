// The thermal page's graph dialog: the recent history of every monitored sensor as a curve in one of four
// panels chosen by its unit (temperature, current, voltage, other), fed from the sensors' history arrays.
#pragma once

#include <QColor>
#include <QDialog>

#include <vector>

class CThermalBase;
class QwtPlot;
class QwtPlotCurve;

class SensorGraph : public QDialog {
public:
    static constexpr int kPoints = 200;
    enum Panel { Temperature, Current, Voltage, Other, Panels };

    SensorGraph(std::vector<CThermalBase*>* sensors, QWidget* parent);
    ~SensorGraph() override;

    // Feeds every plotted curve from its sensor's history, hides the others, and redraws.
    void Refresh();
    // Puts the time axis of every panel back to 200 .. 0.
    void ResetTimeAxis();
    // Attaches curve i to the panel of its sensor's unit.
    void AttachCurve(int i);
    QColor CurveColor(int i) const;
    // The panel of a unit text.
    static Panel PanelOf(const std::string& unit);

    QwtPlot* PanelPlot(Panel panel) const { return m_panels[panel]; }
    // The curves as drawn (the curve header stays out of the users' builds).
    std::size_t CurveCount() const { return m_curves.size(); }
    bool CurveVisible(int i) const;
    QwtPlot* CurvePlot(int i) const; // null when detached
    std::size_t CurveDataSize(int i) const;
    QColor CurvePenColor(int i) const;

private:
    std::vector<CThermalBase*>* m_pSensors;
    std::vector<QwtPlotCurve*> m_curves;
    QwtPlot* m_panels[Panels] = {};
    double m_x[kPoints];
};
