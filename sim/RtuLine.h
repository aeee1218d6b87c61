#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "Outbox.h"
#include "modbus/MbusRtuSlaveFramer.h"

namespace quenvar::sim {

class FaultPlan;
class RequestHandler;

// Modbus RTU on a pseudo-terminal: the master opens the terminal end (Path()) as its serial
// port; the simulator reads and writes the controlling end. The simulator keeps the terminal
// end open itself, so that the line survives masters coming and going.
class RtuLine {
 public:
  // Null, with `error` set, when no pseudo-terminal can be had or the link cannot be made.
  // A non-empty `linkPath` becomes a symbolic link to the terminal end (an existing
  // symbolic link there is replaced).
  static std::unique_ptr<RtuLine> Open(RequestHandler& handler, FaultPlan& faults, std::ostream& log,
                                       const std::string& linkPath, std::string* error);
  ~RtuLine();
  RtuLine(const RtuLine&) = delete;
  RtuLine& operator=(const RtuLine&) = delete;

  const std::string& Path() const { return path_; }
  int Fd() const { return control_; }
  short PollEvents() const;
  std::optional<Outbox::Clock::time_point> NextWake(Outbox::Clock::time_point now) const;
  void Service(short revents, Outbox::Clock::time_point now);
  std::string Summary() const;
  // Log lines for frames thrown away are capped; this says how many are written.
  static constexpr int kMaxDropLogLines = 100;
  // A line that is flooded with requests while replies wait (a long --delay) answers no more
  // than this many of them, as a busy device would.
  static constexpr std::size_t kMaxPendingReplies = 16;

 private:
  RtuLine(RequestHandler& handler, FaultPlan& faults, std::ostream& log);
  void ReadBytes(Outbox::Clock::time_point now);
  void Answer(const MbusRtuSlaveFramer::Request& request, Outbox::Clock::time_point now);
  void NoteDropped();
  void FlushOutput(Outbox::Clock::time_point now);

  RequestHandler& handler_;
  FaultPlan& faults_;
  std::ostream& log_;
  int control_ = -1;
  int terminal_ = -1;
  std::string path_;
  std::string link_;
  MbusRtuSlaveFramer framer_;
  Outbox outbox_;
  bool blocked_ = false;
  Outbox::Clock::time_point lastByte_{};
  Outbox::Clock::time_point frameStart_{};
  std::size_t frameBytes_ = 0;
  std::uint64_t requests_ = 0;
  std::uint64_t replies_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t damaged_ = 0;
  std::uint64_t ignored_ = 0;
  std::uint64_t busy_ = 0;
};

}  // namespace quenvar::sim
