#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "link/settings.h"

namespace {
std::string WriteIni(const QTemporaryDir& dir, const char* text) {
  const QString path = dir.filePath("Tarnex.ini");
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
  return path.toStdString();
}
}  // namespace

TEST(LinkSettings, MissingFileGivesTheBuiltInLanDefaults) {
  const LinkSettings s = LoadLinkSettings("/nonexistent/Tarnex.ini");
  const LinkSettings defaults;
  EXPECT_EQ(s.ControllerIP, defaults.ControllerIP);
  EXPECT_EQ(s.RemotePort, 8888);
  EXPECT_EQ(s.LocalPort, 9999);
  // Both on one /24, differing in the last octet only.
  const auto net = [](const std::string& ip) { return ip.substr(0, ip.rfind('.')); };
  EXPECT_EQ(net(defaults.ControllerIP), net(defaults.AlternateIP));
  EXPECT_NE(defaults.ControllerIP, defaults.AlternateIP);
}

TEST(LinkSettings, LoopbackValuesAndBadOnesFallBack) {
  QTemporaryDir dir;
  const LinkSettings good =
      LoadLinkSettings(WriteIni(dir,
                                "[Link]\nControllerIP=127.0.0.1\nAlternateIP=127.000.000."
                                "002\nRemotePort=18888\nLocalPort=19999\n"));
  EXPECT_EQ(good.ControllerIP, "127.0.0.1");
  EXPECT_EQ(good.AlternateIP, "127.0.0.2");
  EXPECT_EQ(good.RemotePort, 18888);
  EXPECT_EQ(good.LocalPort, 19999);

  const LinkSettings defaults;
  const LinkSettings bad =
      LoadLinkSettings(WriteIni(dir,
                                "[Link]\nControllerIP=controller.local\nAlternateIP=127.0.0."
                                "256\nRemotePort=0\nLocalPort=x\n"));
  EXPECT_EQ(bad.ControllerIP, defaults.ControllerIP);
  EXPECT_EQ(bad.AlternateIP, defaults.AlternateIP);
  EXPECT_EQ(bad.RemotePort, 8888);
  EXPECT_EQ(bad.LocalPort, 9999);
}

// LocalPort 0 binds any free port (test runs); the controller's port must
// be a real one.
TEST(LinkSettings, PortRanges) {
  // clang-format off
  const struct { const char* text; uint16_t remote, local; } cases[] = {
      {"0",      8888,     0},
      {"1",         1,     1},
      {"65535", 65535, 65535},
      {"65536",  8888,  9999},
      {"-1",     8888,  9999},
      {" 42 ",     42,    42},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A folder per case: Qt keeps what it read of a file for as long as its
    // size and time stamp stay the same.
    const QTemporaryDir dir;
    const std::string text =
        std::string("[Link]\nRemotePort=") + c.text + "\nLocalPort=" + c.text + "\n";
    const LinkSettings s = LoadLinkSettings(WriteIni(dir, text.c_str()));
    EXPECT_EQ(s.RemotePort, c.remote);
    EXPECT_EQ(s.LocalPort, c.local);
  }
}

TEST(LinkSettings, DottedIPv4GrammarAndPlainForm) {
  // Leading zeros are decimal and dropped: the status filter compares the
  // stored address with the sender as the socket spells it.
  const struct {
    const char* in;
    const char* plain;
  } good[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"127.000.000.001", "127.0.0.1"},
      {"198.051.100.007", "198.51.100.7"},
  };
  for (const auto& c : good) EXPECT_EQ(CanonicalIPv4(c.in), c.plain) << c.in;
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.", ".1.2.3", "1..2.3", "256.1.1.1",
                          "1.2.3.4 ", "a.b.c.d", "0001.2.3.4", "::1"})
    EXPECT_EQ(CanonicalIPv4(bad), std::nullopt) << bad;
}
