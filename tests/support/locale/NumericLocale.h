#pragma once
// A scope under the C library's number conventions of a comma-decimal desktop (de_DE.UTF-8
// writes 0,5), as Qt sets them for the whole process from the environment. A test that needs it
// asserts active(): scripts/setup makes the locale, so a machine without it fails, naming it.
#include <clocale>
#include <string>

namespace qv::test {

inline constexpr const char* kCommaDecimalLocale = "de_DE.UTF-8";

class CommaDecimalNumbers {
public:
    CommaDecimalNumbers() {
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        saved_ = old ? old : "C";
        active_ = std::setlocale(LC_NUMERIC, kCommaDecimalLocale) != nullptr;
    }
    ~CommaDecimalNumbers() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    CommaDecimalNumbers(const CommaDecimalNumbers&) = delete;
    CommaDecimalNumbers& operator=(const CommaDecimalNumbers&) = delete;

    bool active() const { return active_; }
    std::string missing() const {
        return std::string("the locale ") + kCommaDecimalLocale + " is not installed (scripts/setup makes it)";
    }

private:
    std::string saved_;
    bool active_ = false;
};

}  // namespace qv::test
