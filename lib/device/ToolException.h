// The exception the device model throws with a fixed text.
#pragma once

#include <stdexcept>
#include <string>

class CToolException : public std::runtime_error {
public:
    explicit CToolException(const std::string& message) : std::runtime_error(message) {}
};
