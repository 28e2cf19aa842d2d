// The telnet layer of a socket link: what the caller's client sends is cleared of
// commands, option negotiations and subnegotiations; what we send has 0xFF doubled.
// Pure and stateful, so a command may be split anywhere across reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Removes telnet commands from a byte stream; IAC IAC gives one 0xFF data byte.
class TelnetFilter {
 public:
  // Appends the data bytes of input to out.
  void Filter(std::string_view input, std::string& out);

 private:
  enum class State : uint8_t {
    Data,
    Command,     // after IAC
    Option,      // after IAC WILL/WONT/DO/DONT: the option byte
    Sub,         // inside IAC SB ... IAC SE
    SubCommand,  // IAC inside a subnegotiation
  };
  State Current = State::Data;
};

// Appends bytes to out with every 0xFF doubled, as telnet data.
void TelnetEscape(std::string_view bytes, std::string& out);
