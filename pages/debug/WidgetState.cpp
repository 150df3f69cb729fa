#include "WidgetState.h"

#include <QWidget>

void SaveWidgetStates(std::vector<WidgetState>& states)
{
    for (WidgetState& state : states)
        if (state.widget)
            state.enabled = !state.widget->testAttribute(Qt::WA_ForceDisabled);
}

void DisableWidgets(const std::vector<WidgetState>& states)
{
    for (const WidgetState& state : states)
        if (state.widget)
            state.widget->setEnabled(false);
}

void RestoreWidgetStates(const std::vector<WidgetState>& states)
{
    for (const WidgetState& state : states)
        if (state.widget)
            state.widget->setEnabled(state.enabled);
}
