/*
 * Checks the About information twice: as default_about_metadata derives it from an App's
 * configured version and a shell configuration, and as install_shell_handlers leaves it in the
 * headless shell's state, where it must equal a fresh derivation from the default configuration.
 */
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/shell/headless_shell.hpp"
#include "app/startup/startup.hpp"

namespace wrenfold::app {
namespace {

struct AboutCase {
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
  std::optional<std::vector<std::string>> authors;
};

TEST(AboutMetadata, NameVersionAndTheConfigurationsPublisherAndCopyright) {
  boost::asio::io_context io;
  shell::HeadlessShell shell;
  AppConfig config;
  config.app_version = "2.4.1";
  // The App holds the shell by reference, so the shell is declared before it and destroyed after
  // it.
  App app(shell, io.get_executor(), config);
  const AboutCase cases[] = {
      {"Stage Tools Ltd", "(c) 2026 Stage Tools Ltd", std::vector<std::string>{"Stage Tools Ltd"}},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "(c) someone", std::nullopt},
  };
  for (const auto& c : cases) {
    shell::AppConfiguration configuration = shell::app_configuration();
    configuration.publisher = c.publisher;
    configuration.copyright = c.copyright;
    shell::AboutMetadata about = default_about_metadata(app, configuration);
    EXPECT_EQ(about.name, configuration.product_name);
    EXPECT_EQ(about.version, "2.4.1");
    EXPECT_EQ(about.authors, c.authors);
    EXPECT_EQ(about.copyright, c.copyright);
    EXPECT_FALSE(about.short_version || about.comments || about.license || about.website || about.website_label ||
                 about.credits || about.icon);
  }
}

TEST(AboutMetadata, TheShellsHandlersRegisterIt) {
  boost::asio::io_context io;
  shell::HeadlessShell shell;
  auto app = std::make_shared<App>(shell, io.get_executor());
  install_shell_handlers(app);
  auto registered = shell.state().state<const shell::AboutMetadata>();
  ASSERT_TRUE(registered);
  // The App here has the default AppConfig, so the version compared is
  // shell::application_version().
  EXPECT_EQ(*registered, default_about_metadata(*app, shell::app_configuration()));
  EXPECT_EQ(registered->name, "Wrenfold");
  EXPECT_EQ(registered->authors, std::vector<std::string>{"The Wrenfold developers"});
}

}  // namespace
}  // namespace wrenfold::app
