// Sets or clears environment variables for one scope, for tests of the
// system's choices. Linux only.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace tarvik {

class EnvironmentOverride {
  public:
    void set(const char* name, const char* value) {
        const char* before = std::getenv(name);
        saved_.push_back({name, before != nullptr, before != nullptr ? before : ""});
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvironmentOverride() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->existed) {
                setenv(it->name.c_str(), it->value.c_str(), 1);
            } else {
                unsetenv(it->name.c_str());
            }
        }
    }

  private:
    struct Saved {
        std::string name;
        bool existed;
        std::string value;
    };
    std::vector<Saved> saved_;
};

}  // namespace tarvik
