// The thermal page's graph dialog over Qwt.
#include "thermal/SensorGraph.h"

#include "thermal/ThermalBase.h"

#include <QGridLayout>
#include <QPen>

#include <qwt_legend.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_panner.h>
#include <qwt_scale_engine.h>

#include <cstdlib>

namespace {
struct PanelSpec {
    const char* title;
    double low;
    double high;
    int row;
    int column;
};
const PanelSpec kPanels[SensorGraph::Panels] = {{"Val. (C.)", 30, 60, 0, 0},
                                                {"Val. (A.)", 0, 15, 0, 1},
                                                {"Val. (V.)", 0, 15, 1, 0},
                                                {"Val. (RPM/others)", 0, 100, 1, 1}};
const int kColours[20][3] = {{100, 0, 0}, {0, 100, 0}, {0, 0, 100}, {200, 0, 0},    {0, 200, 0},
                             {0, 0, 200}, {50, 0, 0},  {0, 50, 0},  {0, 0, 50},     {250, 0, 0},
                             {0, 250, 0}, {0, 0, 250}, {50, 50, 0}, {0, 50, 50},    {50, 0, 50},
                             {150, 100, 50}, {100, 50, 150}, {50, 150, 100}, {200, 50, 50}, {50, 50, 200}};
} // namespace

SensorGraph::SensorGraph(std::vector<CThermalBase*>* sensors, QWidget* parent) : QDialog(parent), m_pSensors(sensors)
{
    setWindowTitle(QStringLiteral("Sensor Graphs"));
    QPalette palette = this->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, backgroundRole(), QColor(255, 255, 255, 255));
    setPalette(palette);
    for (int i = 0; i < kPoints; ++i)
        m_x[i] = i;
    for (int p = 0; p < Panels; ++p) {
        auto* plot = new QwtPlot(this);
        auto* magnifier = new QwtPlotMagnifier(plot->canvas());
        magnifier->setAxisEnabled(QwtPlot::yLeft, true);
        magnifier->setAxisEnabled(QwtPlot::xBottom, false);
        auto* panner = new QwtPlotPanner(plot->canvas());
        panner->setMouseButton(Qt::LeftButton, Qt::NoModifier);
        plot->insertLegend(new QwtLegend(), QwtPlot::BottomLegend);
        auto* grid = new QwtPlotGrid();
        grid->enableXMin(true);
        grid->setMajorPen(QPen(QColor(220, 220, 220), 0, Qt::DotLine));
        grid->setMinorPen(QPen(QColor(220, 220, 220), 0, Qt::DotLine));
        grid->attach(plot);
        plot->setAxisScale(QwtPlot::xBottom, kPoints, 0);
        plot->enableAxis(QwtPlot::yLeft, true);
        plot->enableAxis(QwtPlot::xBottom, false);
        plot->setAxisMaxMajor(QwtPlot::yLeft, 6);
        plot->setAxisScaleEngine(QwtPlot::yLeft, new QwtLinearScaleEngine());
        plot->setAxisTitle(QwtPlot::yLeft, QString::fromLatin1(kPanels[p].title));
        plot->setAxisScale(QwtPlot::yLeft, kPanels[p].low, kPanels[p].high);
        m_panels[p] = plot;
    }
    for (std::size_t k = 0; k < m_pSensors->size(); ++k) {
        const CThermalBase* sensor = (*m_pSensors)[k];
        auto* curve = new QwtPlotCurve(QString::fromLatin1(sensor->GetLabel().c_str()));
        QPen pen(QBrush(CurveColor(static_cast<int>(k))), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        curve->setPen(pen);
        curve->setStyle(QwtPlotCurve::Lines);
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        curve->setYAxis(QwtPlot::yLeft);
        curve->setRawSamples(m_x, sensor->GetHistory(), kPoints);
        m_curves.push_back(curve);
        AttachCurve(static_cast<int>(k));
    }
    auto* layout = new QGridLayout(this);
    for (int p = 0; p < Panels; ++p)
        layout->addWidget(m_panels[p], kPanels[p].row, kPanels[p].column);
    setLayout(layout);
}

// The panels own the curves attached to them; a detached curve is ours.
SensorGraph::~SensorGraph()
{
    for (QwtPlotCurve* curve : m_curves)
        if (!curve->plot())
            delete curve;
}

SensorGraph::Panel SensorGraph::PanelOf(const std::string& unit)
{
    if (unit == "C")
        return Temperature;
    if (unit == "A")
        return Current;
    if (unit == "V")
        return Voltage;
    return Other;
}

void SensorGraph::AttachCurve(int i)
{
    m_curves[static_cast<std::size_t>(i)]->attach(
        m_panels[PanelOf((*m_pSensors)[static_cast<std::size_t>(i)]->GetUnit())]);
}

QColor SensorGraph::CurveColor(int i) const
{
    if (i >= 0 && i < 20)
        return QColor(kColours[i][0], kColours[i][1], kColours[i][2], 255);
    const int blue = std::rand() % 256;
    const int green = std::rand() % 256;
    const int red = std::rand() % 256;
    return QColor(red, green, blue, 255);
}

void SensorGraph::Refresh()
{
    for (std::size_t i = 0; i < m_curves.size() && i < m_pSensors->size(); ++i) {
        const CThermalBase* sensor = (*m_pSensors)[i];
        QwtPlotCurve* curve = m_curves[i];
        if (sensor->IsPlotted()) {
            curve->setRawSamples(m_x, sensor->GetHistory(), static_cast<int>(sensor->GetHistoryLength()));
            if (!curve->isVisible()) {
                curve->show();
                AttachCurve(static_cast<int>(i));
            }
        } else if (curve->isVisible()) {
            curve->hide();
            curve->detach();
        }
    }
    for (QwtPlot* plot : m_panels)
        plot->replot();
    repaint();
}

bool SensorGraph::CurveVisible(int i) const
{
    return m_curves.at(static_cast<std::size_t>(i))->isVisible();
}

QwtPlot* SensorGraph::CurvePlot(int i) const
{
    return m_curves.at(static_cast<std::size_t>(i))->plot();
}

std::size_t SensorGraph::CurveDataSize(int i) const
{
    return m_curves.at(static_cast<std::size_t>(i))->dataSize();
}

QColor SensorGraph::CurvePenColor(int i) const
{
    return m_curves.at(static_cast<std::size_t>(i))->pen().color();
}

void SensorGraph::ResetTimeAxis()
{
    for (QwtPlot* plot : m_panels)
        plot->setAxisScale(QwtPlot::xBottom, kPoints, 0);
}
