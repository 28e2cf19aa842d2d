// Telnet on the socket links end to end: a scripted telnet client on the door's
// handle (/H) and on standard input as a TCP socket (as inetd starts a door). The
// negotiation's exact bytes, the refusals, /RAW, and a whole visit of the real
// program to the ghost.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/adventure_visit.h"
#include "tests/support/caller_end.h"
#include "tests/support/connection.h"
#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/standing_clock.h"
#include "tests/support/tcp_pair.h"
#include "tests/support/vterm_screen.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using std::chrono::milliseconds;

constexpr milliseconds kWait{10000};

// A telnet client's end of the connection. What the door sends is taken apart into
// telnet commands and data (by the protocol, independently of the door's code) as it
// arrives; the data goes to a terminal screen.
class TelnetClient {
 public:
  explicit TelnetClient(int fd) : end_(fd, -1, [this](std::string_view bytes) { Take(bytes); }) {}

  bool Send(const std::string& bytes) { return end_.Send(bytes); }

  // Waits until the screen shows the text.
  bool WaitForScreen(std::string_view text, milliseconds timeout = kWait) {
    return end_.WaitUntil([&] { return screen_.Contains(text); }, timeout);
  }
  // Waits until the data received after mark holds the text.
  bool WaitForData(std::string_view text, size_t mark = 0, milliseconds timeout = kWait) {
    return end_.WaitUntil([&] { return data_.find(text, mark) != std::string::npos; }, timeout);
  }
  bool WaitForRaw(size_t size) {
    return end_.WaitUntil([&] { return end_.BytesLocked().size() >= size; });
  }

  size_t Mark() { return Data().size(); }
  std::string Raw() { return end_.Bytes(); }
  std::string Data() {
    auto lock = end_.Lock();
    return data_;
  }
  // Every telnet command received, in order, as sent.
  std::string Commands() {
    auto lock = end_.Lock();
    return commands_;
  }
  std::string ScreenDump() {
    auto lock = end_.Lock();
    return screen_.Dump();
  }

  // Closes the client's end: the door's line hangs up.
  void HangUp() { end_.HangUp(); }

 private:
  // A chunk received: IAC IAC is a data byte; WILL/WONT/DO/DONT take one option byte;
  // SB runs to IAC SE; every other command is IAC and one byte.
  void Take(std::string_view bytes) {
    std::string data;
    for (char ch : bytes) {
      const uint8_t b = uint8_t(ch);
      switch (state_) {
        case State::Data:
          if (b == 0xff) state_ = State::Iac;
          else data.push_back(ch);
          break;
        case State::Iac:
          if (b == 0xff) {
            data.push_back(ch);
            state_ = State::Data;
            break;
          }
          commands_ += "\xff"s + ch;
          state_ = b >= 0xfb && b <= 0xfe ? State::Option : b == 0xfa ? State::Sub : State::Data;
          break;
        case State::Option:
          commands_.push_back(ch);
          state_ = State::Data;
          break;
        case State::Sub:
          commands_.push_back(ch);
          if (b == 0xff) state_ = State::SubIac;
          break;
        case State::SubIac:
          commands_.push_back(ch);
          state_ = b == 0xf0 ? State::Data : State::Sub;
          break;
      }
    }
    data_ += data;
    screen_.Feed(data);
  }

  enum class State { Data, Iac, Option, Sub, SubIac };

  State state_ = State::Data;
  std::string data_, commands_;
  VtermScreen screen_;
  CallerEnd end_;  // last: its reader feeds the members above
};

// How the door is reached: its socket handle (/H3, a socket pair), or standard input
// and output (and error, as inetd gives them) being a TCP connection.
enum class Via { Handle, StdinTcp };

const char* ViaName(Via via) { return via == Via::Handle ? "Handle" : "StdinTcp"; }

void PrintTo(Via via, std::ostream* os) { *os << ViaName(via); }

// Starts argv with the door's end of a fresh connection in place; the client gets the
// other end. Null client when no connection could be made.
std::unique_ptr<PtySession> StartOnSocket(Via via, PtyOptions options,
                                          std::unique_ptr<TelnetClient>& client) {
  int door = -1, caller = -1;
  const bool made = via == Via::Handle ? SocketPairConnection(door, caller) : LoopbackTcpPair(door, caller);
  if (!made) return nullptr;
  if (via == Via::Handle) {
    options.InheritFds = {{door, 3}};
    options.Argv.push_back("/H3");
  } else {
    options.StdinFd = options.StdoutFd = options.StderrFd = door;
  }
  client = std::make_unique<TelnetClient>(caller);
  auto session = std::make_unique<PtySession>(options);
  close(door);
  return session;
}

struct NegotiationCase {
  const char* Name;
  std::vector<std::string> Args;
  std::string ClientSends;  // before each of the two keys
  std::string Answers;      // every command received after the offers
};

const std::string kDoEcho = "\xff\xfd\x01", kDoSga = "\xff\xfd\x03";
const std::string kWillNaws = "\xff\xfb\x1f", kWillTtype = "\xff\xfb\x18", kDoTtype = "\xff\xfd\x18";
const std::string kWillSga = "\xff\xfb\x03", kWillEcho = "\xff\xfb\x01";

const NegotiationCase kNegotiations[] = {
    // A bare client (netkit telnet) agrees and is in character mode.
    {"BareClientAgrees", {}, kDoEcho + kDoSga, ""},
    // The options are in force from the BBS's negotiation: the client says nothing.
    {"NegotiatedWithTheBbs", {}, "", ""},
    {"OthersRefusedOnce", {}, kWillNaws + kWillTtype + kDoTtype + kWillEcho + kDoEcho + kDoSga,
     "\xff\xfe\x1f\xff\xfe\x18\xff\xfc\x18\xff\xfe\x01"},
    {"ClientSuppressesGoAhead", {}, kWillSga + kDoSga + kDoEcho, "\xff\xfd\x03"},
    // Each turn of the client's is agreed to, once: no answer starts another.
    {"ClientTurnsEchoOffAndOn", {}, kDoEcho + "\xff\xfe\x01",
     "\xff\xfc\x01\xff\xfb\x01\xff\xfc\x01"},
};

struct NegotiationParam {
  Via Link;
  const NegotiationCase* Case;
};

void PrintTo(const NegotiationParam& p, std::ostream* os) { *os << ViaName(p.Link) << p.Case->Name; }

std::vector<NegotiationParam> NegotiationParams() {
  std::vector<NegotiationParam> params;
  for (Via via : {Via::Handle, Via::StdinTcp})
    for (const NegotiationCase& c : kNegotiations) params.push_back({via, &c});
  return params;
}

class NegotiationTest : public ::testing::TestWithParam<NegotiationParam> {};

TEST_P(NegotiationTest, OffersThenAnswersByTheRules) {
  const NegotiationCase& c = *GetParam().Case;
  HostFixture fx(DOOR_PROBE_BINARY);
  PtyOptions options;
  options.Argv = {fx.Program()};
  for (const std::string& a : c.Args) options.Argv.push_back(a);
  options.Argv.push_back("--script=l:Ready;key;key;exit");
  std::unique_ptr<TelnetClient> client;
  std::unique_ptr<PtySession> door = StartOnSocket(GetParam().Link, options, client);
  ASSERT_TRUE(door && door->Started());
  ASSERT_TRUE(client->WaitForData("Ready\r\n")) << EscapeBytes(client->Raw());
  // The offers come first, before any data.
  EXPECT_EQ(EscapeBytes(client->Raw().substr(0, kTelnetOffers.size())), EscapeBytes(kTelnetOffers));
  ASSERT_TRUE(client->Send(c.ClientSends + "a"));
  ASSERT_TRUE(client->WaitForData("K97\r\n"));
  // The same requests again: whatever was answered is in force now, or refused already.
  ASSERT_TRUE(client->Send(c.ClientSends + "b"));
  ASSERT_TRUE(client->WaitForData("K98\r\n"));
  EXPECT_EQ(door->WaitExit(kWait), 0);
  EXPECT_EQ(EscapeBytes(client->Commands()), EscapeBytes(kTelnetOffers + c.Answers));
  EXPECT_EQ(EscapeBytes(client->Data()), EscapeBytes("\x1b[2J\x1b[HReady\r\nK97\r\nK98\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Links, NegotiationTest, ::testing::ValuesIn(NegotiationParams()),
                         [](const ::testing::TestParamInfo<NegotiationParam>& info) {
                           return std::string(ViaName(info.param.Link)) + info.param.Case->Name;
                         });

class TelnetLinkTest : public ::testing::TestWithParam<Via> {};

// With /RAW not one telnet byte goes out, and what the client sends is data.
TEST_P(TelnetLinkTest, RawSendsNoTelnetBytes) {
  HostFixture fx(DOOR_PROBE_BINARY);
  PtyOptions options;
  options.Argv = {fx.Program(), "/RAW", "--script=l:Ready;key;w:\xff;exit"};
  std::unique_ptr<TelnetClient> client;
  std::unique_ptr<PtySession> door = StartOnSocket(GetParam(), options, client);
  ASSERT_TRUE(door && door->Started());
  ASSERT_TRUE(client->WaitForData("Ready\r\n"));
  ASSERT_TRUE(client->Send(kDoEcho));  // the first byte of it is the key
  EXPECT_EQ(door->WaitExit(kWait), 0);
  const std::string expected = "\x1b[2J\x1b[HReady\r\nK255\r\n\xff";
  ASSERT_TRUE(client->WaitForRaw(expected.size()));
  EXPECT_EQ(EscapeBytes(client->Raw()), EscapeBytes(expected));
}

// The caller's close is a hang-up by the socket's rules: the wait's carrier-loss
// ending, with the exit chain.
TEST_P(TelnetLinkTest, ClientCloseIsACarrierLoss) {
  HostFixture fx(DOOR_PROBE_BINARY);
  PtyOptions options;
  options.Argv = {fx.Program(), "--script=l:Ready;key;l:Never"};
  std::unique_ptr<TelnetClient> client;
  std::unique_ptr<PtySession> door = StartOnSocket(GetParam(), options, client);
  ASSERT_TRUE(door && door->Started());
  ASSERT_TRUE(client->WaitForData("Ready\r\n"));
  // The close comes during the key wait, not while "Ready" is still being flushed.
  ASSERT_TRUE(WaitUntilSleepingInPoll(door->Pid(), kWait)) << "no key wait";
  client->HangUp();
  EXPECT_EQ(door->WaitExit(kWait), 0);
  const std::string log = fx.ReadFile(fx.Prog("GLMR.LOG")).value_or("");
  EXPECT_NE(log.find(" Probe user Aborted Port!\r\n"), std::string::npos) << log;
  EXPECT_EQ(fx.ReadFile(fx.Prog("EXIT.MARK")).value_or(""), "exit chain ran\r\n");
}

INSTANTIATE_TEST_SUITE_P(Links, TelnetLinkTest, ::testing::Values(Via::Handle, Via::StdinTcp),
                         [](const ::testing::TestParamInfo<Via>& info) { return ViaName(info.param); });

// Standard error on the caller's socket reaches the caller: the kit knows it.
TEST(StdinTcp, StandardErrorOnTheSocketIsTheCallers) {
  HostFixture fx(DOOR_PROBE_BINARY);
  PtyOptions options;
  options.Argv = {fx.Program(), "--script=stderr;exit"};
  std::unique_ptr<TelnetClient> client;
  std::unique_ptr<PtySession> door = StartOnSocket(Via::StdinTcp, options, client);
  ASSERT_TRUE(door && door->Started());
  EXPECT_EQ(door->WaitExit(kWait), 0);
  EXPECT_TRUE(client->WaitForData("E1\r\n")) << EscapeBytes(client->Raw());
}

class TelnetVisitTest : public ::testing::TestWithParam<Via> {};

// A whole visit of the real program to the ghost, played by the telnet client.
TEST_P(TelnetVisitTest, PlaysToTheGhostAndHandsTheRecordBack) {
  using namespace adventure_e2e;
  Visit v(Link::Remote, {32767, 1, 1, 1}, GhostAtTheDoor(), OneGhost(1, 250));
  PtyOptions options;
  options.Argv = {v.Fx().Program(), "/N1", "/P" + v.Fx().HostDir()};
  options.Directory = v.Fx().HostDir();
  std::unique_ptr<TelnetClient> client;
  std::unique_ptr<PtySession> door = StartOnSocket(GetParam(), options, client);
  ASSERT_TRUE(door && door->Started());
  auto keyAt = [&](std::string_view text, const std::string& keys) {
    if (!client->WaitForScreen(text)) {
      ADD_FAILURE() << "never shown: " << text << "\n" << client->ScreenDump();
      return false;
    }
    return client->Send(keys);
  };
  auto keyAfter = [&](size_t mark, std::string_view text, const std::string& keys) {
    if (!client->WaitForData(text, mark)) {
      ADD_FAILURE() << "never sent: " << text << "\n" << client->ScreenDump();
      return false;
    }
    return client->Send(keys);
  };
  ASSERT_TRUE(client->WaitForRaw(kTelnetOffers.size()));
  ASSERT_TRUE(client->Send(kDoEcho + kDoSga));  // as netkit telnet answers
  ASSERT_TRUE(keyAt("Enter your choice, Joe: [R]", "E"));
  ASSERT_TRUE(keyAt("Enter your choice, Joe: [F]", "F"));
  bool won = false;
  for (int round = 0; round < 200 && !won; ++round) {
    size_t mark = client->Mark();
    ASSERT_TRUE(client->Send("A"));
    ASSERT_TRUE(client->WaitForData("<PAUSE>", mark)) << client->ScreenDump();
    won = client->Data().find("With a blinding flash", mark) != std::string::npos;
    mark = client->Mark();
    ASSERT_TRUE(client->Send(" "));
    if (!won) {
      ASSERT_TRUE(client->WaitForData("Enter your choice, Joe", mark)) << client->ScreenDump();
    }
  }
  ASSERT_TRUE(won);
  ASSERT_TRUE(keyAt("Leave it alone?", "C"));
  ASSERT_TRUE(client->WaitForScreen("Will you eat it?")) << client->ScreenDump();
  // Each mark is taken before the key whose answer is looked for: the answer may
  // arrive before the next line of the test runs.
  size_t mark = client->Mark();
  ASSERT_TRUE(client->Send("Y"));
  ASSERT_TRUE(keyAfter(mark, "<PAUSE>", " "));
  ASSERT_TRUE(client->WaitForData("Departure", mark)) << client->ScreenDump();
  mark = client->Data().find("Departure", mark);
  ASSERT_TRUE(keyAfter(mark, "<PAUSE>", " "));
  EXPECT_EQ(door->WaitExit(15s), 0);
  // The offers were all the negotiation there was; the rest was data.
  EXPECT_EQ(EscapeBytes(client->Commands()), EscapeBytes(kTelnetOffers));
  v.ExpectRecord({{kGiftValue1, 1250}});
  v.ExpectDropFile();
  v.ExpectNews({kVictoryNews});
  v.ExpectVisitRecorded();
}

INSTANTIATE_TEST_SUITE_P(Links, TelnetVisitTest, ::testing::Values(Via::Handle, Via::StdinTcp),
                         [](const ::testing::TestParamInfo<Via>& info) { return ViaName(info.param); });

}  // namespace
