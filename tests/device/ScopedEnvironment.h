// Sets environment variables for one test and puts the old values back afterwards.
#ifndef KEL_TESTS_DEVICE_SCOPEDENVIRONMENT_H
#define KEL_TESTS_DEVICE_SCOPEDENVIRONMENT_H

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace kel::test {

// Changes environment variables through Set, which remembers the value from before the first
// change, and restores them in the destructor. The object must therefore outlive the code that
// reads the variables. Copying is disabled because each copy would restore the same names again.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) Put(name, value);
    }

    void Set(const std::string& name, const std::optional<std::string>& value) {
        // Only the first Set of a name saves: after x, y, z the destructor must bring back x, not
        // y.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            // Copied into a string because a later change to the environment may invalidate
            // getenv's pointer.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        Put(name, value);
    }

private:
    static void Put(const std::string& name, const std::optional<std::string>& value) {
#if defined(_WIN32)
        _putenv_s(name.c_str(), value ? value->c_str() : "");  // an empty value removes the variable
#else
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
#endif
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace kel::test

#endif  // KEL_TESTS_DEVICE_SCOPEDENVIRONMENT_H
