// The DOS drives' sealed access to their host folders: every name is opened relative to the
// folder's descriptor, with openat2's RESOLVE_BENEATH where the kernel has it and else (and
// for absolute links that point back inside) a walk name by name with O_NOFOLLOW, so that a
// link never leads out and no swap between a check and a use can make one lead out.
#pragma once

#include <filesystem>
#include <memory>

#include "pc/dos_host.h"

namespace vz::host {

// nullptr when the folder cannot be opened.
std::unique_ptr<pc::SealedFolder> OpenSealedFolder(const std::filesystem::path& folder);

}  // namespace vz::host
