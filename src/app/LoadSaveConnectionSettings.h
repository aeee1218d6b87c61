#pragma once

namespace quenvar {

class CControllerModbus;
class Settings;

// Hands the stored connection settings to the controller (load) or stores the controller's
// (save). Loading gives the protocol's own settings last, so that the controller ends on the
// stored protocol; a protocol other than TCP (0) and RTU (1) gives it neither, and it keeps
// what it had. The unit address and the modem flag are handed over in every case.
void LoadSaveConnectionSettings(Settings& settings, CControllerModbus& controller, bool load);

}  // namespace quenvar
