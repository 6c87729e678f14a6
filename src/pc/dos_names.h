// Names between the DOS side and the host: DOS names are code page 437 bytes, host names
// UTF-8. A host character with no code page form shows as the stand-in '_' (so does a byte
// that is no UTF-8); such a name is reached by typing its DOS form, stand-ins included.
#pragma once

#include <string>
#include <string_view>

namespace vz::pc {

inline constexpr char kNameStandIn = '_';

// The host (UTF-8) form of a code page 437 name.
std::string DosNameToHost(std::string_view dos);

// The code page 437 form of a host name; characters without one become kNameStandIn.
std::string HostNameToDos(std::string_view host);

}  // namespace vz::pc
