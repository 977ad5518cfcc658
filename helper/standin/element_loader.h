// Reading one element of the desktop file (and its children) into the Element model of
// desktop.h: the named members become AX attributes, the rest become actions, settable
// names, errors, the press behaviour and children with parent links. Refuses with
// std::invalid_argument, naming the element's place in the file.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "standin/desktop.h"

namespace standin {

ElementPtr load_element(const nlohmann::json& description, const std::string& path, int32_t pid);

}  // namespace standin
