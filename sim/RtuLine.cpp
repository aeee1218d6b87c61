/*
 * Serves Modbus RTU on a pseudo-terminal pair. Open creates the pair and, optionally, a symbolic
 * link to the terminal end; the caller then polls Fd with PollEvents, calls Service with the
 * returned events, and sleeps no longer than NextWake. Service feeds the bytes it reads to the
 * framer, which yields whole requests. Each request goes through the request handler, and its
 * reply is framed, possibly spoiled by the fault plan, given a due time and queued in the outbox,
 * then flushed to the controlling end. lastByte_, frameStart_ and frameBytes_ track the frame
 * being received, so the silence that ends a frame and, with a baud limit, the time the request
 * would take on a wire can both be honoured.
 */
#include "RtuLine.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "FaultPlan.h"
#include "RequestHandler.h"

namespace quenvar::sim {

// With a baud limit the outbox sends one byte per character time; a rate of 0 leaves it unpaced.
RtuLine::RtuLine(RequestHandler& handler, FaultPlan& faults, std::ostream& log)
    : handler_(handler),
      faults_(faults),
      log_(log),
      outbox_(faults.Get().baudLimit ? 1.0 / faults.CharacterSeconds() : 0.0) {}

RtuLine::~RtuLine() {
  if (!link_.empty()) {
    // Only the link this line made goes.
    std::array<char, 4096> target{};
    // readlink does not add a terminating zero, so the returned length bounds the compared string,
    // and the buffer keeps one byte spare.
    const ssize_t length = ::readlink(link_.c_str(), target.data(), target.size() - 1);
    if (length > 0 && path_ == std::string(target.data(), static_cast<std::size_t>(length))) ::unlink(link_.c_str());
  }
  if (terminal_ >= 0) ::close(terminal_);
  if (control_ >= 0) ::close(control_);
}

std::unique_ptr<RtuLine> RtuLine::Open(RequestHandler& handler, FaultPlan& faults, std::ostream& log,
                                       const std::string& linkPath, std::string* error) {
  const auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return std::unique_ptr<RtuLine>();
  };
  std::unique_ptr<RtuLine> line(new RtuLine(handler, faults, log));
  // Non-blocking mode lets ReadBytes read until nothing is left, and lets Flush see EAGAIN instead
  // of stalling the loop.
  line->control_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  std::array<char, 128> name{};
  if (line->control_ < 0 || ::grantpt(line->control_) != 0 || ::unlockpt(line->control_) != 0 ||
      ::ptsname_r(line->control_, name.data(), name.size()) != 0) {
    return fail("no pseudo-terminal");
  }
  line->path_ = name.data();
  line->terminal_ = ::open(line->path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line->terminal_ < 0) return fail("cannot open " + line->path_);
  // Raw until a master sets the line up; a master that closes the port puts this back.
  termios settings{};
  if (::tcgetattr(line->terminal_, &settings) == 0) {
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B38400);
    ::tcsetattr(line->terminal_, TCSANOW, &settings);
  }
  if (!linkPath.empty()) {
    struct stat existing {};
    // An existing file or directory at the path is reported and left alone; only a symbolic link
    // is replaced.
    if (::lstat(linkPath.c_str(), &existing) == 0) {
      if (!S_ISLNK(existing.st_mode)) {
        errno = EEXIST;
        return fail(linkPath + " exists and is not a symbolic link");
      }
      ::unlink(linkPath.c_str());
    }
    // On this failure the partly built line is destroyed: its destructor closes both descriptors,
    // and since link_ is still empty, no link is touched.
    if (::symlink(line->path_.c_str(), linkPath.c_str()) != 0) return fail("cannot make the link " + linkPath);
    line->link_ = linkPath;
  }
  return line;
}

short RtuLine::PollEvents() const { return static_cast<short>(POLLIN | (blocked_ ? POLLOUT : 0)); }

std::optional<Outbox::Clock::time_point> RtuLine::NextWake(Outbox::Clock::time_point now) const {
  std::optional<Outbox::Clock::time_point> wake = outbox_.NextDue(now);
  // While a frame is partly received, the loop must also wake when the silence after the last byte
  // runs out, so that LineQuiet can end the frame.
  if (framer_.IsPending()) {
    const auto quiet = lastByte_ + std::chrono::duration_cast<Outbox::Clock::duration>(
                                       std::chrono::duration<double>(faults_.SilenceSeconds()));
    if (!wake || quiet < *wake) wake = quiet;
  }
  return wake;
}

void RtuLine::NoteDropped() {
  ++damaged_;
  // Only the first kMaxDropLogLines drops are logged, and the last of those says that later ones
  // are only counted; Summary reports the total.
  if (damaged_ <= kMaxDropLogLines) {
    log_ << "rtu " << path_ << ": frame thrown away (bad CRC or length)"
         << (damaged_ == kMaxDropLogLines ? "; further ones are only counted" : "") << std::endl;
  }
}

void RtuLine::Answer(const MbusRtuSlaveFramer::Request& request, Outbox::Clock::time_point now) {
  ++requests_;
  std::array<std::uint8_t, MbusSlaveProtocol::kMaxPdu> reply{};
  std::size_t length = 0;
  const RequestHandler::Outcome outcome = handler_.Handle(request.unit, request.Pdu(), reply, length);
  // A dropped request was still carried out by the handler; only its reply is missing.
  if (outcome == RequestHandler::Outcome::Dropped) ++dropped_;
  if (outcome == RequestHandler::Outcome::OtherUnit) ++ignored_;
  if (outcome != RequestHandler::Outcome::Reply) return;
  // The request has already been executed at this point; only its reply is withheld, and it is
  // counted as busy.
  if (outbox_.Pending() >= kMaxPendingReplies) {
    ++busy_;
    return;
  }
  ++replies_;
  std::array<std::uint8_t, MbusRtuSlaveFramer::kMaxFrame> frame{};
  const std::size_t size = MbusRtuSlaveFramer::BuildFrame(request.unit, std::span(reply).first(length), frame);
  // Flipping every bit of the frame's last byte, which is part of the CRC, always makes the CRC
  // check fail.
  if (faults_.CorruptCrc()) frame[size - 1] ^= 0xFF;

  const FaultPlan::Settings& settings = faults_.Get();
  Outbox::Clock::time_point due = now;
  if (settings.baudLimit) {
    // The request has not fully arrived before its last character has, and the reply waits
    // for the silence that ends a frame.
    const double arrived = static_cast<double>(frameBytes_) * faults_.CharacterSeconds();
    const double silence = 3.5 * faults_.CharacterSeconds();
    due = std::max(now, frameStart_ + std::chrono::duration_cast<Outbox::Clock::duration>(
                                          std::chrono::duration<double>(arrived + silence)));
  }
  // The fault delay comes on top of the pacing and also applies without a baud limit.
  due += std::chrono::milliseconds(settings.delayMs);
  outbox_.Push(std::vector<std::uint8_t>(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(size)), due);
}

void RtuLine::ReadBytes(Outbox::Clock::time_point now) {
  std::array<std::uint8_t, MbusRtuSlaveFramer::kMaxFrame> chunk{};
  MbusRtuSlaveFramer::Request request;
  for (;;) {
    // Reads until the descriptor returns nothing or would block, so one POLLIN drains everything
    // the master has sent so far.
    const ssize_t got = ::read(control_, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    // The first bytes after an idle framer start a new frame; all bytes from one read share the
    // same `now`.
    if (!framer_.IsPending()) {
      frameStart_ = now;
      frameBytes_ = 0;
    }
    frameBytes_ += static_cast<std::size_t>(got);
    lastByte_ = now;
    framer_.Append(std::span(chunk).first(static_cast<std::size_t>(got)));
    for (;;) {
      const MbusRtuSlaveFramer::Result result = framer_.Next(request);
      if (result == MbusRtuSlaveFramer::Result::None) break;
      if (result == MbusRtuSlaveFramer::Result::Dropped) {
        NoteDropped();
        continue;
      }
      Answer(request, now);
      // Timing for any following frame starts afresh from this read.
      frameStart_ = now;
      frameBytes_ = 0;
    }
  }
}

void RtuLine::FlushOutput(Outbox::Clock::time_point now) {
  // At most two tries. If the first fails, unread input at the terminal end is discarded; if the
  // second fails, the front reply is given up.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Outbox::Status status = outbox_.Flush(control_, now);
    if (status != Outbox::Status::Blocked && status != Outbox::Status::Failed) {
      blocked_ = false;
      return;
    }
    // Nobody reads the line: what is sent goes nowhere, as on a cable without a master.
    if (attempt == 0) {
      ::tcflush(terminal_, TCIFLUSH);
    } else {
      // Giving up the front reply keeps one stuck reply from holding back every later one.
      outbox_.DropFront();
    }
  }
  blocked_ = false;
}

void RtuLine::Service(short revents, Outbox::Clock::time_point now) {
  if (revents & POLLIN) ReadBytes(now);
  // A pending frame whose line has been quiet for the silence time is handed to the framer as
  // ended; this is the moment NextWake scheduled.
  if (framer_.IsPending() && std::chrono::duration<double>(now - lastByte_).count() >= faults_.SilenceSeconds()) {
    MbusRtuSlaveFramer::Request request;
    const MbusRtuSlaveFramer::Result result = framer_.LineQuiet(request);
    if (result == MbusRtuSlaveFramer::Result::Dropped) NoteDropped();
    if (result == MbusRtuSlaveFramer::Result::Frame) Answer(request, now);
  }
  // Output is flushed on every call, whether woken by input or by a timer, so due replies go out
  // even when nothing was read.
  FlushOutput(now);
}

std::string RtuLine::Summary() const {
  // The optional counts appear only when they are nonzero.
  std::string line = "rtu " + path_ + ": " + std::to_string(requests_) + " requests, " + std::to_string(replies_) +
                     " replies";
  if (dropped_ > 0) line += ", " + std::to_string(dropped_) + " dropped on purpose";
  if (ignored_ > 0) line += ", " + std::to_string(ignored_) + " for other units";
  if (damaged_ > 0) line += ", " + std::to_string(damaged_) + " damaged frames thrown away";
  if (busy_ > 0) line += ", " + std::to_string(busy_) + " unanswered while busy";
  return line;
}

}  // namespace quenvar::sim
