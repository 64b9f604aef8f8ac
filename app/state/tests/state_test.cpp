/*
 * Checks the small pieces of application state: the recent-file list, file URLs, file names, show
 * comparison, notices and category shortcuts. Most tests hand literal values to a function and
 * compare its whole result. The event test alone builds an App, over a headless shell, and reads
 * back what the shell recorded. The show tests start from default_show_file(), turn it into JSON,
 * alter it and ask show_content_changed whether that counts as an edit.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <boost/asio/io_context.hpp>

#include "app/shell/headless_shell.hpp"
#include "app/state/app_handle.hpp"
#include "app/state/event_emitters.hpp"
#include "app/state/document_actor.hpp"
#include "app/state/document_window_sync.hpp"
#include "common/show/show_file.hpp"
#include "app/state/file_url.hpp"
#include "app/state/recent_files.hpp"

namespace wrenfold::app {
namespace {

using Paths = std::vector<std::string>;

TEST(RecentFiles, ReducersKeepOrderLimitAndEffects) {
  // The newest path stands last. Adding B again moves it to the end, so it neither keeps its
  // middle place nor appears twice.
  auto added = add_recent_file({"A", "B", "C"}, "B");
  EXPECT_EQ(added.recent_files, (Paths{"A", "C", "B"}));
  // The vectors are compared in order, so swapping two effects in the reducer fails here as surely
  // as leaving one out.
  EXPECT_EQ(added.effects, (std::vector<GlobalStateEffect>{GlobalStateEffect::PersistRecentFiles,
                                                           GlobalStateEffect::BroadcastRecentFiles,
                                                           GlobalStateEffect::RefreshWindowMenus}));
  // Five is the limit: the sixth path pushes out "1", the entry at the front.
  EXPECT_EQ(add_recent_file({"1", "2", "3", "4", "5"}, "6").recent_files, (Paths{"2", "3", "4", "5", "6"}));
  // A loaded list longer than five loses only its oldest entry.
  EXPECT_EQ(add_recent_file({"1", "2", "3", "4", "5", "6", "7", "8"}, "9").recent_files.size(), 8u);
  // Paths are compared with case, so these two stay separate entries.
  EXPECT_EQ(add_recent_file({"a.wfx"}, "A.wfx").recent_files, (Paths{"a.wfx", "A.wfx"}));
  // Removing an unknown path leaves the list alone but still returns three effects. Their presence
  // is no sign that the list changed.
  auto removed = remove_recent_file({"A"}, "missing");
  EXPECT_EQ(removed.recent_files, (Paths{"A"}));
  EXPECT_EQ(removed.effects.size(), 3u);
  // Loading takes the list as it is, duplicates included, and asks for no PersistRecentFiles,
  // unlike adding.
  auto loaded = load_recent_files({"A", "A", "B"});
  EXPECT_EQ(loaded.recent_files, (Paths{"A", "A", "B"}));
  EXPECT_EQ(loaded.effects, (std::vector<GlobalStateEffect>{GlobalStateEffect::BroadcastRecentFiles,
                                                            GlobalStateEffect::RefreshWindowMenus}));
}

TEST(FileUrls, LocalFileUrlsBecomePathsWithTheirCharactersDecoded) {
  // An empty `path` means that the URL must be refused.
  struct Case {
    const char* url;
    std::optional<std::string> path;
  };
  // The scheme is matched without regard to case, and an empty host and localhost both mean this
  // machine. Escapes are decoded once the URL is split: %23 and %3F end up as # and ? in the name
  // and do not start a fragment or query.
  const Case cases[] = {
      {"file:///shows/Hamlet.wfx", "/shows/Hamlet.wfx"},
      {"file://localhost/shows/Act%201.wfx", "/shows/Act 1.wfx"},
      {"FILE:///a/%23b%3F%25.wfx", "/a/#b?%.wfx"},
      {"file:///a/b%2Fc.wfx", std::nullopt},  // an encoded slash names no single file
      {"file:///a/b%00.wfx", std::nullopt},
      {"file://server/share/a.wfx", std::nullopt},
      {"https://example.com/a.wfx", std::nullopt},
      {"file:relative.wfx", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const auto& c : cases) {
    auto path = file_url_to_path(c.url);
    EXPECT_EQ(path ? std::optional(path->string()) : std::nullopt, c.path) << c.url;
  }
  // The file URL the start-up log gives each file, and back.
  const std::pair<const char*, const char*> urls[] = {
      {"/shows/a.wfx", "file:///shows/a.wfx"},
      {"/shows/b #1?%.wfx", "file:///shows/b%20%231%3F%25.wfx"},
      {"/shows/Überblick.wfx", "file:///shows/%C3%9Cberblick.wfx"},
  };
  // Both directions are checked. Unescaped, the # in "b #1?%.wfx" would start a fragment on the
  // way back. Ü is two bytes in UTF-8, C3 and 9C, and gets one escape per byte.
  for (const auto& [path, url] : urls) {
    EXPECT_EQ(path_to_file_url(path), url) << path;
    EXPECT_EQ(file_url_to_path(url), std::optional(std::filesystem::path(path))) << url;
  }
  EXPECT_TRUE(has_url_scheme("https://x"));
  // A colon is not enough for a scheme: here a slash comes before it.
  EXPECT_FALSE(has_url_scheme("/a:b.wfx"));
  EXPECT_FALSE(has_url_scheme("shows/a.wfx"));
}

TEST(FileNames, SaveAsGivesWfxAndNamesFallBack) {
  // A chosen path's extension becomes .wfx; an offered name keeps its dots and gains .wfx.
  EXPECT_EQ(ensure_wfx_extension("/s/Act 1").string(), "/s/Act 1.wfx");
  // An extension that already reads wfx in another case is kept as typed.
  EXPECT_EQ(ensure_wfx_extension("/s/notes.WFX").string(), "/s/notes.WFX");
  EXPECT_EQ(ensure_wfx_extension("/s/Act 1.txt").string(), "/s/Act 1.wfx");
  EXPECT_EQ(ensure_wfx_extension("/s/notes.pdf").string(), "/s/notes.wfx");
  // Just the last extension is replaced: .bak goes, and the .wfx before it stays as part of the
  // name.
  EXPECT_EQ(ensure_wfx_extension("/s/a.wfx.bak").string(), "/s/a.wfx.wfx");
  // ensure_wfx_extension would take .v2 for an extension and drop it, which is why offered names
  // go through this function.
  EXPECT_EQ(with_wfx_suffix("Act 1.v2").string(), "Act 1.v2.wfx");
  EXPECT_EQ(with_wfx_suffix("New File").string(), "New File.wfx");
  EXPECT_EQ(with_wfx_suffix("Hamlet.Wfx").string(), "Hamlet.Wfx");
  EXPECT_EQ(default_script_name("/shows/Hamlet.wfx"), "Hamlet.wfx");
  // A path without a file name, and a name that is not valid UTF-8, both fall back to the default
  // name.
  EXPECT_EQ(default_script_name("/"), "Script 1");
  EXPECT_EQ(default_script_name("/shows/\xff.wfx"), "Script 1");
  // The result is in lower case. A four-letter extension gives an empty string and is not cut to
  // three.
  EXPECT_EQ(three_letter_extension("a.Wfx"), "wfx");
  EXPECT_EQ(three_letter_extension("a.wfxx"), "");
  EXPECT_EQ(three_letter_extension("a"), "");
}

TEST(ShowContent, OnlyADifferentShowCountsAsChanged) {
  const boost::json::value show = show_file_to_value(default_show_file());
  // Edits a fresh copy of `show` on each call, so the changes do not add up from one check to the
  // next. It returns a Result because either side of the comparison may be a failed read.
  auto with = [&](const char* key, boost::json::value v) {
    boost::json::value edited = show;
    edited.as_object()[key] = std::move(v);
    return base::Result<boost::json::value, std::string>(std::move(edited));
  };
  const base::Result<boost::json::value, std::string> same(show);
  EXPECT_FALSE(show_content_changed(same, same));
  EXPECT_FALSE(show_content_changed(same, with("somethingNoReaderKnows", 1)));
  EXPECT_FALSE(show_content_changed(same, with("defaultUsername", nullptr)));  // absent and null read alike
  EXPECT_TRUE(show_content_changed(same, with("defaultUsername", "Mina")));
  EXPECT_TRUE(show_content_changed(same, with("cues", boost::json::parse(R"([{"id":"x"}])"))));  // unreadable after
  // A failed read before the change also counts as changed, even though the show after it is
  // readable.
  EXPECT_TRUE(show_content_changed(base::Err(std::string("engine failed")), same));
}

TEST(EventEmitters, NoticesGoToEveryWindowAndScriptsAreNamedByTheirStem) {
  shell::HeadlessShell shell;
  boost::asio::io_context io;
  AppConfig config;
  config.settings_file = testing::TempDir() + "/wf_emitters_settings.json";
  App app(shell, io.get_executor(), config);
  emit_success_message(app, "Saved to the stage manager's folder");
  emit_failure_message(app, "Could not reach the update feed");
  // Neither the io_context nor the shell's loop runs in this test, so both notices must have
  // reached the shell's record within the emit calls.
  const auto events = shell.emitted();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "SuccessMessage");
  EXPECT_EQ(events[1].event, "FailureMessage");
  for (const auto& e : events) EXPECT_FALSE(e.target) << e.event << " is for every window";
  EXPECT_EQ(events[0].payload, boost::json::value("Saved to the stage manager's folder"));
  EXPECT_EQ(events[1].payload, boost::json::value("Could not reach the update feed"));

  // Just the last extension is cut, so Hamlet.final keeps its dot. Paths ending in a slash, dot
  // names and bytes that are not UTF-8 give "PDF".
  const std::pair<std::string, std::string> stems[] = {
      {"/Scripts/Act One.pdf", "Act One"}, {"Act One.PDF", "Act One"}, {"/Scripts/Hamlet.final.pdf", "Hamlet.final"},
      {"/Scripts/Notes", "Notes"},         {"/Scripts/", "PDF"},       {"/", "PDF"},
      {"/Scripts/\xff\xfe.pdf", "PDF"},  {"/Scripts/..", "PDF"},     {"/Scripts/.", "PDF"},
  };
  for (const auto& [path, stem] : stems) EXPECT_EQ(pdf_file_stem_or_default(path), stem) << path;
  DocumentState made_from_pdf;
  made_from_pdf.source_pdf_path = "/Scripts/Act One.pdf";
  EXPECT_EQ(made_from_pdf.display_name(), "Act One") << "the import of Act One.pdf is named by its stem";
}

TEST(CategoryShortcuts, OnlyListedVisibleCategoriesInEditMode) {
  ShowFile show = default_show_file();
  // The indexes below need three categories; ASSERT stops the test before they read past the end.
  ASSERT_GE(show.cueCategories.size(), 3u);
  const Uuid first = show.cueCategories[0].id, second = show.cueCategories[1].id, third = show.cueCategories[2].id;
  UserSettings user;
  // The third category gets no entry, to tell "not listed" apart from "hidden".
  user.viewSettings.cueCategoryVisibility = {{first, CueCategoryVisibility::visible},
                                             {second, CueCategoryVisibility::hidden}};
  const auto edit = ShowViewMode::editMode;
  // Shortcut numbers count from 1, so 1 means cueCategories[0].
  EXPECT_EQ(category_for_shortcut(show, &user, edit, 1), first);
  EXPECT_EQ(category_for_shortcut(show, &user, edit, 2), std::nullopt);  // hidden
  EXPECT_EQ(category_for_shortcut(show, &user, edit, 3), std::nullopt);  // no entry: not visible
  user.viewSettings.cueCategoryVisibility[third] = CueCategoryVisibility::visible;
  EXPECT_EQ(category_for_shortcut(show, &user, edit, 3), third);
  EXPECT_EQ(category_for_shortcut(show, &user, ShowViewMode::performanceMode, 1), std::nullopt);
  for (std::uint8_t out_of_range : {0, 10, 200}) EXPECT_EQ(category_for_shortcut(show, &user, edit, out_of_range), std::nullopt);
  // Without user settings nothing is known to be visible, so even the first category has no
  // shortcut.
  EXPECT_EQ(category_for_shortcut(show, nullptr, edit, 1), std::nullopt);
}

// A window page stores its window's place as it opens: no edit, so an open show stays saved;
// any other user setting still counts.
TEST(ShowContent, AWindowsPlaceIsNoEdit) {
  ShowFile show = default_show_file();
  const base::Result<boost::json::value, std::string> before(show_file_to_value(show));
  // A reference into `show`: the edits below change the show itself, while `before` was serialized
  // earlier and keeps the old state.
  auto& user = show.userSettingsByUsername.begin()->second;
  user.viewSettings.documentWindowStates[DocumentWindowType::Pdf] = {0, 0, 1080, 720, true};
  EXPECT_FALSE(show_content_changed(before, show_file_to_value(show)));
  user.viewSettings.documentWindowStates[DocumentWindowType::Widgets] = {5, 6, 300, 200, false};
  EXPECT_FALSE(show_content_changed(before, show_file_to_value(show)));
  user.viewSettings.zoomLevel = 2.5;
  EXPECT_TRUE(show_content_changed(before, show_file_to_value(show)));
}

// A show opened under a user name it has no entry for: the page writes that user's settings, a
// copy of the current user's (or the defaults), with its window's place. No edit; a user with
// settings of their own, or a changed copy, is one.
TEST(ShowContent, AUsersFirstWrittenSettingsAreNoEdit) {
  ShowFile show = default_show_file();
  // Set before `current` and `before` are taken, so both carry 1.5 and this zoom level is no
  // difference in itself.
  show.userSettingsByUsername.begin()->second.viewSettings.zoomLevel = 1.5;
  const UserSettings current = show.userSettingsByUsername.begin()->second;
  const base::Result<boost::json::value, std::string> before(show_file_to_value(show));
  UserSettings copy = current;
  copy.viewSettings.documentWindowStates[DocumentWindowType::Pdf] = {0, 0, 1080, 720, true};
  show.userSettingsByUsername["Zed"] = copy;
  EXPECT_FALSE(show_content_changed(before, show_file_to_value(show)));
  show.userSettingsByUsername["Mina"] = default_user_settings();
  EXPECT_FALSE(show_content_changed(before, show_file_to_value(show)));
  // Zed is still missing from `before`, but 3.0 matches neither the current user's 1.5 nor an
  // untouched copy, so the new entry now counts.
  show.userSettingsByUsername["Zed"].viewSettings.zoomLevel = 3.0;
  EXPECT_TRUE(show_content_changed(before, show_file_to_value(show)));
  // Puts Zed back to the harmless copy, so that the zoom level cannot account for the next result.
  show.userSettingsByUsername["Zed"] = copy;
  show.userSettingsByUsername.begin()->second.disableHorizontalSnapping = true;  // an existing user changed
  EXPECT_TRUE(show_content_changed(before, show_file_to_value(show)));
}

}  // namespace
}  // namespace wrenfold::app
