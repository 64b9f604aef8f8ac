// The window shell on GTK 3 and WebKitGTK: one GtkWindow with an optional menu bar and one web
// view per window, pages served from the embedded asset table under the "wrenfold" scheme.
//
// Construct, use and run it on the thread that is to be the main thread; every other thread
// may call it, its calls being carried to the main thread.
#pragma once

#include <memory>

#include "app/shell/asset_table.hpp"
#include "app/shell/shell.hpp"

namespace wrenfold::shell {

struct DesktopShellOptions {
  std::string platform = "linux";  // what pages are told they run on
};

class DesktopShell final : public Shell {
 public:
  // Fails when no display can be opened.
  static ShellResult<std::unique_ptr<DesktopShell>> create(const AssetTable& assets,
                                                           DesktopShellOptions options = {});
  ~DesktopShell() override;

  ShellResult<void> create_window(const WindowOptions& options) override;
  bool has_window(const std::string& label) override;
  std::vector<std::string> window_labels() override;
  ShellResult<void> close_window(const std::string& label) override;
  ShellResult<void> destroy_window(const std::string& label) override;
  ShellResult<void> set_title(const std::string& label, const std::string& title) override;
  ShellResult<std::string> title(const std::string& label) override;
  ShellResult<void> focus(const std::string& label) override;
  ShellResult<bool> is_focused(const std::string& label) override;
  ShellResult<void> set_maximized(const std::string& label, bool maximized) override;
  ShellResult<bool> is_maximized(const std::string& label) override;
  ShellResult<void> minimize(const std::string& label) override;
  ShellResult<bool> is_decorated(const std::string& label) override;
  ShellResult<WindowGeometry> geometry(const std::string& label) override;
  ShellResult<void> request_user_attention(const std::string& label) override;
  ShellResult<void> start_dragging(const std::string& label) override;
  std::vector<MonitorArea> monitors() override;
  ShellResult<WindowState> window_state(const std::string& label) override;
  void set_app_theme(AppTheme theme) override;
  ShellResult<Position> cursor_position() override;

  ShellResult<void> set_window_menu(const std::string& label, const Menu& menu) override;
  ShellResult<Menu> window_menu(const std::string& label) override;
  ShellResult<void> set_menu_item_text(const std::string& label, const MenuPath& path,
                                       const std::string& text) override;
  ShellResult<void> set_menu_item_enabled(const std::string& label, const MenuPath& path,
                                          bool enabled) override;
  ShellResult<void> remove_menu_item(const std::string& label, const MenuPath& path) override;
  ShellResult<void> append_menu_item(const std::string& label, const MenuPath& submenu,
                                     const MenuItem& item) override;

  void show_choice(const MessageDialog& dialog, std::function<void(MessageAnswer)> done) override;
  void show_open_dialog(const FileDialog& dialog,
                        std::function<void(std::optional<std::vector<std::string>>)> done) override;
  void show_save_dialog(const FileDialog& dialog,
                        std::function<void(std::optional<std::string>)> done) override;

  int run() override;
  void post(std::function<void()> task) override;

  struct Impl;

 private:
  DesktopShell(const AssetTable& assets, DesktopShellOptions options);
  void deliver_to_page(const std::string& label, const boost::json::value& message) override;
  void deliver_event_text_to_page(const std::string& label, const std::string& event,
                                  const std::shared_ptr<const std::string>& payload_json) override;
  void quit(int code) override;

  std::unique_ptr<Impl> impl_;
};

}  // namespace wrenfold::shell
