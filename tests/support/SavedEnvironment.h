// Keeps an environment variable for the length of a test: whatever the test sets, the value (or
// its absence) comes back when the SavedEnvironment goes.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace vexo::test {

class SavedEnvironment {
public:
    explicit SavedEnvironment(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) value_ = v;
    }
    ~SavedEnvironment() {
        if (value_)
            setenv(name_, value_->c_str(), 1);
        else
            unsetenv(name_);
    }
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> value_;
};

}  // namespace vexo::test
