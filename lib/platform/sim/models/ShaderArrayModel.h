// The shader-array registers of a simulated GPU behind its bank selector (GRBM_GFX_INDEX): the unit-disable,
// array-configuration and work-group-mask registers answer for the selected engine and array.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

struct ShaderArrayGeometry {
    unsigned engines = 4;
    unsigned arraysPerEngine = 2;
    unsigned wgpsPerArray = 5;
};

class ShaderArrayModel {
public:
    // Hooks the selector and the banked registers (dword indexes) of the space.
    ShaderArrayModel(RegisterSpace& regs, ShaderArrayGeometry geometry);
    // Marks a work-group processor of an array inactive (in the fused configuration register).
    void disableWgp(unsigned engine, unsigned array, unsigned wgp);
    // Marks an array disabled: bit (engine * arrays + array) of the fused unit-disable register.
    void disableArray(unsigned engine, unsigned array);
    std::uint32_t selector() const { return m_selector; }
    unsigned selections() const { return m_selections; }

private:
    friend std::shared_ptr<ShaderArrayModel> addShaderArrays(RegisterSpace& regs, ShaderArrayGeometry geometry);
    std::uint32_t read(std::uint32_t reg);
    unsigned bank() const;

    ShaderArrayGeometry m_geometry;
    std::uint32_t m_selector = 0xE0000000u;
    unsigned m_selections = 0;
    std::uint32_t m_saDisable = 0;
    std::unique_ptr<std::uint32_t[]> m_inactive;
};

// Adds the model for a chip's geometry and keeps it alive with the space's hooks.
std::shared_ptr<ShaderArrayModel> addShaderArrays(RegisterSpace& regs, ShaderArrayGeometry geometry);

} // namespace hvx::platform::sim
