// Telnet command removal and data escaping.
#include "door/links/telnet.h"

namespace {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

}  // namespace

void TelnetFilter::Filter(std::string_view input, std::string& out) {
  for (char ch : input) {
    const uint8_t b = uint8_t(ch);
    switch (Current) {
      case State::Data:
        if (b == kIac) {
          Current = State::Command;
        } else {
          out.push_back(ch);
        }
        break;
      case State::Command:
        if (b == kIac) {
          out.push_back(ch);
          Current = State::Data;
        } else if (b >= kWill && b <= kDont) {
          Current = State::Option;
        } else if (b == kSb) {
          Current = State::Sub;
        } else {
          Current = State::Data;  // NOP, GA, AYT, a stray SE ...: a command of one byte
        }
        break;
      case State::Option:
        Current = State::Data;
        break;
      case State::Sub:
        if (b == kIac) Current = State::SubCommand;
        break;
      case State::SubCommand:
        // IAC SE ends the subnegotiation; IAC IAC is a data byte inside it.
        Current = b == kSe ? State::Data : State::Sub;
        break;
    }
  }
}

void TelnetEscape(std::string_view bytes, std::string& out) {
  for (char ch : bytes) {
    out.push_back(ch);
    if (uint8_t(ch) == kIac) out.push_back(ch);
  }
}
