// The video codec control base: activity of the codec through the data agent's decoder items.
#pragma once

#include <cstdint>

class CJIRControl {
public:
    // The data agent's decoder items the control enables together.
    static constexpr std::uint32_t kFirstDecoderItem = 5;
    static constexpr std::uint32_t kLastDecoderItem = 10;

    CJIRControl() = default;
    virtual ~CJIRControl() = default;

    // Enable and disable the decoder items 5 to 10 of the data agent; false without a data agent.
    virtual bool Start();
    virtual bool Stop();
    // Whether the agent offers the item behind the activity id.
    virtual bool IsActivitySupported(std::uint32_t id);
    // The activity value of one instance, read through the agent; false when unsupported.
    virtual bool GetActivity(std::uint32_t id, std::uint32_t instance, std::uint32_t* value);

    // The data item behind an activity id: ids 1..5 are items 5..9, id 0 is item 10; 0 for other ids.
    static std::uint32_t ItemOfActivity(std::uint32_t id);
};
