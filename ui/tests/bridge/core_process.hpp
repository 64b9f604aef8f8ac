// The test bridge's core: `wrenfold --headless` as a child process, spoken to in JSON lines.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/json.hpp>

namespace wrenfold::ui_test_bridge {

class CoreProcess {
 public:
  CoreProcess() = default;
  CoreProcess(const CoreProcess&) = delete;
  CoreProcess& operator=(const CoreProcess&) = delete;
  ~CoreProcess() { std::free(line_buffer_); }

  // `args` follow "--headless" (a show file to open, for example).
  bool start(const std::string& program, const std::vector<std::string>& args = {}) {
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--headless")};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    const pid_t bridge = getpid();
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // A bridge that is killed takes its core with it: a core left running would keep the
      // test's output open, and the test runner would wait on it for good.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != bridge) _exit(127);
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_core_ = fdopen(in[1], "w");
    from_core_ = fdopen(out[0], "r");
    return to_core_ && from_core_;
  }
  bool running() const { return to_core_ != nullptr; }

  void send(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (!to_core_) return;
    std::fputs(line.c_str(), to_core_);
    std::fputc('\n', to_core_);
    std::fflush(to_core_);
  }
  void send(const boost::json::object& record) { send(boost::json::serialize(record)); }
  // End of input: the core's exit request.
  void finish_input() {
    std::lock_guard lock(mutex_);
    if (to_core_) std::fclose(to_core_);
    to_core_ = nullptr;
  }
  // One line of the core's output without its newline; false at its end. Read whole, not a
  // character at a time: a large show's snapshot is a line of megabytes.
  bool read_line(std::string& line) {
    ssize_t length = getline(&line_buffer_, &line_capacity_, from_core_);
    if (length <= 0) {
      line.clear();
      return false;
    }
    if (line_buffer_[length - 1] == '\n') --length;
    line.assign(line_buffer_, static_cast<std::size_t>(length));
    return true;
  }
  // Its exit status; a core still running after ten seconds is killed.
  int wait() {
    if (pid_ <= 0) return 0;
    int status = 0;
    for (int i = 0; i < 1000 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }

 private:
  std::mutex mutex_;
  pid_t pid_ = -1;
  FILE* to_core_ = nullptr;
  FILE* from_core_ = nullptr;
  char* line_buffer_ = nullptr;
  std::size_t line_capacity_ = 0;
};

}  // namespace wrenfold::ui_test_bridge
