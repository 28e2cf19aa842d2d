// A player's visit to the mansion on the real binary over a pseudo-terminal: the
// host and program directories, the keys of each step, and the checks of what the
// visit left behind in the host's files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/without_root.h"

namespace adventure_e2e {

using namespace std::chrono_literals;

// Player record offsets, from the host's record layout.
constexpr int kHitPoints = 72;
constexpr int kMaxHitPoints = 78;
constexpr int kWeaponName = 82;
constexpr int kGiftValue1 = 119;
constexpr int kLevel = 127;
constexpr int kCharacterClass = 179;

constexpr int kRecord = 1;       // the player's record in PLAYER.DAT
constexpr int kRecordCount = 3;  // records 0 and 2 belong to other players

constexpr const char* kSeparator = "`.                                `2-`0=`2-`0=`2-`0=`2-";
constexpr const char* kRunNews = "  Joe `$has run like a scared chicken from the `7Gloomry `3Mansion`2.";
constexpr const char* kBeatenNews = "  Joe `2got beat up today at the `7Gloomry `3Mansion`2.";
constexpr const char* kVictoryNews =
    "  Joe `0has beaten the skeleton and entered the `7Gloomry `3Mansion`2.";

// Where the caller sits: at the local console (ComPort 0), or on standard I/O.
enum class Link { Local, Remote };

struct PlayerSetup {
  int HitPoints = 100;
  int MaxHitPoints = 100;
  int Level = 1;
  int Class = 1;
  std::string Weapon = "Sword";
  int GiftValue1 = 1000;
};

// A named room and a named ghost that make the ghost wait in that room.
inline std::map<int, GhostSpec> OneGhost(int gift = 1, int times = 250) {
  return {{7, GhostSpec{"Grey Lady", gift, times}}};
}

// The mansion most roads walk: rooms 1 and 2 carry no name, so the ghost can only be
// drawn for room 3, the one named room; room 4 is a blank record.
inline std::map<int, RoomSpec> WalkMansion() {
  return {
      {1, RoomSpec{"", {"A dusty hall.", "", "Cobwebs hang from the ceiling."}, {2, 0, 1, 0, 0, 4}}},
      {2, RoomSpec{"", {"A cold library."}, {0, 1, 0, 0, 3, 0}}},
      {3, RoomSpec{"Attic", {"Old trunks everywhere."}, {0, 0, 0, 0, 0, 2}}},
  };
}

// The ghost's room is room 1, where every walk begins.
inline std::map<int, RoomSpec> GhostAtTheDoor() {
  return {{1, RoomSpec{"Entrance Hall", {"A chandelier sways."}, {0, 0, 0, 0, 0, 0}}}};
}

class Visit {
 public:
  Visit(Link link, const PlayerSetup& player, const std::map<int, RoomSpec>& rooms,
        const std::map<int, GhostSpec>& ghosts)
      : link_(link) {
    fx_.MakePlayerFile(kRecordCount);
    fx_.SetPlayerInt16(kRecord, kHitPoints, player.HitPoints);
    fx_.SetPlayerInt16(kRecord, kMaxHitPoints, player.MaxHitPoints);
    fx_.SetPlayerInt16(kRecord, kLevel, player.Level);
    fx_.SetPlayerInt8(kRecord, kCharacterClass, player.Class);
    fx_.SetPlayerString(kRecord, kWeaponName, player.Weapon);
    fx_.SetPlayerInt16(kRecord, kGiftValue1, player.GiftValue1);
    for (int k = 0; k < kRecordCount; ++k) before_.push_back(fx_.PlayerRecord(k));
    fx_.WriteMansion(rooms);
    fx_.WriteGhosts(ghosts);
    WriteDropFile();
  }

  HostFixture& Fx() { return fx_; }
  PtySession& S() { return *session_; }

  void WriteDropFile() {
    fx_.WriteInfo(1, {std::to_string(kRecord), "3", "RIP NO", "FAIRY NO", "30", "Joe", "JOE",
                      "TESTER", link_ == Link::Local ? "0" : "1", "38400", "38400", "FOSSIL",
                      "TRUE", "CLEAN MODE ON"});
  }

  // Starts the program from the host's directory, as the host does; a prefix runs it
  // under another program (a tracer). The locale is the terminal's; withoutRoot gives
  // up root first when the tests run as root (permission cases).
  void Start(const std::vector<std::string>& prefix = {}, const std::string& locale = "C",
             bool withoutRoot = false) {
    PtyOptions options;
    options.Locale = locale;
    options.WithoutRoot = withoutRoot;
    StartWith(options, {}, prefix);
  }

  // Starts as Start does, with more arguments and the descriptors that options
  // name (InheritFds, StdinFd, StdoutFd): the caller on another link.
  void StartWith(PtyOptions options, const std::vector<std::string>& args,
                 const std::vector<std::string>& prefix = {}) {
    options.Argv = prefix;
    for (const std::string& arg : std::vector<std::string>{fx_.Program(), "/N1", "/P" + fx_.HostDir()})
      options.Argv.push_back(arg);
    for (const std::string& arg : args) options.Argv.push_back(arg);
    options.Directory = fx_.HostDir();
    session_ = std::make_unique<PtySession>(options);
    ASSERT_TRUE(session_->Started());
  }

  // Starts the program as Start does, without root when the tests run as root, the
  // fixture's files handed over first (permission cases).
  void StartWithoutRoot() {
    ASSERT_TRUE(HandTreeToUnprivileged(fx_.Root()));
    Start({}, "C", true);
  }

  // Bytes received so far: a mark for the waits below.
  size_t Mark() { return session_->Bytes().size(); }

  // Waits until the bytes received after mark hold the text.
  bool WaitAfter(size_t mark, std::string_view text, std::chrono::milliseconds timeout = 10s) {
    return session_->WaitFor(
        [&](const VtermScreen& s) { return s.Bytes().find(text, mark) != std::string::npos; },
        timeout);
  }

  // Waits for the screen to show the text, then types the keys.
  bool KeyAt(std::string_view text, std::string_view keys) {
    if (!session_->WaitFor(text)) {
      ADD_FAILURE() << "never shown: " << text << "\n" << session_->ScreenDump();
      return false;
    }
    return session_->Type(keys);
  }

  // Waits for new output to hold the text, then types the keys.
  bool KeyAfter(size_t mark, std::string_view text, std::string_view keys) {
    if (!WaitAfter(mark, text)) {
      ADD_FAILURE() << "never sent: " << text << "\n" << session_->ScreenDump();
      return false;
    }
    return session_->Type(keys);
  }

  // Through the gate and past the challenge to the first round's prompt.
  bool EnterTheFight(std::string_view challengeKey = "F") {
    return KeyAt("Enter your choice, Joe: [R]", "E") &&
           KeyAt("Enter your choice, Joe: [F]", challengeKey) && session_->WaitFor("Skeleton HPs :");
  }

  // Plays rounds with the key until the fight ends; gives "victory" or "beaten", or
  // "" when it did not end within the rounds. Stays at the outcome's pause.
  std::string FightToTheEnd(std::string_view key = "A", int rounds = 200) {
    for (int i = 0; i < rounds; ++i) {
      size_t mark = Mark();
      if (!session_->Type(key) || !WaitAfter(mark, "<PAUSE>")) break;
      const std::string sent = session_->Bytes().substr(mark);
      if (sent.find("With a blinding flash") != std::string::npos) return "victory";
      if (sent.find("You got beat") != std::string::npos) return "beaten";
      mark = Mark();
      if (!session_->Type(" ") || !WaitAfter(mark, "Skeleton HPs :") ||
          !WaitAfter(mark, "Enter your choice, Joe"))
        break;
    }
    ADD_FAILURE() << "the fight did not end\n" << session_->ScreenDump();
    return "";
  }

  // Wins the fight (the record makes it certain) and stands in room 1.
  bool WinAndEnter() {
    if (!EnterTheFight() || FightToTheEnd() != "victory") return false;
    const size_t mark = Mark();
    return session_->Type(" ") && WaitAfter(mark, "Gloomry  Mansion - ");
  }

  // Ends the visit by the player's last key and waits for the program's end.
  int Exit() { return session_->WaitExit(15s); }

  // The record in PLAYER.DAT: the fixture's, but for the given 16-bit fields; the
  // other players' records unchanged.
  void ExpectRecord(const std::vector<std::pair<int, int>>& changed16) {
    std::string expected = before_[kRecord];
    for (const auto& [offset, value] : changed16) PutInt16(expected, static_cast<size_t>(offset), value);
    EXPECT_EQ(EscapeBytes(fx_.PlayerRecord(kRecord)), EscapeBytes(expected));
    for (int k = 0; k < kRecordCount; ++k)
      if (k != kRecord) {
        EXPECT_EQ(fx_.PlayerRecord(k), before_[k]) << "record " << k;
      }
  }

  // INFO.1 written back: its 14 lines.
  void ExpectDropFile(bool fairy = false) {
    const std::optional<std::string> text = fx_.ReadFile(fx_.Host("INFO.1"));
    ASSERT_TRUE(text.has_value());
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text->find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text->substr(start, end - start));
    EXPECT_EQ(start, text->size()) << "text after the last line end";
    ASSERT_EQ(lines.size(), 14u) << EscapeBytes(*text);
    const std::vector<std::string> fixed = {
        std::to_string(kRecord), "2", "RIP NO", fairy ? "FAIRY YES" : "FAIRY NO", "", "Joe",
        "Joe", "Tester", link_ == Link::Local ? "0" : "1", "38400", "38400", "FOSSIL", "TRUE",
        "CLEAN MODE ON"};
    for (size_t i = 0; i < 14; ++i)
      if (i != 4) {
        EXPECT_EQ(lines[i], fixed[i]) << "line " << i + 1;
      }
    // The visit took seconds of the 30 minutes.
    EXPECT_TRUE(lines[4] == "29" || lines[4] == "30") << lines[4];
  }

  // LOGNOW.TXT holds exactly these items, each with its separator.
  void ExpectNews(const std::vector<std::string>& items) {
    const std::optional<std::string> text = fx_.ReadFile(fx_.Host("LOGNOW.TXT"));
    if (items.empty()) {
      EXPECT_FALSE(text.has_value()) << EscapeBytes(text.value_or(""));
      return;
    }
    std::string expected;
    for (const std::string& item : items) expected += item + "\r\n" + kSeparator + "\r\n";
    EXPECT_EQ(text.value_or("(missing)"), expected);
  }

  // GLMR.DAT: the player entered today.
  void ExpectVisitRecorded() {
    EXPECT_EQ(fx_.ReadFile(fx_.Prog("GLMR.DAT")).value_or("(missing)"), "Joe\r\n");
  }

 private:
  HostFixture fx_;
  Link link_;
  std::vector<std::string> before_;
  std::unique_ptr<PtySession> session_;
};

}  // namespace adventure_e2e
