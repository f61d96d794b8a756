// Gives a variable a value for a scope and puts back the value it had, also when the scope is left by
// an exception: flags that stop re-entry or mark a bulk update, whose scopes may nest. It lies here so
// that the platform's services and the framework above them share one guard.
#pragma once

#include <type_traits>
#include <utility>

namespace VQ::Platform {

// Nodiscard on the constructor too, which is where GCC honours it: a temporary that would put the
// value back at once (ScopedValue{flag, true};) does not compile.
template <typename T>
class [[nodiscard]] ScopedValue {
public:
    [[nodiscard]] ScopedValue(T& variable, std::type_identity_t<T> value)
        : m_variable(variable), m_saved(std::exchange(variable, std::move(value)))
    {
    }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    ~ScopedValue() { m_variable = std::move(m_saved); }

    // What the variable held before the scope: whether this scope is the outermost one.
    const T& Saved() const { return m_saved; }

private:
    T& m_variable;
    T m_saved;
};

} // namespace VQ::Platform
