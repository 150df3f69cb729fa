// The other names callers use for a slice's slots: thin non-virtual forwarders, so a subclass that
// replaces the canonical slot changes them too.
#pragma once

#define HVX_CLOCK_SLICE_ALIASES                                                                                        \
    bool GetEffectiveClk(std::uint32_t& f)                                                                             \
    {                                                                                                                  \
        return GetOutputClk(f);                                                                                        \
    }                                                                                                                  \
    bool GetCurrentClk(std::uint32_t& f)                                                                               \
    {                                                                                                                  \
        return GetOutputClk(f);                                                                                        \
    }                                                                                                                  \
    std::uint32_t GetStatus()                                                                                          \
    {                                                                                                                  \
        return GetClockStatus();                                                                                       \
    }                                                                                                                  \
    std::uint32_t GetStatusBits()                                                                                      \
    {                                                                                                                  \
        return GetClockStatus();                                                                                       \
    }                                                                                                                  \
    std::uint32_t GetDfsStatus()                                                                                       \
    {                                                                                                                  \
        return GetClockStatus();                                                                                       \
    }                                                                                                                  \
    bool GetCounterClk(std::uint32_t& f)                                                                               \
    {                                                                                                                  \
        return GetMeasuredClk(f);                                                                                      \
    }                                                                                                                  \
    bool MeasureClk(std::uint32_t& f)                                                                                  \
    {                                                                                                                  \
        return GetMeasuredClk(f);                                                                                      \
    }                                                                                                                  \
    bool GetClkFromCounter(std::uint32_t& f)                                                                           \
    {                                                                                                                  \
        return GetMeasuredClk(f);                                                                                      \
    }                                                                                                                  \
    bool GetCounterFrequency(std::uint32_t& f)                                                                         \
    {                                                                                                                  \
        return GetMeasuredClk(f);                                                                                      \
    }                                                                                                                  \
    bool GetMeasuredFrequency(std::uint32_t& f)                                                                        \
    {                                                                                                                  \
        return GetMeasuredClk(f);                                                                                      \
    }                                                                                                                  \
    bool EnableCounter()                                                                                               \
    {                                                                                                                  \
        return EnableClockCounter();                                                                                   \
    }                                                                                                                  \
    bool PrepareCounter()                                                                                              \
    {                                                                                                                  \
        return EnableClockCounter();                                                                                   \
    }                                                                                                                  \
    bool StartFrequencyCounter()                                                                                       \
    {                                                                                                                  \
        return EnableClockCounter();                                                                                   \
    }                                                                                                                  \
    bool EnableClkCounter()                                                                                            \
    {                                                                                                                  \
        return EnableClockCounter();                                                                                   \
    }                                                                                                                  \
    bool GetPLLRefClk(std::uint32_t& f)                                                                                \
    {                                                                                                                  \
        return GetRefClk(f);                                                                                           \
    }                                                                                                                  \
    std::uint32_t GetClockId() const                                                                                   \
    {                                                                                                                  \
        return m.clockId;                                                                                              \
    }

// The slots every version shares, declared in the order the versions give them.
#define HVX_CLOCK_SLICE_READ_SLOTS                                                                                     \
    virtual bool GetClk(std::uint32_t& frequency);                                                                     \
    virtual bool GetOutputClk(std::uint32_t& frequency);                                                               \
    virtual bool GetSCLKDivider(std::uint32_t& code, double& divisor);                                                 \
    virtual bool SetClkDivider(bool round, double divisor);                                                            \
    virtual bool SetDFSDivider(std::uint32_t code);                                                                    \
    virtual std::uint32_t GetClockStatus();                                                                            \
    virtual bool FindSCLKTarget(std::uint32_t& frequency, bool round, double divisor);                                 \
    virtual bool GetClockforDid(std::uint32_t& frequency, std::uint32_t code);                                         \
    virtual bool GetDfsEnable();                                                                                       \
    virtual bool GetAuxDivider(std::uint32_t& select, double& divisor);                                                \
    virtual bool GetPllClk(std::uint32_t& frequency);                                                                  \
    virtual bool GetRefClk(std::uint32_t& frequency);                                                                  \
    virtual bool IsTargetOutOfRange(std::uint32_t target, bool& outOfRange);

// Definitions of the shared slots and of FindDivider/DecodeDivider through the core.
#define HVX_CLOCK_SLICE_DEFINITIONS(C)                                                                                 \
    bool C::GetClk(std::uint32_t& f)                                                                                   \
    {                                                                                                                  \
        return hvx::clock::SliceCore<C>::GetClk(*this, f);                                                             \
    }                                                                                                                  \
    bool C::GetOutputClk(std::uint32_t& f)                                                                             \
    {                                                                                                                  \
        return hvx::clock::SliceCore<C>::GetOutputClk(*this, f);                                                       \
    }                                                                                                                  \
    bool C::GetSCLKDivider(std::uint32_t& code, double& d)                                                             \
    {                                                                                                                  \
        return hvx::clock::SliceCore<C>::GetSCLKDivider(*this, code, d);                                               \
    }                                                                                                                  \
    bool C::SetClkDivider(bool round, double d)                                                                        \
    {                                                                                                                  \
        return hvx::clock::SliceCore<C>::SetClkDivider(*this, round, d);                                               \
    }                                                                                                                  \
    bool C::SetDFSDivider(std::uint32_t code)                                                                          \
    {                                                                                                                  \
        return hvx::clock::SliceCore<C>::SetDFSDivider(*this, code);                                                   \
    }                                                                                                                  \
    std::uint32_t C::GetClockStatus()                                                                                  \
    {                                                                                                                  \
        return hvx::clock::SliceCore<C>::GetClockStatus(*this);                                                        \
    }                                                                                                                  \
    bool C::FindSCLKTarget(std::uint32_t& f, bool round, double d)                                                     \
    {                                                                                                                  \
        return hvx::clock::SliceCore<C>::FindSCLKTarget(*this, f, round, d);                                           \
    }                                                                                                                  \
    bool C::GetClockforDid(std::uint32_t& f, std::uint32_t code)                                                       \
    {                                                                                                                  \
        return hvx::clock::SliceCore<C>::GetClockforDid(*this, f, code);                                               \
    }                                                                                                                  \
    bool C::GetDfsEnable()                                                                                             \
    {                                                                                                                  \
        return (m.Read(m.reg[2]) & 1) != 0;                                                                            \
    }                                                                                                                  \
    bool C::GetAuxDivider(std::uint32_t& s, double& d)                                                                 \
    {                                                                                                                  \
        return hvx::clock::SliceCore<C>::GetAuxDivider(*this, s, d);                                                   \
    }                                                                                                                  \
    bool C::GetPllClk(std::uint32_t& f)                                                                                \
    {                                                                                                                  \
        return m_pPll != nullptr && m_pPll->GetClk(f);                                                                 \
    }                                                                                                                  \
    bool C::IsTargetOutOfRange(std::uint32_t target, bool& out)                                                        \
    {                                                                                                                  \
        return hvx::clock::SliceCore<C>::IsTargetOutOfRange(*this, target, out);                                       \
    }                                                                                                                  \
    bool C::SetClkPLL(std::uint32_t target, bool clearDivider, bool round)                                             \
    {                                                                                                                  \
        return hvx::clock::SliceCore<C>::SetClkPLL(*this, target, clearDivider, round);                                \
    }                                                                                                                  \
    bool C::EnableClockCounter()                                                                                       \
    {                                                                                                                  \
        if (m_pPll)                                                                                                    \
            m_pPll->EnableCounter();                                                                                   \
        return m_pPll != nullptr;                                                                                      \
    }                                                                                                                  \
    bool C::GetMeasuredClk(std::uint32_t& f)                                                                           \
    {                                                                                                                  \
        return hvx::clock::SliceCore<C>::GetMeasuredClk(*this, f);                                                     \
    }                                                                                                                  \
    std::string C::GetName()                                                                                           \
    {                                                                                                                  \
        return m.name;                                                                                                 \
    }                                                                                                                  \
    bool C::FindDivider(std::uint32_t& code, bool round, double d)                                                     \
    {                                                                                                                  \
        return hvx::clock::FindDividerCode(kTraits, code, round, d);                                                   \
    }                                                                                                                  \
    bool C::DecodeDivider(std::uint32_t code, double& d)                                                               \
    {                                                                                                                  \
        return hvx::clock::DecodeDividerCode(kTraits, code, d);                                                        \
    }

// Definitions of the PLL operations every version shares.
#define HVX_CLOCK_PLL_DEFINITIONS(P)                                                                                   \
    bool P::GetClk(std::uint32_t& f)                                                                                   \
    {                                                                                                                  \
        return hvx::clock::PllCore<P>::GetClk(*this, f);                                                               \
    }                                                                                                                  \
    bool P::ReadStatus(std::uint32_t& s)                                                                               \
    {                                                                                                                  \
        return hvx::clock::PllCore<P>::ReadStatus(*this, s);                                                           \
    }                                                                                                                  \
    bool P::IsBypassed()                                                                                               \
    {                                                                                                                  \
        return hvx::clock::PllCore<P>::IsBypassed(*this);                                                              \
    }                                                                                                                  \
    bool P::IsPLLChangeNeeded(std::uint32_t t, bool& n)                                                                \
    {                                                                                                                  \
        return hvx::clock::PllCore<P>::IsPLLChangeNeeded(*this, t, n);                                                 \
    }                                                                                                                  \
    bool P::SetPLLDFSClk(std::uint32_t id, std::uint32_t t)                                                            \
    {                                                                                                                  \
        return hvx::clock::PllCore<P>::SetPLLDFSClk(*this, id, t);                                                     \
    }                                                                                                                  \
    bool P::PowerDownPLL()                                                                                             \
    {                                                                                                                  \
        return hvx::clock::PllCore<P>::PowerDownPLL(*this);                                                            \
    }                                                                                                                  \
    bool P::PowerUpPLL()                                                                                               \
    {                                                                                                                  \
        return hvx::clock::PllCore<P>::PowerUpPLL(*this);                                                              \
    }                                                                                                                  \
    void P::EnableCounter()                                                                                            \
    {                                                                                                                  \
        hvx::clock::PllCore<P>::EnableCounter(*this);                                                                  \
    }                                                                                                                  \
    bool P::WriteFeedback(std::uint32_t vco)                                                                           \
    {                                                                                                                  \
        return hvx::clock::PllCore<P>::WriteFeedback(*this, vco);                                                      \
    }                                                                                                                  \
    bool P::ProgramFeedback(std::uint32_t i, std::uint32_t f, std::uint32_t l)                                         \
    {                                                                                                                  \
        return hvx::clock::PllCore<P>::ProgramFeedback(*this, i, f, l);                                                \
    }                                                                                                                  \
    bool P::GetCounterReference(std::uint32_t& c)                                                                      \
    {                                                                                                                  \
        return hvx::clock::PllCore<P>::GetCounterReference(*this, c);                                                  \
    }                                                                                                                  \
    bool P::GetBypassSource(std::uint32_t& f, std::uint32_t& c)                                                        \
    {                                                                                                                  \
        return hvx::clock::PllCore<P>::GetBypassSource(*this, f, c);                                                   \
    }

// Declarations of the PLL operations every version shares.
#define HVX_CLOCK_PLL_DECLARATIONS                                                                                     \
    bool GetClk(std::uint32_t& frequency);                                                                             \
    bool ReadStatus(std::uint32_t& status);                                                                            \
    /* The status word says the PLL is in bypass (its output is the reference clock). */                               \
    bool IsBypassed();                                                                                                 \
    bool IsPLLChangeNeeded(std::uint32_t target, bool& needed);                                                        \
    bool SetPLLDFSClk(std::uint32_t clockId, std::uint32_t target);                                                    \
    /* False (Error line) when a handshake or the lock never comes. */                                                 \
    bool PowerDownPLL();                                                                                               \
    bool PowerUpPLL();                                                                                                 \
    void EnableCounter();                                                                                              \
    /* False (Error line, nothing written) when the integer part would exceed 0x1FF. */                                \
    bool WriteFeedback(std::uint32_t vco);                                                                             \
    /* False (Error line) for an integer part above 0x1FF or when the PLL does not lock. */                            \
    bool ProgramFeedback(std::uint32_t whole, std::uint32_t fraction, std::uint32_t lockValue);                        \
    bool GetCounterReference(std::uint32_t& count);                                                                    \
    bool GetBypassSource(std::uint32_t& frequency, std::uint32_t& code);                                               \
    std::uint32_t GetPllId() const                                                                                     \
    {                                                                                                                  \
        return m.id;                                                                                                   \
    }                                                                                                                  \
    std::size_t GetSliceCount() const                                                                                  \
    {                                                                                                                  \
        return m.slices.size();                                                                                        \
    }
