#pragma once

namespace quenvar {

// What the enabling of the commands depends on.
struct CommandContext {
  bool connected = false;
  // The filter's identification could not be read on connecting.
  bool deviceIdUnreadable = false;
  // The active window has a view that refreshes its values.
  bool viewRefreshes = false;
};

// When each menu and toolbar command may be chosen. Commands whose feature this version
// does not have yet are offered disabled (see IsAvailable).
class CommandRules {
 public:
  // The enabling rule of a command; unknown ids are disabled.
  static bool IsEnabled(int command, const CommandContext& context);
  // Whether this version carries out the command at all.
  static bool IsAvailable(int command);
};

}  // namespace quenvar
