// The suggested name of an opened file.
#pragma once

#include <string_view>

namespace zorv::importer {

// The part after the last "/", without its last extension; a name whose only "." is its first
// character (".conf", ".ovpn") stays whole.
std::string_view file_stem(std::string_view file_name);

}  // namespace zorv::importer
