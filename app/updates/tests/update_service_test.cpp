// Updates against a loopback HTTPS feed with its own certificate authority, packages signed by
// the real minisign tool.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "app/shell/headless_shell.hpp"
#include "app/updates/update_service.hpp"

namespace wrenfold::updates {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace std::chrono_literals;

// Gives the status of std::system, 0 for success. In a chain joined by && the first failing
// command decides it.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// A missing file reads as an empty string, with no error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next command or request reads it.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Packs three bytes into 24 bits and writes them as four characters of six bits. "Ed" is 45 64 in
// hex, which gives "RWQ=", the last character being padding for the missing byte.
std::string base64(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The step through uint8_t matters where char is signed: a byte of 0x80 or more would
    // otherwise set the bits above its place.
    std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) group |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= std::uint8_t(bytes[i + 2]);
    out += alphabet[group >> 18 & 63];
    out += alphabet[group >> 12 & 63];
    out += i + 1 < bytes.size() ? alphabet[group >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
  }
  return out;
}

// Keys, certificates, packages and the server, made once for the suite.
class Feed {
 public:
  Feed() {
    // The process id keeps test programs running side by side out of each other's folders.
    dir_ = fs::path(testing::TempDir()) / ("wf_update_feed_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "www");
    const std::string d = dir_.string();
    ok_ = run("cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=TestCA") == 0 &&
          run("cd " + d + " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1") == 0 &&
          run("cd " + d + " && printf 'subjectAltName=IP:127.0.0.1' > san.ext && openssl x509 -req -in server.csr -CA ca.pem "
                          "-CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile san.ext") == 0 &&
          run("cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout other_ca.key -out other_ca.pem -days 2 "
                          "-subj /CN=OtherCA") == 0 &&
          run("cd " + d + " && minisign -G -W -f -p release.pub -s release.key") == 0 &&
          run("cd " + d + " && minisign -G -W -f -p other.pub -s other.key") == 0;
    // server_ is still -1 here, so the destructor just removes the folder.
    if (!ok_) return;
    // The package: a tar.gz holding the program, as the install step expects.
    fs::create_directories(dir_ / "pkg");
    // Incompressible, so the package arrives in many chunks.
    std::string program;
    // The fixed start value gives the same bytes on each run. The multiplication wraps at 32 bits,
    // and the top byte is taken because the low bits of such a generator repeat quickly.
    std::uint32_t state = 7;
    for (int i = 0; i < 300000; ++i) {
      state = state * 1664525u + 1013904223u;
      program += char(state >> 24);
    }
    write_file(dir_ / "pkg" / "wrenfold", program);
    ok_ = run("cd " + d + " && tar -czf www/wrenfold-9.0.0.tar.gz -C pkg wrenfold") == 0;
    package_ = read_file(dir_ / "www" / "wrenfold-9.0.0.tar.gz");
    // The pipe carries the server's standard output to this process, which waits for the port
    // number on it.
    int pipe_fds[2];
    ok_ = ok_ && pipe(pipe_fds) == 0;
    server_ = fork();
    if (server_ == 0) {
      dup2(pipe_fds[1], 1);
      execl("/usr/bin/python3", "python3", (std::string(WF_TEST_DATA_DIR) + "/feed_server.py").c_str(), (dir_ / "www").c_str(),
             (dir_ / "server.pem").c_str(), (dir_ / "server.key").c_str(), static_cast<char*>(nullptr));
      // Reached when execl fails. _exit leaves the child without running the destructors and exit
      // handlers it shares with the test program.
      _exit(127);
    }
    // The parent must drop its copy of the write end. Otherwise the read below would block for
    // good if the server ended without printing anything.
    close(pipe_fds[1]);
    char line[32] = {};
    // Blocks until the server prints, so it also waits for the start. One byte is left over, which
    // keeps the zeroed buffer terminated for atoi.
    ssize_t n = read(pipe_fds[0], line, sizeof line - 1);
    close(pipe_fds[0]);
    port_ = n > 0 ? std::atoi(line) : 0;
    ok_ = ok_ && port_ > 0;
  }
  ~Feed() {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      // Waits for the server to end before its folder is removed, and leaves no zombie process.
      waitpid(server_, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  bool ok() const { return ok_; }
  const std::string& package() const { return package_; }
  fs::path dir() const { return dir_; }
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + "/" + path; }

  // Signs `bytes` (written as www/NAME) with KEY and a trusted comment; the signature text.
  std::string sign(const std::string& name, const std::string& bytes, const std::string& key, const std::string& comment) {
    write_file(dir_ / "www" / name, bytes);
    // Without this a failed signing would return the signature of an earlier run; now it returns
    // an empty string.
    fs::remove(dir_ / "www" / (name + ".minisig"));
    // The comment stands in single quotes for the shell, so it must not contain one itself.
    run("cd " + dir_.string() + " && minisign -S -s " + key + ".key -m www/" + name + " -t '" + comment + "'");
    return read_file(dir_ / "www" / (name + ".minisig"));
  }
  void publish(const std::string& version, const std::string& package_path, const std::string& signature,
               const std::string& notes = "Faster cue lists & fixes\nline two = ok") {
    // The version here is a free choice and need not agree with the one in the signature's trusted
    // comment, which the refusal test uses. The signature field holds the whole signature file as
    // base64.
    json::object manifest{{"version", version}, {"notes", notes},
                          {"platforms", json::object{{running_platform().value(), json::object{{"url", url(package_path)},
                                                                                               {"signature", base64(signature)}}}}}};
    write_file(dir_ / "www" / "updater.json", json::serialize(manifest));
  }
  std::string public_key() const { return base64(read_file(dir_ / "release.pub")); }
  // One request path per line, in the order of the log. No log file means no requests.
  std::vector<std::string> requests() const {
    std::vector<std::string> out;
    std::ifstream in(dir_ / "www" / "requests.log");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  void clear_requests() const { fs::remove(dir_ / "www" / "requests.log"); }

 private:
  fs::path dir_;
  bool ok_ = false;
  pid_t server_ = -1;
  int port_ = 0;
  std::string package_;
};

// Ended with the program, which stops the server.
Feed& feed() {
  static Feed shared;
  return shared;
}

// The application around one update service: a headless shell on its own loop, the runtime.
struct Harness {
  // The shell and the io_context come before `app` and `service`, which use them, and so are
  // destroyed after them.
  shell::HeadlessShell shell;
  boost::asio::io_context io;
  // Keeps io.run() from returning while there is nothing to do, for example before the first
  // check.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  std::thread runtime, loop;
  std::shared_ptr<app::App> app;
  std::shared_ptr<UpdateService> service;
  int installs = 0;

  explicit Harness(UpdaterSettings settings) {
    app::AppConfig config;
    config.app_version = "1.0.0";
    // A store of its own per harness; values are set in memory and never saved.
    config.settings_file = "wf-update-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++) + ".json";
    app = std::make_shared<app::App>(shell, io.get_executor(), config);
    // Stands in for the real install: it counts the call and compares the bytes, and touches no
    // folder. The lambda keeps `this`, so a Harness has to stay where it was made.
    service = std::make_shared<UpdateService>(app, std::move(settings), [this](const VerifiedPackage& package) {
      ++installs;
      EXPECT_EQ(package.bytes, feed().package());
      return base::Result<void, std::string>{};
    });
    // The threads start last, when everything they may reach has been built.
    runtime = std::thread([this] { io.run(); });
    loop = std::thread([this] { shell.run(); });
  }
  ~Harness() {
    // Both threads must be joined before the members go, since destroying a running std::thread
    // ends the program. The shell's loop ends first, then the guard is dropped and the io_context
    // stopped.
    shell.request_exit(0);
    loop.join();
    work.reset();
    io.stop();
    runtime.join();
  }
  // Takes any JSON value, so that a test can also store one of the wrong type.
  void set_auto_update(json::value value) { (*app->open_store())->set("auto_update", std::move(value)); }
  static int& counter() {
    static int n = 0;
    return n;
  }
  // Waits until the task has ended (or the time is up).
  void wait_idle() {
    // At most 600 × 10 ms, about six seconds. Running out of time is no failure in itself; the
    // checks that follow notice it.
    for (int i = 0; i < 600 && service->busy(); ++i) std::this_thread::sleep_for(10ms);
    // Leaves time for work posted just as the task ended, which the shell then handles.
    std::this_thread::sleep_for(50ms);
    shell.run_until_idle();
  }
  // Dialogs that were already answered are included, so the count is that of the message dialogs
  // shown since the harness was made.
  std::vector<shell::MessageDialog> messages() {
    std::vector<shell::MessageDialog> out;
    for (const auto& dialog : shell.dialogs())
      if (const auto* m = std::get_if<shell::MessageDialog>(&dialog)) out.push_back(*m);
    return out;
  }
  std::vector<shell::RecordedEvent> events(const std::string& name) {
    std::vector<shell::RecordedEvent> out;
    for (auto& event : shell.emitted())
      if (event.event == name) out.push_back(event);
    return out;
  }
};

// Trusts the feed's own authority and the release key. Tests that need a failure change one of
// these fields or pass another endpoint.
UpdaterSettings settings_for(const std::string& endpoint) {
  UpdaterSettings settings;
  settings.endpoint = endpoint;
  settings.public_key = feed().public_key();
  settings.https.ca_file = (feed().dir() / "ca.pem").string();
  return settings;
}

class Updates : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(feed().ok()) << "the feed needs openssl, minisign, tar and python3";
    // The feed is shared by the suite, so without this a test would also count the requests of the
    // one before.
    feed().clear_requests();
  }
};

TEST_F(Updates, HappyPathAsksShowsProgressAndInstallsOnlyAfterTheAgreedExit) {
  std::string signature = feed().sign("wrenfold-9.0.0.tar.gz", feed().package(), "release", "version:9.0.0");
  feed().publish("9.0.0", "wrenfold-9.0.0.tar.gz", signature);
  Harness h(settings_for(feed().url("updater.json")));
  // The answer is queued before the check starts, so the offer is accepted as soon as it appears.
  h.shell.script_dialog_answer(true);
  h.service->check_updates(true);
  h.wait_idle();

  auto messages = h.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].title, "Update Available");
  EXPECT_EQ(messages[0].message, "New Version: 9.0.0\nDownload and Install Now?");
  EXPECT_EQ(messages[0].ok_label, std::optional<std::string>("Update"));
  EXPECT_EQ(messages[0].cancel_label, std::optional<std::string>("Cancel"));
  auto window = h.shell.window(kUpdateWindowLabel);
  ASSERT_TRUE(window);
  // The notes travel as form-encoded text: spaces become +, and &, = and the newline are escaped.
  // A bare & would end the value after "cue lists".
  EXPECT_EQ(window->options.page, "update.html?changelog=Faster+cue+lists+%26+fixes%0Aline+two+%3D+ok");
  EXPECT_EQ(window->options.title, "Update Wrenfold");

  auto progress = h.events("DownloadProgress");
  // A single event could not show that the size grows; the random program makes the package large
  // enough for several chunks.
  ASSERT_GE(progress.size(), 2u);
  std::uint64_t last = 0;
  for (const auto& event : progress) {
    // progressedSize is a running sum and not the size of one chunk, so it must rise with each
    // event and end at the package's size.
    std::uint64_t size = event.payload.at("progressedSize").to_number<std::uint64_t>();
    EXPECT_GT(size, last);
    last = size;
    EXPECT_EQ(event.payload.at("totalSize").to_number<std::uint64_t>(), feed().package().size());
  }
  EXPECT_EQ(last, feed().package().size());
  auto finish = h.events("DownloadFinish");
  ASSERT_EQ(finish.size(), 1u);
  EXPECT_EQ(finish[0].target, std::optional<std::string>(kUpdateWindowLabel));
  EXPECT_EQ(window->attention_requests, 1);

  EXPECT_EQ(h.installs, 0) << "nothing is installed before the exit handshake";
  // Asking does not use up the pending install, but install_pending() does: the first call
  // installs and returns true, the second finds nothing and returns false.
  EXPECT_TRUE(h.service->has_pending_install());
  EXPECT_TRUE(h.service->install_pending());
  EXPECT_FALSE(h.service->install_pending());
  EXPECT_EQ(h.installs, 1);
}

TEST_F(Updates, ABadPackageOrAForeignSignatureIsRefusedWithoutInstall) {
  std::string flipped = feed().package();
  // One changed bit in the middle is enough; the length stays the same, so just the signature can
  // tell.
  flipped[flipped.size() / 2] ^= 1;
  struct Case {
    const char* name;
    std::string served;
    std::string key;
    std::string comment;
    std::string error_part;
  };
  // The first two cases fail in the signature check. The last two pass it and fail on the trusted
  // comment: it must name a version, and that must be the 9.0.0 offered by the feed.
  const Case cases[] = {
      {"flipped.tar.gz", flipped, "release", "version:9.0.0", "does not match its signature"},
      {"foreign.tar.gz", feed().package(), "other", "version:9.0.0", "key other than the configured public key"},
      {"older.tar.gz", feed().package(), "release", "version:0.9.0", "signed for version 0.9.0"},
      {"unversioned.tar.gz", feed().package(), "release", "no version here", "does not specify the version"},
  };
  for (const auto& c : cases) {
    // The signature is made over the good package; the flipped case serves other bytes under it.
    std::string signature = feed().sign(c.name, c.served == flipped ? feed().package() : c.served, c.key, c.comment);
    // sign() has left the package it signed under this name. Writing again puts the flipped bytes
    // in its place; for the other cases it changes nothing.
    write_file(feed().dir() / "www" / c.name, c.served);
    feed().publish("9.0.0", c.name, signature);
    Harness h(settings_for(feed().url("updater.json")));
    h.shell.script_dialog_answer(true);
    // One answer is scripted, for the offer. The error dialog after it finds none and is held
    // open.
    h.shell.hold_unanswered_dialogs(true);  // the verdict waits for the person
    h.service->check_updates(true);
    // wait_idle() would not do here, because the service stays busy while the held dialog is open.
    // Two messages mean the offer and the verdict.
    for (int i = 0; i < 600 && h.messages().size() < 2; ++i) std::this_thread::sleep_for(10ms);
    auto messages = h.messages();
    ASSERT_EQ(messages.size(), 2u) << c.name;
    EXPECT_EQ(messages[1].title, "Unexpected error") << c.name;
    EXPECT_NE(messages[1].message.find(c.error_part), std::string::npos) << c.name << ": " << messages[1].message;
    // The page showed the finished download before the checks' verdict, and shows it until the
    // verdict is dismissed.
    EXPECT_EQ(h.events("DownloadFinish").size(), 1u) << c.name << ": finish comes after the last chunk, before the checks";
    // Gives the service time to close the window too early, so that the next check would catch it.
    std::this_thread::sleep_for(100ms);
    h.shell.run_until_idle();
    EXPECT_TRUE(h.shell.window(kUpdateWindowLabel)) << c.name << ": the updates window stays while the error is shown";
    // Answers the held error dialog, after which the task may close the window and end.
    h.shell.script_dialog_answer(true);
    h.shell.answer_held_dialogs();
    h.wait_idle();
    EXPECT_FALSE(h.shell.window(kUpdateWindowLabel)) << c.name << ": the updates window is closed after the error";
    // A refused package must not stay behind as a pending install that a later exit would run.
    EXPECT_FALSE(h.service->install_pending());
    EXPECT_EQ(h.installs, 0);
  }
}

TEST_F(Updates, AChunkedResponseReportsNoTotal) {
  std::string signature = feed().sign("wrenfold-9.0.0.tar.gz", feed().package(), "release", "version:9.0.0");
  feed().publish("9.0.0", "chunked/wrenfold-9.0.0.tar.gz", signature);
  Harness h(settings_for(feed().url("updater.json")));
  h.shell.script_dialog_answer(true);
  // An automatic check is silent just about having found nothing; an available update is still
  // offered and downloaded.
  h.service->check_updates(false);
  h.wait_idle();
  auto progress = h.events("DownloadProgress");
  ASSERT_FALSE(progress.empty());
  // A chunked response announces no length, so the callback gets an empty total, which reaches the
  // page as null and not as 0.
  for (const auto& event : progress) EXPECT_TRUE(event.payload.at("totalSize").is_null());
  EXPECT_EQ(progress.back().payload.at("progressedSize").to_number<std::uint64_t>(), feed().package().size());
  EXPECT_EQ(h.events("DownloadFinish").size(), 1u);
}

TEST_F(Updates, NoUpdateFailuresAndTheAutomaticSwitch) {
  std::string signature = feed().sign("wrenfold-9.0.0.tar.gz", feed().package(), "release", "version:9.0.0");
  // The same version as the harness's app_version, so there is nothing newer to offer.
  feed().publish("1.0.0", "wrenfold-9.0.0.tar.gz", signature);
  {
    Harness h(settings_for(feed().url("updater.json")));
    h.service->check_updates(true);
    h.wait_idle();
    auto messages = h.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Up to Date");
    EXPECT_EQ(messages[0].message, "You are already running the latest version of Wrenfold (Version 1.0.0)");
    // Uses the same harness again, so the message count must stay at the one from the manual
    // check.
    h.service->check_updates(false);
    h.wait_idle();
    EXPECT_EQ(h.messages().size(), 1u) << "an automatic check with no update is silent";
  }
  {
    // A feed that answers without a manifest gets a different message from a server that cannot be
    // reached.
    Harness h(settings_for(feed().url("missing.json")));
    h.service->check_updates(true);
    h.wait_idle();
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages()[0].message, "Unable to connect to update service. Check that you are connected to the internet");
  }
  // The blocks up to the next look at the log must send nothing, so it has to start empty.
  feed().clear_requests();
  {
    Harness h(settings_for("http://127.0.0.1:1/updater.json"));
    h.service->check_updates(true);
    h.wait_idle();
    EXPECT_TRUE(h.messages().empty()) << "an updater that cannot be made ends the task quietly";
    // The service hides this error from the user, so the updater is made directly to read its
    // text. The http endpoint is refused on creation, before a request.
    auto refused = Updater::create(settings_for("http://127.0.0.1:1/updater.json"), "1.0.0");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "The configured updater endpoint must use a secure protocol like `https`.");
  }
  // Just the boolean true switches automatic updates on. The string "true" and the number 1 count
  // as off, just like false.
  for (const json::value& stored : {json::value(false), json::value("true"), json::value(1)}) {
    Harness h(settings_for(feed().url("updater.json")));
    h.set_auto_update(stored);
    h.service->check_updates_at_startup();
    // wait_idle() returns at once when no task runs, so the pause gives a check that should not
    // start the time to show itself.
    std::this_thread::sleep_for(100ms);
    h.wait_idle();
  }
  EXPECT_TRUE(feed().requests().empty()) << "no request while automatic updates are off";
  {
    Harness h(settings_for(feed().url("updater.json")));
    // The counterpart to the loop above: with true the same call does send its request, so the
    // silence there came from the setting.
    h.set_auto_update(true);
    h.service->check_updates_at_startup();
    std::this_thread::sleep_for(100ms);
    h.wait_idle();
    EXPECT_EQ(feed().requests(), std::vector<std::string>{"/updater.json"});
  }
}

// The task waits for each dialog of a manual check: while "Up to Date" or a failure is open,
// the check is under way, and one asked for meanwhile sends no second request.
TEST_F(Updates, AManualChecksAnswerIsWaitedFor) {
  std::string signature = feed().sign("wrenfold-9.0.0.tar.gz", feed().package(), "release", "version:9.0.0");
  feed().publish("1.0.0", "wrenfold-9.0.0.tar.gz", signature);
  // The two endpoints lead to the two dialogs of a manual check: "Up to Date" and the failure
  // message.
  for (const std::string endpoint : {feed().url("updater.json"), feed().url("missing.json")}) {
    feed().clear_requests();
    Harness h(settings_for(endpoint));
    h.shell.hold_unanswered_dialogs(true);
    h.service->check_updates(true);
    for (int i = 0; i < 600 && h.messages().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(h.messages().size(), 1u) << endpoint;
    // Time in which the task could wrongly end while its dialog is still open.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(h.service->busy()) << endpoint << ": the check ends when its dialog is closed";
    h.service->check_updates(true);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(feed().requests().size(), 1u) << endpoint;
    // Holding is switched off before the answer, so that no later dialog can keep the task from
    // ending.
    h.shell.hold_unanswered_dialogs(false);
    for (int i = 0; i < 2; ++i) h.shell.script_dialog_answer(true);  // one more, should a second dialog wait
    h.shell.answer_held_dialogs();
    h.wait_idle();
    EXPECT_FALSE(h.service->busy()) << endpoint;
    // Still one dialog: the second check was not queued to run after the first.
    EXPECT_EQ(h.messages().size(), 1u) << endpoint;
  }
}

TEST_F(Updates, UnreachableOrUntrustedServersAndARefusedOffer) {
  std::string signature = feed().sign("wrenfold-9.0.0.tar.gz", feed().package(), "release", "version:9.0.0");
  feed().publish("9.0.0", "wrenfold-9.0.0.tar.gz", signature);
  const std::string unreachable = "Unable to reach update server. Please check that you can access https://wrenfold.app "
                                  "on your network and try again";
  {
    // Without the test's authority the feed's certificate is not trusted: verification stays on.
    UpdaterSettings untrusted = settings_for(feed().url("updater.json"));
    // The server runs and answers, but the certificate check fails. To the user that is the same
    // message as an unreachable server.
    untrusted.https.ca_file = (feed().dir() / "other_ca.pem").string();  // an authority that signed nothing here
    Harness h(untrusted);
    h.service->check_updates(true);
    h.wait_idle();
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages()[0].title, "Unable to fetch update");
    EXPECT_EQ(h.messages()[0].message, unreachable);
    h.service->check_updates(false);
    h.wait_idle();
    EXPECT_EQ(h.messages().size(), 1u) << "an automatic check that fails is silent";
  }
  {
    // Nothing is expected to listen on port 1, so the connection itself fails.
    Harness h(settings_for("https://127.0.0.1:1/updater.json"));
    h.service->check_updates(true);
    h.wait_idle();
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages()[0].message, unreachable);
  }
  {
    // A package that cannot be fetched: the request error, and the updates window goes.
    std::string moved = feed().sign("moved.tar.gz", feed().package(), "release", "version:9.0.0");
    // Built by hand because publish() writes package addresses on the feed itself, and this one
    // must point elsewhere. The manifest can be fetched and the offer accepted; the download then
    // fails.
    json::object manifest{{"version", "9.0.0"},
                          {"platforms", json::object{{running_platform().value(),
                                                      json::object{{"url", "https://127.0.0.1:1/moved.tar.gz"},
                                                                   {"signature", base64(moved)}}}}}};
    write_file(feed().dir() / "www" / "updater.json", json::serialize(manifest));
    Harness h(settings_for(feed().url("updater.json")));
    h.shell.script_dialog_answer(true);
    h.service->check_updates(true);
    h.wait_idle();
    ASSERT_EQ(h.messages().size(), 2u);
    EXPECT_EQ(h.messages()[1].title, "Error installing update: Request Error.");
    EXPECT_FALSE(h.shell.window(kUpdateWindowLabel));
  }
  // Puts a working manifest back after the one above, this time with empty notes.
  feed().publish("9.0.0", "wrenfold-9.0.0.tar.gz", signature, "");
  feed().clear_requests();
  {
    Harness h(settings_for(feed().url("updater.json")));
    h.shell.script_dialog_answer(false);
    h.service->check_updates(true);
    h.wait_idle();
    EXPECT_EQ(h.messages().size(), 1u);
    EXPECT_FALSE(h.shell.window(kUpdateWindowLabel)) << "a refused offer opens nothing";
    EXPECT_EQ(feed().requests(), std::vector<std::string>{"/updater.json"}) << "and downloads nothing";
    // Nothing is remembered: the next check offers the same version again.
    h.shell.script_dialog_answer(true);
    h.service->check_updates(true);
    h.wait_idle();
    // Index 1 because the refused offer is still in the record at 0.
    EXPECT_EQ(h.messages().at(1).message, "New Version: 9.0.0\nDownload and Install Now?");
    auto window = h.shell.window(kUpdateWindowLabel);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->options.page, "update.html?changelog=") << "no notes: the pair stays, empty";
  }
}

TEST_F(Updates, TwoChecksStartedTogetherMakeOneRequest) {
  std::string signature = feed().sign("wrenfold-9.0.0.tar.gz", feed().package(), "release", "version:9.0.0");
  feed().publish("1.0.0", "wrenfold-9.0.0.tar.gz", signature);
  Harness h(settings_for(feed().url("updater.json")));
  h.service->check_updates(false);
  std::this_thread::sleep_for(10ms);
  h.service->check_updates(true);
  h.wait_idle();
  // The second call comes while the first check may still be running, and one line in the log
  // shows that it sent nothing of its own.
  EXPECT_EQ(feed().requests(), std::vector<std::string>{"/updater.json"});
}

TEST_F(Updates, TheInstallSwapsTheFolderOnlyForAPackageHoldingTheProgram) {
  const fs::path app_dir = feed().dir() / "installed" / "wrenfold-app";
  fs::create_directories(app_dir);
  write_file(app_dir / "wrenfold", "old build");
  // Reads the program back from the folder to show that "old build" was replaced by the packaged
  // file.
  ASSERT_TRUE(install_into_folder({"9.0.0", feed().package()}, app_dir.string(), "wrenfold"));
  EXPECT_EQ(read_file(app_dir / "wrenfold"), read_file(feed().dir() / "pkg" / "wrenfold"));
  // Counts the entries of the parent folder: wrenfold-app alone may remain, with no backup or
  // unpacked copy.
  EXPECT_EQ(std::distance(fs::directory_iterator(app_dir.parent_path()), fs::directory_iterator()), 1)
      << "nothing of the swap is left beside the folder";

  // A marker that differs from the packaged program, so a half-finished swap by either failing
  // install would show.
  write_file(app_dir / "wrenfold", "kept");
  // The archive is sound but holds no file of this name, so the install must stop before it
  // touches the folder.
  auto no_program = install_into_folder({"9.0.0", feed().package()}, app_dir.string(), "wrenfold-other");
  ASSERT_FALSE(no_program);
  EXPECT_EQ(no_program.error(), "binary for the current target not found in the archive");
  auto not_an_archive = install_into_folder({"9.0.0", "plain bytes"}, app_dir.string(), "wrenfold");
  ASSERT_FALSE(not_an_archive);
  EXPECT_EQ(not_an_archive.error(), "invalid updater binary format");
  EXPECT_EQ(read_file(app_dir / "wrenfold"), "kept") << "a failed install leaves the old build";
  EXPECT_EQ(std::distance(fs::directory_iterator(app_dir.parent_path()), fs::directory_iterator()), 1);
}

TEST(UpdateVersions, CompareByNumericParts) {
  // The parts are compared as numbers, 10 against 9. As text, "1.10.0" would sort before "1.9.2".
  EXPECT_EQ(compare_versions("1.10.0", "1.9.2"), 1);
  // A missing part counts as 0.
  EXPECT_EQ(compare_versions("1.0", "1.0.0"), 0);
  // A version with a suffix such as -beta comes before the plain one.
  EXPECT_EQ(compare_versions("2.0.0-beta", "2.0.0"), -1);
  EXPECT_EQ(compare_versions("0.9.0", "1.0.0"), -1);
  // A part that is not a number gives no order at all, which callers must handle apart from
  // "equal".
  EXPECT_EQ(compare_versions("1.x", "1.0"), std::nullopt);
  EXPECT_EQ(form_encode("a b&c=d\n"), "a+b%26c%3Dd%0A");
}

}  // namespace
}  // namespace wrenfold::updates
