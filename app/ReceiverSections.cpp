#include "app/ReceiverSections.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>
#include <vector>

#include "files/FileIdentity.h"
#include "ports/StandardDevices.h"
#include "settings/ConfigFile.h"

namespace tempul {

namespace {

struct ReceiverKey {
  std::string_view name;
  OptionValue kind;
  bool option;  // the long option of that name gives it its value
};

constexpr ReceiverKey kReceiverKeys[] = {
    {"device", OptionValue::Required, true},   {"port", OptionValue::Required, false},
    {"mask", OptionValue::Required, false},    {"invert", OptionValue::None, false},
    {"decoder", OptionValue::Required, true},  {"transmitter", OptionValue::Required, true},
    {"simulate", OptionValue::Optional, true}, {"noise", OptionValue::Required, true},
    {"replay", OptionValue::Required, true},   {"events", OptionValue::Required, true},
    {"sock", OptionValue::Required, true},     {"shm", OptionValue::Required, true},
};

const ReceiverKey* FindKey(std::string_view name) {
  for (const ReceiverKey& key : kReceiverKeys)
    if (key.name == name) return &key;
  return nullptr;
}

// Whether the program has a long option of that name.
bool IsOption(std::string_view name) {
  OptionValue kind;
  return LookUpOption(name, kind);
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// 1 to 4 hexadecimal digits.
bool ParseHex(std::string_view text, unsigned most, unsigned& value) {
  if (text.empty() || text.size() > 4) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && end == text.data() + text.size() && value <= most;
}

std::string Hex(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

// The register a receiver on a device reads when its section names no port.
uint16_t StatusRegisterOf(const DeviceOption& device) {
  switch (DeviceBlockLength(device.address, device.device)) {
    case 8:  // a serial port: the modem-status register
      return static_cast<uint16_t>(device.address + 6);
    case 3:  // a parallel port: the status register
      return static_cast<uint16_t>(device.address + 1);
    default:
      return device.address;
  }
}

constexpr uint8_t kDefaultMask = 0x80;

// One receiver as the cross checks see it.
struct Named {
  std::string name;
  std::string where;  // "FILE:LINE: " or "" for the command line
  bool virtual_time = false;
  bool made_up_time = false;  // a replay or a simulated start time
  const std::vector<DeviceOption>* devices = nullptr;
  std::optional<std::string> events, sock, replay, record, config;
  std::optional<int> shm;
};

// What the main receiver (the command line's and TEMPUL.INI's) and each
// section's receiver are named by alike: the options have the same names.
template <typename From>
Named NamedOf(std::string name, const From& r) {
  Named n;
  n.name = std::move(name);
  n.virtual_time = r.simulate || r.replay_file.has_value();
  n.made_up_time = r.replay_file.has_value() || r.simulate_start_utc_ns.has_value();
  n.devices = &r.devices;
  n.events = r.events_path;
  n.sock = r.sock_path;
  n.replay = r.replay_file;
  n.shm = r.shm_unit;
  return n;
}

std::vector<Named> AllReceivers(const Options& o) {
  std::vector<Named> all;
  Named main = NamedOf(std::string(kMainReceiverName), o);
  main.record = o.record_file;
  main.config = o.config_file;
  all.push_back(std::move(main));
  for (const ReceiverOptions& r : o.receivers) {
    Named n = NamedOf(r.name, r);
    n.where = r.where.empty() ? "" : r.where + ": ";
    all.push_back(std::move(n));
  }
  return all;
}

std::string Both(const Named& a, const Named& b) {
  return b.where + "receivers " + Quoted(a.name) + " and " + Quoted(b.name);
}

// A file of a receiver by its name, for the check that no output of one
// meets another file.
struct ReceiverFile {
  const Named* receiver;
  std::string what;  // "the events file 'x'"
  FileIdentity id;
  bool output;
};

std::string FilesThatMeet(const std::vector<Named>& all) {
  std::vector<ReceiverFile> files;
  for (const Named& n : all) {
    if (n.events && *n.events != "-")
      files.push_back({&n, "the events file " + Quoted(*n.events), IdentifyFile(*n.events), true});
    if (n.sock) files.push_back({&n, "the socket " + Quoted(*n.sock), IdentifyFile(*n.sock), true});
    if (n.replay)
      files.push_back({&n, "the replay " + Quoted(*n.replay), IdentifyFile(*n.replay), false});
    if (n.record)
      files.push_back({&n, "the recording " + Quoted(*n.record), IdentifyFile(*n.record), true});
    if (n.config)
      files.push_back(
          {&n, "the settings file " + Quoted(*n.config), IdentifyFile(*n.config), false});
  }
  const FileIdentity settings = IdentifyFile(kConfigFileName);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const ReceiverFile& a = files[i];
    if (a.output && SameFile(a.id, settings))
      return a.receiver->where + "receiver " + Quoted(a.receiver->name) + ": " + a.what +
             " is the settings file " + kConfigFileName;
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      const ReceiverFile& b = files[j];
      if (!a.output && !b.output) continue;  // two may replay one recording
      if (a.receiver == b.receiver) continue;  // each receiver's own were checked
      if (a.id.exists && S_ISCHR(a.id.mode)) continue;  // /dev/null
      if (!SameFile(a.id, b.id)) continue;
      const bool settings_file = a.what.rfind("the settings file", 0) == 0;
      return b.receiver->where + "receiver " + Quoted(b.receiver->name) + ": " + b.what +
             " is " +
             (settings_file ? a.what
                            : "receiver " + Quoted(a.receiver->name) + "'s " +
                                  a.what.substr(a.what.find(' ') + 1));
    }
  }
  return "";
}

// Two devices of two receivers: the same one, or none of the same addresses.
std::string DevicesThatMeet(const std::vector<Named>& all) {
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      for (const DeviceOption& a : *all[i].devices) {
        for (const DeviceOption& b : *all[j].devices) {
          if (a == b) continue;  // one device, shared
          const unsigned a_end = a.address + unsigned{DeviceBlockLength(a.address, a.device)};
          const unsigned b_end = b.address + unsigned{DeviceBlockLength(b.address, b.device)};
          if (std::max<unsigned>(a.address, b.address) >= std::min(a_end, b_end)) continue;
          return Both(all[i], all[j]) + " give two devices at the same port addresses (" +
                 Hex(a.address) + "=" + a.device + ", " + Hex(b.address) + "=" + b.device +
                 ")";
        }
      }
    }
  }
  return "";
}

}  // namespace

bool LookUpReceiverKey(std::string_view name, OptionValue& kind, std::string& refusal) {
  refusal.clear();
  if (const ReceiverKey* key = FindKey(name)) {
    kind = key->kind;
    return true;
  }
  if (IsOption(name) && name != "help" && name != "version" && name != "config")
    refusal = Quoted(name) +
              " is no setting of one receiver: give it before the first [receiver] section";
  return false;
}

std::string CheckReceiverValue(std::string_view name, std::optional<std::string_view> value) {
  unsigned v = 0;
  if (name == "port" && !ParseHex(value.value_or(""), 0xFFFF, v))
    return "invalid value " + Quoted(value.value_or("")) +
           " for port (expected a port address in hexadecimal, 0 to FFFF)";
  if (name == "mask" && (!ParseHex(value.value_or(""), 0xFF, v) || v == 0))
    return "invalid value " + Quoted(value.value_or("")) +
           " for mask (expected the bits in hexadecimal, 1 to FF)";
  if (const ReceiverKey* key = FindKey(name); key && key->option && IsOption(name))
    return CheckOptionValue(name, value);
  return "";
}

bool CheckReceiverName(std::string_view text, std::string& error) {
  constexpr std::size_t kLongest = 32;
  const bool fits = !text.empty() && text.size() <= kLongest &&
                    std::all_of(text.begin(), text.end(), [](char c) {
                      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
                    });
  if (!fits) {
    error = Quoted(text) +
            " is no receiver name (letters, digits, '-', '_' and '.', at most 32)";
    return false;
  }
  if (text == kMainReceiverName) {
    error = "the receiver 'main' is TEMPUL.INI's: its settings go before the first section";
    return false;
  }
  return true;
}

bool ReceiverFromSection(const std::string& path, const FileSection& section,
                         ReceiverOptions& receiver, std::string& error) {
  receiver = ReceiverOptions{};
  receiver.name = section.name;
  receiver.where = path + ":" + std::to_string(section.line);
  // The keys that are long options are read as the command line reads them,
  // with its checks of combinations.
  std::vector<const char*> args{"tempul"};
  for (const FileSetting& s : section.settings) {
    const ReceiverKey* key = FindKey(s.name);
    if (key && key->option && IsOption(s.name)) args.push_back(s.argument.c_str());
  }
  const ParsedOptions parsed = ParseOptions(static_cast<int>(args.size()), args.data());
  if (!parsed.ok()) {
    error = receiver.where + ": receiver " + Quoted(section.name) + ": " + parsed.error;
    return false;
  }
  const Options& o = parsed.options;
  receiver.devices = o.devices;
  receiver.decoder = o.decoder;
  if (o.transmitter_given) receiver.transmitter = o.transmitter;
  receiver.simulate = o.simulate;
  receiver.simulate_start_utc_ns = o.simulate_start_utc_ns;
  receiver.noise = o.noise;
  receiver.replay_file = o.replay_file;
  receiver.events_path = o.events_path;
  receiver.sock_path = o.sock_path;
  receiver.shm_unit = o.shm_unit;
  for (const FileSetting& s : section.settings) {
    const std::size_t eq = s.argument.find('=');
    const std::string value = eq == std::string::npos ? "" : s.argument.substr(eq + 1);
    unsigned v = 0;
    if (s.name == "port" && ParseHex(value, 0xFFFF, v)) receiver.port = static_cast<uint16_t>(v);
    if (s.name == "mask" && ParseHex(value, 0xFF, v)) receiver.mask = static_cast<uint8_t>(v);
    if (s.name == "invert") receiver.invert = true;
  }
  const bool virtual_source = receiver.simulate || receiver.replay_file;
  if (!receiver.port && !receiver.devices.empty())
    receiver.port = StatusRegisterOf(receiver.devices.front());
  if (!receiver.port && !virtual_source) {
    error = receiver.where + ": receiver " + Quoted(section.name) +
            " reads nothing: give its port (port = ADDR), a device (device = ADDR=DEV), "
            "simulate or replay";
    return false;
  }
  if (!receiver.mask) receiver.mask = kDefaultMask;
  return true;
}

std::string CheckReceivers(const Options& options) {
  const std::vector<Named> all = AllReceivers(options);
  const bool speed_one = options.speed == 1.0 && !options.speed_max;
  for (std::size_t i = 1; i < all.size(); ++i) {
    const Named& n = all[i];
    if (n.virtual_time != all[0].virtual_time)
      return n.where + "receiver " + Quoted(n.name) +
             (n.virtual_time ? " is simulated or replayed, and receiver 'main' is not"
                             : " is on the real time line, and receiver 'main' is simulated "
                               "or replayed") +
             ": all receivers run on one time line";
    if ((n.shm || n.sock) && (n.made_up_time || !speed_one))
      return n.where + "receiver " + Quoted(n.name) +
             ": shm and sock would give the time daemon a time that is not the real one "
             "(a replay, a simulated start time, or a speed other than 1)";
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      const Named& a = all[i];
      const Named& b = all[j];
      if (a.shm && b.shm && *a.shm == *b.shm)
        return Both(a, b) + " both write the SHM unit " + std::to_string(*a.shm);
      if (a.sock && b.sock &&
          (*a.sock == *b.sock || SameFile(IdentifyFile(*a.sock), IdentifyFile(*b.sock))))
        return Both(a, b) + " both send to the socket " + Quoted(*b.sock);
    }
  }
  if (std::string error = DevicesThatMeet(all); !error.empty()) return error;
  return FilesThatMeet(all);
}

}  // namespace tempul
