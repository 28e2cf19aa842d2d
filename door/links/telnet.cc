// Telnet command removal, option negotiation and data escaping.
#include "door/links/telnet.h"

using namespace telnet;

namespace {

void AppendCommand(std::string& replies, uint8_t verb, uint8_t option) {
  replies.push_back(char(kIac));
  replies.push_back(char(verb));
  replies.push_back(char(option));
}

bool WeSupport(uint8_t option) {
  return option == kEcho || option == kSuppressGoAhead || option == kBinary;
}

bool TheySupport(uint8_t option) { return option == kSuppressGoAhead || option == kBinary; }

}  // namespace

void TelnetOptions::Offer(std::string& replies) {
  for (uint8_t option : {kEcho, kSuppressGoAhead}) {
    if (Us[option] != State::No) continue;
    Us[option] = State::WantYes;
    AppendCommand(replies, kWill, option);
  }
}

void TelnetOptions::Received(uint8_t verb, uint8_t option, std::string& replies) {
  switch (verb) {
    case kWill:
    case kWont:
      Answer(Him[option], RefusedHim[option], verb == kWill, TheySupport(option), kDo, kDont,
             option, replies);
      break;
    case kDo:
    case kDont:
      Answer(Us[option], RefusedUs[option], verb == kDo, WeSupport(option), kWill, kWont, option,
             replies);
      break;
    default:
      break;
  }
}

void TelnetOptions::Answer(State& state, bool& refused, bool wanted, bool supported, uint8_t yes,
                           uint8_t no, uint8_t option, std::string& replies) {
  if (wanted) {
    switch (state) {
      case State::No:
        if (supported) {
          state = State::Yes;
          AppendCommand(replies, yes, option);
        } else if (!refused) {
          // Refused once: a client that keeps asking is not answered again.
          refused = true;
          AppendCommand(replies, no, option);
        }
        break;
      case State::Yes:
        break;  // already in force: no answer, or the two sides would loop
      case State::WantYes:
        state = State::Yes;  // the answer to our offer
        break;
    }
    return;
  }
  switch (state) {
    case State::No:
      break;
    case State::Yes:
      state = State::No;
      AppendCommand(replies, no, option);  // a disable request must be agreed to
      break;
    case State::WantYes:
      state = State::No;  // our offer refused
      break;
  }
}

void TelnetFilter::Filter(std::string_view input, std::string& out, std::string& replies) {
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
          Verb = b;
          Current = State::Option;
        } else if (b == kSb) {
          Current = State::Sub;
        } else {
          Current = State::Data;  // NOP, GA, AYT, a stray SE ...: a command of one byte
        }
        break;
      case State::Option:
        Negotiation.Received(Verb, b, replies);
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

void TelnetFilter::Filter(std::string_view input, std::string& out) {
  std::string unsent;
  Filter(input, out, unsent);
}

void TelnetEscape(std::string_view bytes, std::string& out) {
  for (char ch : bytes) {
    out.push_back(ch);
    if (uint8_t(ch) == kIac) out.push_back(ch);
  }
}
