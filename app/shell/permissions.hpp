// Which of the shell's own operations a page may call. Every grant applies to the program's
// own pages in every window (window pattern "*"); the program's commands need no grant.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wrenfold::shell {

struct PermissionGrant {
  std::string permission;      // the permission that allows the command, e.g. "dialog:allow-ask"
  std::string window_pattern;  // a glob over window labels
};

class PermissionAuthority {
 public:
  explicit PermissionAuthority(std::map<std::string, std::vector<PermissionGrant>> grants)
      : grants_(std::move(grants)) {}

  // The grants of the desktop build.
  static const PermissionAuthority& desktop();

  // Whether the page in window `label` may call `command`: a shell operation ("plugin:" area
  // "|" command) only when a grant for it matches the window; any other command always.
  bool allows(std::string_view command, std::string_view label) const;
  const std::map<std::string, std::vector<PermissionGrant>>& grants() const { return grants_; }

 private:
  std::map<std::string, std::vector<PermissionGrant>> grants_;
};

// Shell-style glob: "*" matches any run of characters, "?" one character.
bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace wrenfold::shell
