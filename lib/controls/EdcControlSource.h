// Where a device's error-detection counter control and EDC-injection control come from. No device class
// of the system has either: a device answers through this interface only when it implements it (the test
// devices do); the flat interface finds it by a cast, so every real device answers "no control".
#pragma once

class CEdcCounterControl;
class CEdcInjectionControl;

class CEdcControlSource {
public:
    virtual ~CEdcControlSource() = default;
    virtual CEdcCounterControl* GetEdcCounterControl() = 0;
    virtual CEdcInjectionControl* GetEdcInjectionControl() = 0;
};
