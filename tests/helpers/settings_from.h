// The settings an environment gives, for the suites that read settings.
#pragma once

#include <map>
#include <string>

#include "desktop/loop/settings.h"

// The settings that an environment of `variables` gives; `error` as
// read_settings() sets it.
inline desktop::Settings settings_from(const std::map<std::string, std::string>& variables,
                                       std::string& error) {
    return desktop::read_settings(
        [&variables](const char* name) -> const char* {
            const auto it = variables.find(name);
            return it == variables.end() ? nullptr : it->second.c_str();
        },
        error);
}
