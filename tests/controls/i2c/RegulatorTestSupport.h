// Fixture of the regulator-driver tests: the simulated bus with a display engine on line 9, an SVI
// controller on line 8 and the firmware executor on line 10 (controller port 1), and a test I2C control
// that reaches a line directly or through the engine of the chosen kind.
#pragma once

#include "I2CEngineTestSupport.h"

#include "controls/i2c/DCI2CControl.h"
#include "controls/i2c/SMUI2CControl.h"
#include "controls/i2c/SVII2CControl.h"
#include "platform/sim/models/DcI2CEngineModel.h"
#include "platform/sim/models/RegulatorParts.h"
#include "platform/sim/models/SviI2CControllerModel.h"
#include "platform/sim/models/SwI2cExecutorModel.h"
#include "support/SimI2CControl.h"

#include <memory>
#include <string>

namespace hvx::test {

enum class EngineKind { Direct, Display, Svi, Firmware };

inline const char* EngineName(EngineKind kind)
{
    switch (kind) {
    case EngineKind::Direct:
        return "direct";
    case EngineKind::Display:
        return "display";
    case EngineKind::Svi:
        return "svi";
    default:
        return "firmware";
    }
}

class RegulatorTest : public I2CEngineTest {
protected:
    void SetUp() override
    {
        I2CEngineTest::SetUp();
        hvx::platform::sim::DcI2CEngineModel::attach(*m_mmio, *m_bus, {});
        hvx::platform::sim::SviI2CControllerSpec svi;
        svi.line = 8;
        svi.checkGrant = true;
        m_svi = hvx::platform::sim::SviI2CControllerModel::attach(*m_mmio, *m_bus, svi);
        m_port->onGrant = [this](bool on) { m_svi->setBorrowed(on); };
        m_executor = std::make_unique<hvx::platform::sim::SwI2cExecutor>(
            *m_bus, std::map<std::uint32_t, std::uint32_t>{{1, 10}});
        m_port->onTable = [this](std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t* data, std::uint32_t) {
            return m_executor->run(data);
        };
        m_lines = {8, 9, 10};
        m_i2c = std::make_unique<SimI2CControl>(static_cast<CGraphicsDevice*>(nullptr), *m_bus, m_lines);
    }
    void TearDown() override
    {
        m_i2c.reset();
        m_engine.reset();
        I2CEngineTest::TearDown();
    }
    // The line the parts of this engine kind sit on; the control reaches it through that engine.
    std::int32_t Use(EngineKind kind)
    {
        m_engine.reset();
        m_i2c = std::make_unique<SimI2CControl>(static_cast<CGraphicsDevice*>(nullptr), *m_bus, m_lines);
        std::int32_t line = 8;
        switch (kind) {
        case EngineKind::Direct:
            return 8;
        case EngineKind::Display:
            m_engine = std::make_unique<CDCI2CControl>(m_port.get(), 9, DCI2CRegisterSet{});
            line = 9;
            break;
        case EngineKind::Svi:
            m_engine = std::make_unique<CSVII2CControl>(m_port.get(), SVII2CStandardAt(0x16840, 0x168CC),
                                                        SVII2CTransferAt(0x16840));
            line = 8;
            break;
        case EngineKind::Firmware:
            m_engine = std::make_unique<CSMU1107I2CControl>(m_port.get(), 1);
            line = 10;
            break;
        }
        m_engine->UseResourceManager(m_locks.get());
        m_i2c->useEngine(line, m_engine.get());
        return line;
    }

    std::vector<std::int32_t> m_lines;
    std::shared_ptr<hvx::platform::sim::SviI2CControllerModel> m_svi;
    std::unique_ptr<hvx::platform::sim::SwI2cExecutor> m_executor;
    std::unique_ptr<CI2CEngineBase> m_engine;
    std::unique_ptr<SimI2CControl> m_i2c;
};

} // namespace hvx::test
