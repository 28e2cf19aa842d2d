#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "door/links/link.h"

namespace {

// What a telnet client makes of the bytes: option commands apart, each with the
// number of data bytes before it; data with IAC IAC as one 0xFF.
struct Parsed {
  std::string Commands;
  std::vector<size_t> At;
  std::string Data;
};

Parsed Parse(const std::string& bytes) {
  Parsed p;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (uint8_t(bytes[i]) != 0xff) {
      p.Data.push_back(bytes[i]);
    } else if (i + 1 < bytes.size() && uint8_t(bytes[i + 1]) == 0xff) {
      p.Data.push_back(bytes[i]);
      ++i;
    } else {
      p.Commands += bytes.substr(i, 3);
      p.At.push_back(p.Data.size());
      i += 2;
    }
  }
  return p;
}

// Everything the client's end has now.
void Drain(int fd, std::string& received) {
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) received.append(buf, size_t(n));
}

// The door's own telnet commands go between whole pieces of data: an answer due
// while a write is half done follows the data already encoded, and one due between
// writes goes at once.
TEST(SocketLinkTelnet, AnswersNeverCutIntoTheData) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  const int small = 4096;
  ASSERT_EQ(setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  ASSERT_EQ(fcntl(sv[1], F_SETFL, O_NONBLOCK), 0);
  int error = 0;
  std::unique_ptr<Link> link = OpenSocketLink(sv[0], true, error);
  ASSERT_TRUE(link);

  std::string data;
  for (int i = 0; i < 300000; ++i) data.push_back(i % 7 == 0 ? '\xff' : char('a' + i % 26));
  std::string pending;
  link->Encode(data, pending);
  size_t written = 0;
  ASSERT_EQ(link->WriteSome(pending, written, error), LinkStatus::Ok);
  ASSERT_LT(written, pending.size()) << "the line took it all: the test needs a full one";
  pending.erase(0, written);

  // The client asks for an option while the door's write is half done.
  ASSERT_EQ(write(sv[1], "\xff\xfb\x1fk", 4), 4);
  std::string keys;
  ASSERT_EQ(link->Read(keys, error), LinkStatus::Ok);
  EXPECT_EQ(keys, "k");
  link->Encode("z", pending);

  std::string received;
  while (!pending.empty()) {
    Drain(sv[1], received);
    ASSERT_NE(link->WriteSome(pending, written, error), LinkStatus::Gone);
    pending.erase(0, written);
  }
  Drain(sv[1], received);
  // Between writes an answer goes at once.
  ASSERT_EQ(write(sv[1], "\xff\xfd\x18", 3), 3);
  keys.clear();
  ASSERT_EQ(link->Read(keys, error), LinkStatus::Ok);
  EXPECT_EQ(keys, "");
  Drain(sv[1], received);

  const Parsed parsed = Parse(received);
  EXPECT_EQ(parsed.Data, data + "z");
  // The offers, the refusal of the window size, the refusal of the terminal type.
  EXPECT_EQ(parsed.Commands, "\xff\xfb\x01\xff\xfb\x03\xff\xfe\x1f\xff\xfc\x18");
  // The offers before the data, the first answer after what was encoded before it.
  EXPECT_EQ(parsed.At, (std::vector<size_t>{0, 0, data.size(), data.size() + 1}));
  link->Close();
  close(sv[1]);
}

}  // namespace
