// The telnet layer of a socket link: what the caller's client sends is cleared of
// commands, option negotiations and subnegotiations, and its option requests are
// answered; what we send has 0xFF doubled. Pure and stateful, so a command may be
// split anywhere across reads; the link sends the answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Telnet command and option bytes.
namespace telnet {
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kBinary = 0;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

// The state of every option on both sides, kept by the Q method of RFC 1143 so that
// no request for a state already in force is answered and no negotiation loops. We
// offer ECHO and SUPPRESS-GO-AHEAD (a bare client then leaves line mode), agree to
// BINARY either way and to the client's SUPPRESS-GO-AHEAD, and refuse every other
// option, once for each side.
class TelnetOptions {
 public:
  // Appends the offers made at connect: WILL ECHO, WILL SUPPRESS-GO-AHEAD.
  void Offer(std::string& replies);

  // A WILL, WONT, DO or DONT received for option; appends the answer, if one is due.
  void Received(uint8_t verb, uint8_t option, std::string& replies);

  // The option is in force on our side (we do it) or on the client's side.
  bool Ours(uint8_t option) const { return Us[option] == State::Yes; }
  bool Theirs(uint8_t option) const { return Him[option] == State::Yes; }

 private:
  // We never ask to turn an option off, so the Q method's WANTNO and its queue are not needed.
  enum class State : uint8_t { No, Yes, WantYes };
  // One side's answer to a request to enable (wanted) or disable it.
  void Answer(State& state, bool& refused, bool wanted, bool supported, uint8_t yes, uint8_t no,
              uint8_t option, std::string& replies);

  State Us[256] = {};
  State Him[256] = {};
  bool RefusedUs[256] = {};
  bool RefusedHim[256] = {};
};

// Removes telnet commands from a byte stream; IAC IAC gives one 0xFF data byte.
class TelnetFilter {
 public:
  // Appends the data bytes of input to out and the answers to option requests to
  // replies (raw telnet bytes, to be sent as they are).
  void Filter(std::string_view input, std::string& out, std::string& replies);
  // The same where the answers are not wanted.
  void Filter(std::string_view input, std::string& out);

  TelnetOptions& Options() { return Negotiation; }

 private:
  enum class State : uint8_t {
    Data,
    Command,     // after IAC
    Option,      // after IAC WILL/WONT/DO/DONT: the option byte
    Sub,         // inside IAC SB ... IAC SE
    SubCommand,  // IAC inside a subnegotiation
  };
  State Current = State::Data;
  uint8_t Verb = 0;  // the WILL/WONT/DO/DONT whose option byte is due
  TelnetOptions Negotiation;
};

// Appends bytes to out with every 0xFF doubled, as telnet data.
void TelnetEscape(std::string_view bytes, std::string& out);
