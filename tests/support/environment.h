// Setting and clearing an environment variable in a test, on either system.
#pragma once

#include <cstdlib>

namespace ondaris::test {

inline void setEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

inline void unsetEnvironment(const char* name) {
#ifdef _WIN32
    ::_putenv_s(name, "");  // an empty value removes the variable there
#else
    ::unsetenv(name);
#endif
}

}  // namespace ondaris::test
