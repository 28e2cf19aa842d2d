/*
 * Runs LocaleNamesUtf8 over a table of LC_ALL, LC_CTYPE and LANG values passed as arguments, so
 * the environment the test runs in has no effect.
 */
#include "door/session/console.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleLocale, FirstSetNameDecidesAndItsCodesetMayBeWrittenAnyWay) {
  struct Case {
    const char* LcAll;
    const char* LcCtype;
    const char* Lang;
    bool Utf8;
  };
  // Null and empty are both passed over, but a plain "C" decides: {"C", null, "C.UTF-8"} stops at
  // LC_ALL and gives false, while {"", null, "C.UTF-8"} goes on to LANG and gives true.
  const Case cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},   // need not be installed
      {nullptr, nullptr, "de_DE.utf8", true},    {nullptr, nullptr, "C.Utf-8", true},
      {nullptr, nullptr, "C", false},            {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, nullptr, false},        {"C", nullptr, "C.UTF-8", false},
      {"", nullptr, "C.UTF-8", true},            {"", "", "C.UTF-8", true},
      {nullptr, "C.UTF-8", "C", true},           {nullptr, "POSIX", "C.UTF-8", false},
      {"en_GB.UTF-8", "C", "C", true},           {"", "", "", false},
  };
  for (const Case& c : cases) {
    // A mismatch does not stop the loop, so the message identifies the row, with null shown apart
    // from empty.
    EXPECT_EQ(LocaleNamesUtf8(c.LcAll, c.LcCtype, c.Lang), c.Utf8)
        << (c.LcAll ? c.LcAll : "(unset)") << " / " << (c.LcCtype ? c.LcCtype : "(unset)") << " / "
        << (c.Lang ? c.Lang : "(unset)");
  }
}

}  // namespace
