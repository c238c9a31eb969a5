// The companion of a recording's path: the path of the file beside it whose
// records are merged into it when it is opened.
//
// companion_path() replaces the extension of the path's last component with
// "x". Folders are separated as `syntax` says (see platform/path.hpp: '/' on
// POSIX systems; '/' and '\' on Windows, where a drive or share prefix is not
// a folder name); trailing separators are ignored. The extension is the text
// after the last dot of the file name, unless that dot is the name's first
// character (".hidden" has none); a name ending in a dot has an empty one.
// The path is cut right after the name without its extension and ".x" is
// appended: rec.tamsil -> rec.x, rec -> rec.x, rec.tar.gz -> rec.tar.x,
// .hidden -> .hidden.x, dir/rec.tamsil/ -> dir/rec.x, and on Windows
// C:.hidden -> C:.hidden.x, dir.d\rec -> dir.d\rec.x.
#pragma once

#include <string>
#include <string_view>

#include "platform/path.hpp"

namespace tamsil {

std::string companion_path(std::string_view path,
                           platform::PathSyntax syntax = platform::kPathSyntax);

}  // namespace tamsil
