#pragma once

// Runs the filter simulator, build/bin/quenvar-sim, as a child process for a test: started
// with the arguments given, ready once it has printed its endpoints, stopped (SIGTERM) at the
// end of the test or killed (SIGKILL) to play a filter that dies.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quenvar::test {

class SimProcess {
 public:
  static constexpr int kReadyTimeoutMs = 10000;
  static constexpr int kStopTimeoutMs = 10000;

  // Starts the simulator with `arguments` and waits until it serves. Throws std::runtime_error,
  // with what the simulator wrote to stderr, when it does not become ready in time.
  explicit SimProcess(const std::vector<std::string>& arguments = {}) {
    char pattern[] = "/tmp/quenvar-sim-stderr-XXXXXX";
    const int errorFd = ::mkstemp(pattern);
    if (errorFd < 0) throw std::runtime_error("no file for the simulator's stderr");
    errorPath_ = pattern;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(errorFd);
      throw std::runtime_error("no pipe for the simulator's stdout");
    }
    output_ = out[0];

    const std::string program = QUENVAR_BIN_DIR "/quenvar-sim";
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(errorFd);
    if (spawned != 0) {
      pid_ = -1;
      Cleanup();
      throw std::runtime_error("cannot start " + program);
    }
    if (!AwaitReady()) {
      const std::string message = "the simulator did not become ready: " + ErrorOutput();
      Kill();
      Cleanup();
      throw std::runtime_error(message);
    }
  }

  ~SimProcess() {
    Stop();
    Cleanup();
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // "127.0.0.1:PORT" (the host it listens on when that is not all interfaces); empty without TCP.
  const std::string& TcpEndpoint() const { return tcpEndpoint_; }
  // The terminal end of its pseudo-terminal; empty without RTU.
  const std::string& RtuPath() const { return rtuPath_; }
  pid_t Pid() const { return pid_; }
  bool IsRunning() {
    Reap(false);
    return pid_ > 0;
  }

  // Ends it at once, as a filter that loses power.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    Reap(true);
  }

  // Asks it to stop (SIGTERM) and waits; its exit status, 128 + signal when a signal ended
  // it. Killed when it does not stop in time.
  int Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
      while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        Reap(false);
        if (pid_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      Kill();
    }
    return status_;
  }

  // Everything it has written to stderr so far.
  std::string ErrorOutput() const {
    std::ifstream in(errorPath_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  bool AwaitReady() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyTimeoutMs);
    std::string pending;
    for (;;) {
      std::size_t end;
      while ((end = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (line == "ready") return true;
        if (line.rfind("tcp ", 0) == 0) {
          const std::string endpoint = line.substr(4);
          const std::size_t colon = endpoint.rfind(':');
          const std::string host = endpoint.substr(0, colon);
          tcpEndpoint_ = (host == "0.0.0.0" ? "127.0.0.1" : host) + endpoint.substr(colon);
        } else if (line.rfind("rtu ", 0) == 0) {
          rtuPath_ = line.substr(4);
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd entry{output_, POLLIN, 0};
      const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char chunk[256];
      const ssize_t got = ::read(output_, chunk, sizeof chunk);
      if (got <= 0) return false;  // it ended before it was ready
      pending.append(chunk, static_cast<std::size_t>(got));
    }
  }

  void Reap(bool wait) {
    if (pid_ <= 0) return;
    int status = 0;
    pid_t done;
    do {
      done = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
    } else if (done < 0) {
      pid_ = -1;
    }
  }

  void Cleanup() {
    if (output_ >= 0) ::close(output_);
    output_ = -1;
    if (!errorPath_.empty()) ::unlink(errorPath_.c_str());
    errorPath_.clear();
  }

  pid_t pid_ = -1;
  int status_ = -1;
  int output_ = -1;
  std::string errorPath_;
  std::string tcpEndpoint_;
  std::string rtuPath_;
};

}  // namespace quenvar::test
