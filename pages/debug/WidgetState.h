// The enabled states of a page's widgets, kept while a capture runs: a capture page saves each widget's
// state when sampling starts (and may disable the widgets), and gives every widget its saved state back
// when sampling stops.
#pragma once

#include <vector>

class QWidget;

struct WidgetState {
    QWidget* widget = nullptr;
    bool enabled = true;
};

// Keeps each widget's own enabled state (what setEnabled last gave it, not what a disabled parent
// makes of it), so a restore never locks a widget whose parent happened to be disabled. Null widgets
// are passed over.
void SaveWidgetStates(std::vector<WidgetState>& states);
// Disables every widget of the list; the saved states stay as they are.
void DisableWidgets(const std::vector<WidgetState>& states);
// Gives every widget its saved state back.
void RestoreWidgetStates(const std::vector<WidgetState>& states);
