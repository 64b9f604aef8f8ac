// What the shell's predefined About item shows. Registered in the shell's state registry at
// start-up (`shell.state().manage(std::make_shared<const AboutMetadata>(...))`); a shell shows
// only the fields that are present.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wrenfold::shell {

struct AboutMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> short_version;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::optional<std::string> credits;
  std::optional<std::string> icon;  // an icon name of the desktop's theme
  bool operator==(const AboutMetadata&) const = default;
};

}  // namespace wrenfold::shell
