/*
 * Drives the settings accessors through a host that records errors, themes and events, then reads
 * the JSON file back from disk to see what was really saved. `host_with` puts the starting text in
 * place before the first open, because a loaded store does not read its file again. The later
 * tests cover the show helpers, which take a show directly, and the folder lookup, which depends
 * on environment variables.
 */
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/files/atomic_file/atomic_file.hpp"
#include "app/files/settings_store/show_user_settings.hpp"
#include "app/files/settings_store/user_settings_keys.hpp"

namespace {

using namespace wrenfold;
namespace json = boost::json;
namespace fs = std::filesystem;

// A shell stand-in that records what the accessors asked of it.
class RecordingHost : public SettingsHost {
 public:
  explicit RecordingHost(std::string path) : path_(std::move(path)) {}
  // Uses an explicit path, so these tests do not touch the real configuration folder.
  base::Result<std::shared_ptr<SettingsStore>, std::string> open_store() override {
    return SettingsStore::open_path(path_);
  }
  void store_error(const std::string& error) override { errors.push_back(error); }
  void apply_theme(UserThemePreference theme) override { themes.push_back(theme); }
  // Joins name and payload as JSON text, so a string payload shows its quotes: ThemeChange "dark".
  void emit_to_caller(std::string_view event, const json::value& payload) override {
    events.push_back(std::string(event) + " " + json::serialize(payload));
  }
  // Reads the disk and not the store, so a value that was set but never saved does not show up.
  // The file must exist and hold valid JSON.
  json::value file() const { return json::parse(*read_file_contents(path_)); }
  const std::string& path() const { return path_; }

  std::vector<std::string> errors;
  std::vector<UserThemePreference> themes;
  std::vector<std::string> events;

 private:
  std::string path_;
};

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/wf-settings-XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // Each host gets a fresh path, since stores are shared per path for the whole process.
  RecordingHost host_with(const char* contents) {
    const std::string path = folder_ + "/s" + std::to_string(count_++) + "/wrenfold-settings.json";
    // With null contents not even the parent folder is made, so the first save has to create it.
    if (contents != nullptr) {
      fs::create_directories(fs::path(path).parent_path());
      std::ofstream(path) << contents;
    }
    return RecordingHost(path);
  }
  std::string folder_;
  int count_ = 0;
};

TEST_F(Settings, FirstStartFillsTheFourKeys) {
  auto host = host_with(nullptr);
  initialize_persistent_store(host);
  // Objects compare equal whatever the order of their keys.
  EXPECT_EQ(host.file(), json::parse(R"({"auto_update":true,"username":null,"theme-preference":"system",)"
                                     R"("pdf-content-theme-preference":"light"})"));
  EXPECT_TRUE(host.errors.empty());
  // The default theme is only written down; no theme is applied for it.
  EXPECT_TRUE(host.themes.empty());
}

TEST_F(Settings, ThemeSetterStoresJsonTextAndTheNextStartAppliesIt) {
  auto host = host_with(nullptr);
  initialize_persistent_store(host);
  EXPECT_EQ(set_theme_value(host, UserThemePreference::dark), UserThemePreference::dark);
  // The setter stores JSON text inside a JSON string, so the quotes are part of the value, unlike
  // the plain `system` that initialisation wrote.
  EXPECT_EQ(host.file().at("theme-preference"), json::value("\"dark\""));
  EXPECT_EQ(get_theme_value(host), UserThemePreference::dark);
  EXPECT_EQ(host.events, std::vector<std::string>{"ThemeChange \"dark\""});
  // The setter has already applied dark once; clearing makes the next check show only what the
  // second start applies.
  host.themes.clear();
  initialize_persistent_store(host);
  EXPECT_EQ(host.themes, std::vector<UserThemePreference>{UserThemePreference::dark});

  EXPECT_EQ(set_pdf_content_theme_value(host, PdfContentThemePreference::followAppTheme),
            PdfContentThemePreference::followAppTheme);
  EXPECT_EQ(get_pdf_content_theme_value(host), PdfContentThemePreference::followAppTheme);
  EXPECT_EQ(host.events.back(), "PdfContentThemeChange \"followAppTheme\"");
}

TEST_F(Settings, WrongTypesAndHandEditedValues) {
  // `dark` lacks the inner quotes that a setter writes, so it does not parse as a preference, and
  // "yes" is no boolean.
  auto plain = host_with(R"({"theme-preference":"dark","auto_update":"yes"})");
  initialize_persistent_store(plain);
  EXPECT_TRUE(plain.themes.empty());
  EXPECT_EQ(get_theme_value(plain), UserThemePreference::system);
  // The getter answers its fallback but leaves any stored string alone, even one it cannot read.
  EXPECT_EQ(plain.file().at("theme-preference"), json::value("dark"));  // not rewritten
  EXPECT_EQ(plain.file().at("auto_update"), json::value("yes"));        // initialisation leaves it
  // Unlike initialisation, which looks only at whether the key exists, the getter replaces a value
  // of the wrong type with true.
  EXPECT_TRUE(get_autoupdate(plain));
  EXPECT_EQ(plain.file().at("auto_update"), json::value(true));

  auto number = host_with(R"({"theme-preference":1})");
  initialize_persistent_store(number);
  EXPECT_EQ(number.file().at("theme-preference"), json::value(1));
  EXPECT_EQ(get_theme_value(number), UserThemePreference::system);
  // A number is no string, so here the getter does write its fallback into the file.
  EXPECT_EQ(number.file().at("theme-preference"), json::value("system"));
}

TEST_F(Settings, UserNamesAreTrimmed) {
  auto host = host_with(R"({"username":"Stage Manager\t"})");
  // The stored tab is trimmed on reading.
  EXPECT_EQ(get_username_command(host), std::optional<std::string>("Stage Manager"));
  EXPECT_EQ(set_username_command(host, std::string("  Ada \u00a0")), std::optional<std::string>("Ada"));
  EXPECT_EQ(host.file().at("username"), json::value("Ada"));
  EXPECT_EQ(load_username_setting(host), std::optional<std::string>("Ada"));
  // A name of blanks alone counts as no name and is stored as null.
  EXPECT_EQ(set_username_command(host, std::string("   ")), std::nullopt);
  EXPECT_TRUE(host.file().at("username").is_null());
  EXPECT_EQ(set_username_command(host, std::nullopt), std::nullopt);
  auto number = host_with(R"({"username":5})");
  EXPECT_EQ(get_username_command(number), std::nullopt);
  // Reading a username of the wrong type gives none and does not repair the file.
  EXPECT_EQ(number.file().at("username"), json::value(5));
}

TEST_F(Settings, DocumentationPageIsThePlainName) {
  auto host = host_with(nullptr);
  set_documentation_last_page_command(host, DocumentationWindowPages::OscApi);
  // Stored without the inner quotes that the theme values carry.
  EXPECT_EQ(host.file().at("documentation_last_page"), json::value("OscApi"));
  // Page names must match in upper and lower case.
  EXPECT_FALSE(documentation_page_from_name("oscapi").ok());
  EXPECT_EQ(settings_key_name(SettingsKey::DocumentationWindowGeometry), "documentation_window_geometry");
}

TEST_F(Settings, BrokenFileGivesFallbacksAndOneErrorPerCall) {
  auto host = host_with("{not json");
  initialize_persistent_store(host);
  EXPECT_EQ(host.errors.size(), 1u);
  EXPECT_TRUE(get_autoupdate(host));
  EXPECT_EQ(get_theme_value(host), UserThemePreference::system);
  EXPECT_EQ(get_pdf_content_theme_value(host), PdfContentThemePreference::light);
  EXPECT_EQ(get_username_command(host), std::nullopt);
  // A setter writes nothing, but still tells the window, applies the theme and answers its value.
  EXPECT_EQ(set_theme_value(host, UserThemePreference::light), UserThemePreference::light);
  // One from initialisation, four from the getters and one from the theme setter.
  EXPECT_EQ(host.errors.size(), 6u);
  EXPECT_EQ(host.themes, std::vector<UserThemePreference>{UserThemePreference::light});
  EXPECT_EQ(host.events, std::vector<std::string>{"ThemeChange \"light\""});
  EXPECT_EQ(set_pdf_content_theme_value(host, PdfContentThemePreference::dark), PdfContentThemePreference::dark);
  EXPECT_EQ(host.events.back(), "PdfContentThemeChange \"dark\"");
  EXPECT_EQ(load_username_setting(host), std::nullopt);
  // The PDF theme setter added the seventh; `load_username_setting` added none.
  EXPECT_EQ(host.errors.size(), 7u);  // silent
  EXPECT_FALSE(set_autoupdate(host, false));
  EXPECT_EQ(set_username_command(host, std::string(" Ada ")), std::optional<std::string>("Ada"));
  set_documentation_last_page_command(host, DocumentationWindowPages::Cues);
  EXPECT_EQ(host.errors.size(), 10u);  // one dialog per call
  // None of the setters may replace a file that could not be read, or the user's text would be
  // lost.
  EXPECT_EQ(*read_file_contents(host.path()), "{not json");
}

// A stray byte of a file name never reaches the file: the next start can read it.
TEST_F(Settings, StoreAlwaysWritesValidJson) {
  auto host = host_with(nullptr);
  auto store = host.open_store();
  ASSERT_TRUE(store);
  (*store)->set("recent_files", json::array{"/shows/Caf\xe9.wfx", "/shows/ok.wfx"});
  (*store)->set("k\xff", json::object{{"n", json::array{"\xc3"}}});
  ASSERT_TRUE((*store)->save());
  // The parser rejects invalid UTF-8, so reading the file back is itself part of the check.
  const json::value back = host.file();
  // The byte 0xE9 would need continuation bytes, but a dot follows, so it alone becomes U+FFFD.
  // The valid path beside it is unchanged, and the next line checks a key and a nested text.
  EXPECT_EQ(back.at("recent_files"), (json::array{"/shows/Caf\uFFFD.wfx", "/shows/ok.wfx"}));
  EXPECT_EQ(back.at("k\uFFFD"), (json::object{{"n", json::array{"\uFFFD"}}}));
}

TEST_F(Settings, NewShowBelongsToTheStoredUser) {
  auto named = host_with(R"({"username":" Ada "})");
  const ShowFile show = username_or_default(named);
  EXPECT_EQ(show.defaultUsername, std::optional<std::string>("Ada"));
  // One entry shows that the default user was renamed, not copied under a second name.
  ASSERT_EQ(show.userSettingsByUsername.size(), 1u);
  EXPECT_EQ(show.userSettingsByUsername.at("Ada"),
            default_show_file().userSettingsByUsername.at(std::string(kDefaultUsername)));
  // Without a stored name the default entry keeps its name.
  auto anonymous = host_with(R"({"username":null})");
  EXPECT_EQ(username_or_default(anonymous), default_show_file());
  auto broken = host_with("{not json");
  EXPECT_EQ(username_or_default(broken), default_show_file());
  EXPECT_TRUE(broken.errors.empty());  // silent, like load_username_setting
}

TEST(ShowUserSettings, WindowStatesMoveBetweenTheShowAndItsCurrentUser) {
  const WindowStates states{{DocumentWindowType::Pdf, {1, 2, 300, 400, true}}};
  ShowFile show = default_show_file();
  show.userSettingsByUsername["zoe"] = default_user_settings();
  show.userSettingsByUsername["amy"] = default_user_settings();
  // "zoe" comes last in name order, so only a lookup by name can find it.
  show.defaultUsername = "zoe";
  load_saving_user_settings(show, states);
  EXPECT_EQ(show.userSettingsByUsername.at("zoe").viewSettings.documentWindowStates, states);
  EXPECT_EQ(load_document_user_settings(show), states);

  show.defaultUsername = "nobody";  // names no entry: exactly one user changes
  const ShowFile before = show;
  load_saving_user_settings(show, {{DocumentWindowType::Widgets, {5, 6, 7, 8, false}}});
  int changed = 0;
  // Adds one for each user that differs from the copy made before the call; `at` would throw if
  // the call had added a user.
  for (const auto& [name, user] : show.userSettingsByUsername) changed += user != before.userSettingsByUsername.at(name);
  EXPECT_EQ(changed, 1);

  ShowFile empty = default_show_file();
  empty.userSettingsByUsername.clear();
  load_saving_user_settings(empty, states);
  // Saving window states into a show without users must not create one.
  EXPECT_TRUE(empty.userSettingsByUsername.empty());
  EXPECT_TRUE(load_document_user_settings(empty).empty());
}

TEST(SettingsFolder, FollowsXdgConfigHomeThenHome) {
  ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(settings_folder(), "/tmp/cfg/" + std::string(kApplicationIdentifier));
  ::setenv("XDG_CONFIG_HOME", "", 1);
  ::setenv("HOME", "/home/sm", 1);
  EXPECT_EQ(settings_folder(), "/home/sm/.config/" + std::string(kApplicationIdentifier));
}

}  // namespace
