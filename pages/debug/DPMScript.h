// The DPM test script of the per-component DPM page: the language's parser, the page's sample script and
// the components' short names. Qt Core only, so it is tested on its own.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// The level value of a step that releases the component (written X in the script).
constexpr int UNFORCE_LEVEL = 57005;

// One step line of a script: the levels to force or release, by component id in ascending order, and how
// long the state is held.
struct DPMScriptStep {
    std::map<int, int> levels;
    std::uint32_t delayMs = 0;
    int lineIndex = 0; // line of the text, counted from 0 with comment and empty lines
};

// What a parse yields. Errors name the line (counted from 1) and the reason; a script with errors is never
// run, but its steps are what the valid lines give.
struct DPMScript {
    std::vector<DPMScriptStep> steps;
    bool randomOrder = false;
    int repeat = 1; // -1: endless
    QStringList errors;
};

// Parses text; isComponentPresent tells which components the device has (keys of others are ignored).
DPMScript ParseDPMScript(const QString& text, const std::function<bool(int)>& isComponentPresent);

// The script the page shows when it has a device.
QString SampleDPMScript();

// The short name of a component id ("" for ids without one).
QString DPMComponentName(int componentId);

// The shortest and longest hold of a step, in ms.
constexpr std::uint32_t kMinStepDelay = 100;
constexpr std::uint32_t kMaxStepDelay = 9999999;
