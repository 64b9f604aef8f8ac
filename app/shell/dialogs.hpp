// Native dialogs as values: what to show, and what the user answered.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wrenfold::shell {

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons { Ok, OkCancel };
// Which button answered a message dialog; Closed: none (the window was closed, or Escape).
enum class MessageAnswer { Ok, Cancel, Closed };

struct MessageDialog {
  std::string title;
  std::string message;
  MessageKind kind = MessageKind::Info;
  MessageButtons buttons = MessageButtons::Ok;
  std::optional<std::string> ok_label;
  std::optional<std::string> cancel_label;
  bool operator==(const MessageDialog&) const = default;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "wfx", "pdf"
  bool operator==(const FileFilter&) const = default;
};

struct FileDialog {
  std::string title;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;  // folder to start in, or a suggested file (save)
  bool multiple = false;                    // open only
  std::optional<std::string> parent;        // the label of the window it belongs to, while open
  bool operator==(const FileDialog&) const = default;
};

}  // namespace wrenfold::shell
