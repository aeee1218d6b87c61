/*
 * Turns command-line words into SimOptions fields, one option at a time in the given order, and
 * holds the help text. An option that takes a value consumes the next word, and numbers must be
 * whole decimals within a fixed range. The first missing value, bad number or unknown option stops
 * parsing and leaves a message in `error`. Repeating an option overwrites the earlier value,
 * except for --exception, which accumulates. Fields that no option names keep whatever they held
 * before the call.
 */
#include "SimOptions.h"

#include <charconv>

namespace quenvar::sim {

namespace {

// A whole decimal number within [low, high].
bool ParseNumber(const std::string& text, long low, long high, long& value) {
  // from_chars accepts a leading minus sign but no plus sign or spaces, and requiring stop == end
  // rejects trailing text such as "12ms".
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // A value too large for long gives result_out_of_range and fails just like one outside [low,
  // high].
  return error == std::errc() && stop == end && !text.empty() && value >= low && value <= high;
}

}  // namespace

std::string SimOptions::Usage() {
  return R"(Usage: quenvar-sim [OPTION]...
A simulated active harmonic filter: a Modbus slave on TCP and on a pseudo-terminal.
Once it serves it prints "tcp HOST:PORT" and "rtu PATH" for its endpoints, then "ready".
It stops on SIGINT or SIGTERM. Connections and errors are logged to stderr.

Endpoints (without --tcp and --rtu: TCP on 127.0.0.1:1502; both may be given):
  --tcp [HOST:]PORT      Modbus TCP on HOST (default 127.0.0.1) and PORT; 0 picks a free port
  --rtu                  Modbus RTU on a new pseudo-terminal; its path is printed
  --rtu-link PATH        also make PATH a symbolic link to that terminal (implies --rtu)
  --unit N               the unit address served, 1-247 (default 1)

The filter:
  --catalogue FILE       the parameters served (default Parameters.ini beside the program)
  --device-catalogue FILE
                         the catalogue text in file records 2-9 (default: --catalogue)
  --vendor TEXT          identification object 0 (default: VendorName of [DeviceId])
  --product TEXT         identification object 1 (default: ProductCode of [DeviceId])
  --revision TEXT        identification object 2 (default: Revision of [DeviceId])
  --strict               registers no parameter occupies answer exception 2
                         (otherwise they read as zero and take writes without keeping them)
  --trace-pause MS       how long the trace recorder stays armed at least, and takes to
                         make its data ready (default 300)
  --events N             events in the event log (default 400; 0: an empty log)

Faults:
  --delay MS             wait MS milliseconds before each reply
  --drop-every N         leave every N-th reply unsent
  --corrupt-crc-every N  spoil the CRC of every N-th RTU reply
  --exception REG:CODE   answer requests touching register (or coil) reference REG with
                         exception CODE (1-255); may be given several times
  --close-after N        close each TCP connection after N replies
  --baud-limit           RTU bytes take as long as on a line at --baud bit/s
  --baud B               bit rate for --baud-limit and the RTU silence (default 38400)

  --help                 show this text
)";
}

bool SimOptions::Parse(const std::vector<std::string>& arguments, std::string* error) {
  const auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    std::string value;
    const auto takeValue = [&]() {
      // A value-taking option given as the last word fails instead of reading past the end;
      // advancing i keeps the value from being parsed as an option itself.
      if (i + 1 >= arguments.size()) return false;
      value = arguments[++i];
      return true;
    };
    // An option with a number of [low, high] into `target`.
    const auto number = [&](long low, long high, auto& target) {
      long parsed = 0;
      if (!takeValue()) return fail(option + " needs a value");
      if (!ParseNumber(value, low, high, parsed)) {
        return fail(option + ": not a number from " + std::to_string(low) + " to " + std::to_string(high) + ": " + value);
      }
      // The range is checked on the long before it is converted to the target's own type, so each
      // target type must be able to hold that range.
      target = static_cast<std::remove_reference_t<decltype(target)>>(parsed);
      return true;
    };
    const auto text = [&](auto& target) {
      if (!takeValue()) return fail(option + " needs a value");
      target = value;
      return true;
    };

    if (option == "--help" || option == "-h") {
      help = true;
    } else if (option == "--tcp") {
      if (!takeValue()) return fail("--tcp needs [HOST:]PORT");
      tcp = true;
      // rfind splits at the last colon: "host:1502" gives host "host" and port 1502, "::1:1502"
      // gives host "::1", and a bare "1502" keeps the default host.
      const std::size_t colon = value.rfind(':');
      std::string portText = value;
      if (colon != std::string::npos) {
        tcpHost = value.substr(0, colon);
        portText = value.substr(colon + 1);
        // ":1502" is refused rather than being taken as an empty host.
        if (tcpHost.empty()) return fail("--tcp: no host before ':' in " + value);
      }
      long port = 0;
      // Port 0 is accepted, since the usage text says it picks a free port.
      if (!ParseNumber(portText, 0, 65535, port)) return fail("--tcp: not a port from 0 to 65535: " + portText);
      tcpPort = static_cast<std::uint16_t>(port);
    } else if (option == "--rtu") {
      rtu = true;
    } else if (option == "--rtu-link") {
      if (!text(rtuLink)) return false;
      // --rtu-link switches RTU on by itself, whether or not --rtu is also given, and in either
      // order.
      rtu = true;
    } else if (option == "--unit") {
      if (!number(1, 247, unit)) return false;
    } else if (option == "--catalogue") {
      if (!text(catalogue)) return false;
    } else if (option == "--device-catalogue") {
      if (!text(deviceCatalogue)) return false;
    } else if (option == "--vendor" || option == "--product" || option == "--revision") {
      // The three identification texts share one branch and go into optional strings, so an
      // explicitly given empty text stays distinct from no text at all.
      std::optional<std::string>& target = option == "--vendor" ? vendor : option == "--product" ? product : revision;
      if (!takeValue()) return fail(option + " needs a value");
      target = value;
    } else if (option == "--strict") {
      strict = true;
    } else if (option == "--trace-pause") {
      // The ranges here cap pauses at 60 s, delays at 600 s and event counts at 100000; every-N
      // and close-after counts start at 1, so 0 cannot mean "every time".
      if (!number(0, 60000, tracePauseMs)) return false;
    } else if (option == "--events") {
      if (!number(0, 100000, events)) return false;
    } else if (option == "--delay") {
      if (!number(0, 600000, faults.delayMs)) return false;
    } else if (option == "--drop-every") {
      if (!number(1, 1000000000, faults.dropEvery)) return false;
    } else if (option == "--corrupt-crc-every") {
      if (!number(1, 1000000000, faults.corruptCrcEvery)) return false;
    } else if (option == "--close-after") {
      if (!number(1, 1000000000, faults.closeAfter)) return false;
    } else if (option == "--baud-limit") {
      faults.baudLimit = true;
    } else if (option == "--baud") {
      if (!number(50, 4000000, faults.baud)) return false;
    } else if (option == "--exception") {
      if (!takeValue()) return fail("--exception needs REG:CODE");
      // find splits at the first colon: "40001:2" gives register reference 40001 and exception
      // code 2.
      const std::size_t colon = value.find(':');
      long reference = 0;
      long code = 0;
      if (colon == std::string::npos || !ParseNumber(value.substr(0, colon), 1, 65536, reference) ||
          !ParseNumber(value.substr(colon + 1), 1, 255, code)) {
        return fail("--exception: REG 1-65536 and CODE 1-255 expected: " + value);
      }
      // Each --exception adds an entry in the order given; several entries for the same register
      // are all kept.
      exceptions.push_back({static_cast<std::uint32_t>(reference), static_cast<std::uint8_t>(code)});
    } else {
      // Any word not matched here, including a stray value or positional argument, ends parsing.
      return fail("unknown option: " + option);
    }
  }
  // --help only sets a flag, and parsing goes on, so an error after it still fails.
  return true;
}

}  // namespace quenvar::sim
