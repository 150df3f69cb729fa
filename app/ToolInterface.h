// What the main window needs of a dockable tool: name, widget, menus, workspace state, start and stop.
#pragma once

class QIODevice;
class QMenu;
class QString;
class QToolBar;
class QWidget;

class ToolInterface {
public:
    virtual ~ToolInterface() = default;
    virtual QString toolName() const = 0;
    virtual QWidget* widget() = 0;
    virtual QMenu* menu() = 0;
    virtual QToolBar* toolBar() = 0;
    // Write or read the tool's workspace state on an open device; true on success.
    virtual bool saveState(QIODevice& device) = 0;
    virtual bool restoreState(QIODevice& device) = 0;
    // The tool's dock was shown / closed or hidden by a workspace change.
    virtual void start() = 0;
    virtual void stop() = 0;
};

// Defaults for tools without menus, tool bars or workspace state.
class HVXToolInterface : public ToolInterface {
public:
    QMenu* menu() override { return nullptr; }
    QToolBar* toolBar() override { return nullptr; }
    bool saveState(QIODevice&) override { return true; }
    bool restoreState(QIODevice&) override { return true; }
    void start() override {}
    void stop() override {}
};
