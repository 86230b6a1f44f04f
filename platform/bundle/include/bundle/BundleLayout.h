// The Linux bundle layout hosts share: a folder whose binary stands at
// Contents/<machine>-linux/<name>.so.
#pragma once

#include <string>
#include <string_view>

namespace vexo::bundle {

// The bundle folder's own name without its suffix: without `suffix` where the name ends in it
// (and is more than it), or, with no suffix given, without whatever follows the last dot (a
// leading dot belongs to the name). Trailing slashes of the path are ignored.
std::string bundleStem(const std::string& bundlePath, std::string_view suffix = {});

// <bundle>/Contents/<machine>-linux/<binaryName>.so, <machine> as uname reports it (x86_64
// where it reports nothing). Trailing slashes of the bundle path are dropped.
std::string binaryPath(const std::string& bundlePath, const std::string& binaryName);

}  // namespace vexo::bundle
