#pragma once

#include <string_view>

namespace deploycore {

/// True when `name` can stand as one folder name below the project's .deploy
/// folder on Windows: not blank, not "." or "..", no separator, drive colon,
/// wildcard or other character a Windows file name cannot hold, and no
/// trailing dot or blank (Windows drops those, so "shop..." would be "shop").
bool IsUsableFolderName(std::string_view name);

}  // namespace deploycore
