// The call record and answer script of the test doubles: each scripted operation records its call with
// its arguments and answers from the script (values, or one of several kinds of exception).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace hvx::test {

// The exception a scripted operation raises.
enum class Raise { None, Runtime, Range, OutOfRange, Other };

// Thrown for Raise::Other: derives from nothing.
struct NonStandardError {};

inline void raise(Raise kind, const std::string& text)
{
    switch (kind) {
    case Raise::Runtime:
        throw std::runtime_error(text);
    case Raise::Range:
        throw std::range_error(text);
    case Raise::OutOfRange:
        throw std::out_of_range(text);
    case Raise::Other:
        throw NonStandardError{};
    case Raise::None:
        break;
    }
}

// The calls received, the answers per operation (the last one repeats) and the operations that throw,
// named alone ("Op") or with their arguments ("Op(1,2)").
struct Script {
    std::vector<std::string> calls;
    std::map<std::string, std::deque<std::int64_t>> answers;
    std::map<std::string, Raise> raises;
    std::string text = "scripted failure";

    std::int64_t next(const std::string& op, const std::string& args, std::int64_t fallback)
    {
        const std::string call = op + "(" + args + ")";
        calls.push_back(call);
        auto raised = raises.find(op);
        if (raised == raises.end())
            raised = raises.find(call);
        if (raised != raises.end())
            raise(raised->second, text);
        auto& queue = answers[op];
        if (queue.empty())
            return fallback;
        const std::int64_t value = queue.front();
        if (queue.size() > 1)
            queue.pop_front();
        return value;
    }
    void answer(const std::string& op, const std::vector<std::int64_t>& values)
    {
        answers[op] = std::deque<std::int64_t>(values.begin(), values.end());
    }
    // The calls of one operation, with their arguments.
    std::vector<std::string> callsOf(const std::string& op) const
    {
        std::vector<std::string> out;
        for (const auto& call : calls)
            if (call.compare(0, op.size() + 1, op + "(") == 0)
                out.push_back(call);
        return out;
    }
};

inline std::string args(std::uint64_t a)
{
    return std::to_string(a);
}
inline std::string args(std::uint64_t a, std::uint64_t b)
{
    return std::to_string(a) + "," + std::to_string(b);
}

} // namespace hvx::test
