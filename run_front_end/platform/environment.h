#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace run_front_end {

// Read access to environment variables. A variable that is absent or whose value is not
// valid text (UTF-8 on POSIX, UTF-16 on Windows) reads as nothing.
class Environment {
  public:
    virtual ~Environment() = default;
    virtual std::optional<std::string> get(std::string_view name) const = 0;
};

// The process's own environment.
class ProcessEnvironment final : public Environment {
  public:
    std::optional<std::string> get(std::string_view name) const override;
};

// A fixed set of variables, for tests.
class FixedEnvironment final : public Environment {
  public:
    FixedEnvironment() = default;
    FixedEnvironment(std::initializer_list<std::pair<const std::string, std::string>> values)
        : values_(values) {}
    void set(std::string name, std::string value) { values_[std::move(name)] = std::move(value); }
    std::optional<std::string> get(std::string_view name) const override {
        auto found = values_.find(std::string(name));
        if (found == values_.end())
            return std::nullopt;
        return found->second;
    }

  private:
    std::map<std::string, std::string> values_;
};

}  // namespace run_front_end
