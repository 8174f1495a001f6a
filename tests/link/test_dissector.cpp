// The Wireshark dissector in tools/wireshark, run by tshark on captures the
// test writes: command frames from the panel's own frame builder, status
// frames from the simulator's model, every field read back by name.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/u_panel.h"
#include "link/command_frame.h"
#include "link/frames.h"
#include "machine/machine_rules.h"
#include "sim/controller_model.h"
#include "support/pcap_file.h"
#include "util/number_text.h"

namespace {

using testpcap::Datagram;
using Row = std::map<std::string, std::string>;

// Fixture that turns datagrams into rows of field text: dissect writes them to a pcap, runs tshark
// with the Lua script on it and splits what it prints. gtest builds a fresh fixture for a test, so
// m_skip starts empty and the directory is new. A test calls dissect first, then
// SKIP_IF_INSTALLED, and looks at the rows after that.
class Dissector : public ::testing::Test {
 protected:
  // A skip or a failed assertion here keeps the test body from running, so dissect can rely on
  // m_tshark and on a usable directory. TARNEX_SOURCE_DIR must be set in the environment,
  // otherwise the script path begins at /tools.
  void SetUp() override {
    m_tshark = QStandardPaths::findExecutable("tshark");
    if (m_tshark.isEmpty()) GTEST_SKIP() << "tshark is not installed (apt-get install tshark)";
    ASSERT_TRUE(m_home.isValid());
    m_script = qEnvironmentVariable("TARNEX_SOURCE_DIR") + "/tools/wireshark/tarnex.lua";
  }

  // One row per datagram: field name -> tshark's text for it ("" when absent).
  std::vector<Row> dissect(const std::vector<Datagram>& datagrams,
                           const std::vector<std::string>& fields, const QStringList& prefs = {},
                           const QStringList& options = {}) {
    // The name is fixed, so a second dissect in the same test overwrites the capture of the first.
    const QString pcap = m_home.filePath("capture.pcap");
    // The checks in this function are EXPECT because ASSERT returns without a value, which does
    // not compile in a function that returns rows.
    EXPECT_TRUE(testpcap::WritePcap(pcap.toStdString(), datagrams));
    // -n keeps addresses numeric. With -T fields tshark prints one line per packet with the -e
    // values in the order given, and the loop below matches cells to names by that order. The bar
    // must not occur inside a field's text, or the line would split into too many cells.
    QStringList args{"-n", "-r",     pcap, "-X",         "lua_script:" + m_script,
                     "-T", "fields", "-E", "separator=|"};
    for (const QString& p : prefs) args << "-o" << p;
    args << options;
    for (const std::string& f : fields) args << "-e" << QString::fromStdString(f);
    QProcess tshark;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_home.path());  // no personal preferences or plugins
    tshark.setProcessEnvironment(env);
    tshark.start(m_tshark, args);
    // Waits up to 60 seconds. QProcess buffers both output channels meanwhile, so they can be read
    // afterwards.
    EXPECT_TRUE(tshark.waitForFinished(60000));
    const std::string err = tshark.readAllStandardError().toStdString();
    // With a second copy of the protocol registered, the output would not show which script
    // produced it. The reason goes into m_skip, and the empty result is returned before the checks
    // on exit code and row count can fail.
    if (err.find("two protocols") != std::string::npos) {
      m_skip = "a tarnex dissector is already installed in Wireshark's global plugin folder";
      return {};
    }
    // A Lua message on stderr fails the test by itself, whatever the exit code says.
    EXPECT_EQ(err.find("Lua"), std::string::npos) << err;
    EXPECT_EQ(tshark.exitCode(), 0) << err;

    std::vector<Row> rows;
    // Skipping empty parts drops the piece after the last newline. It would also drop a packet
    // whose single requested field is absent, so a test that expects absent fields must ask for at
    // least two: the separator then keeps the line.
    const QStringList lines =
        QString::fromUtf8(tshark.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
      // Empty cells are kept here, so an absent field holds its column: "command||5" gives three
      // cells, the middle one "".
      const QStringList cells = line.split('|');
      EXPECT_EQ(cells.size(), static_cast<qsizetype>(fields.size())) << line.toStdString();
      Row row;
      // With too few cells the remaining names stay out of the row. ExpectNumber reports such a
      // name, while at() throws.
      for (std::size_t i = 0; i < fields.size() && i < static_cast<std::size_t>(cells.size()); ++i)
        row[fields[i]] = cells[static_cast<qsizetype>(i)].toStdString();
      rows.push_back(row);
    }
    // This check does not stop the caller, so the tests assert the size again before they index
    // the rows.
    EXPECT_EQ(rows.size(), datagrams.size());
    return rows;
  }

  // Empty unless dissect found a clash. It is protected because the test bodies, which are
  // subclasses of the fixture, read it through the macro below.
  std::string m_skip;

 private:
  QString m_tshark;
  QString m_script;
  // Holds the capture and doubles as tshark's HOME. Qt removes the directory when the fixture is
  // destroyed.
  QTemporaryDir m_home;
};

// This is a macro because GTEST_SKIP returns from the function it stands in. Inside a helper it
// would leave the test body running on an empty list of rows.
#define SKIP_IF_INSTALLED() \
  if (!m_skip.empty()) GTEST_SKIP() << m_skip

// The destination port marks the datagram as a command. The source port 40000 matches neither
// default.
Datagram ToController(const std::string& payload) {
  return {"127.0.0.1", 40000, "127.0.0.1", DefaultRemotePort, payload};
}
// The sender's address can be changed so that a test can play a status frame from a host outside
// the controller list.
Datagram ToPanel(const std::string& payload, const std::string& from = "127.0.0.1") {
  return {from, DefaultRemotePort, "127.0.0.1", DefaultLocalPort, payload};
}

// The tolerance is 1e-9 up to a magnitude of 1 and grows with the value above that, so 12.5 allows
// 1.25e-8. Absent and empty fields are caught first because std::stod throws on an empty string. A
// failed ASSERT leaves just this helper, and the caller goes on to its next field.
void ExpectNumber(const Row& row, const std::string& field, double expected) {
  const auto it = row.find(field);
  ASSERT_NE(it, row.end()) << field;
  ASSERT_FALSE(it->second.empty()) << field << " missing";
  EXPECT_NEAR(std::stod(it->second), expected, 1e-9 * std::max(1.0, std::fabs(expected)))
      << field << " = " << it->second;
}

// The panel's own command frame for a state, as a tick builds it.
std::string PanelCommand(const PanelState& s) {
  // ConvertAxisCommand works out what to send for the selected axis, SpindleCode folds the three
  // spindle settings into one code, and the finished frame is encoded to bytes.
  return EncodeCommandFrame(MakeCommandFrame(
      s, ConvertAxisCommand(s), SpindleCode(s.SpindelDir, s.SpindelBrake, s.SpindelMode)));
}

// The four states select X, Y, R and S and spread the other settings over them. What a state does
// not set keeps its PanelState default.
std::vector<PanelState> CommandStates() {
  std::vector<PanelState> states(4);
  {
    PanelState& s = states[0];  // X, hand wheel, coolant automatic and high
    s.ActieveAs = AxX;
    s.DoelPositie = 12500;
    s.VoedingSnelheid = 5;
    s.VoedingMode = vmWiel;
    s.KoelMode = kmAuto;
    s.KoelDebiet = kdHoog;
  }
  {
    PanelState& s = states[1];  // Y in steps, feed limited, fake mode, clear errors
    s.ActieveAs = AxY;
    s.YStepsPerMicron = 1.0;
    s.DoelPositie = -1000;
    s.VoedingSnelheid = 500;
    s.FakeMode = 1;
    s.ClearErrors = 1;
    s.SpindelDir = spDirReverse;
  }
  {
    PanelState& s = states[2];  // R 90 degrees, zero Z, start feed, brake
    s.ActieveAs = AxR;
    s.DoelPositie = 90000;
    s.VoedingSnelheid = 100;
    s.AsTeNullen = AxZ;
    s.ZetVoedingAan = true;
    s.SpindelBrake = spBrake;
  }
  {
    PanelState& s = states[3];  // S with its factor, speed II, manual feed
    s.ActieveAs = AxS;
    s.SStepsPerMicron = 2.5;
    // An odd position makes the product land on a half: 4001 x 2.5 = 10002.5. The test below pins
    // 10002 as the target sent.
    s.DoelPositie = 4001;
    s.VoedingSnelheid = 200;
    s.SpindelMode = spModeFast;
    s.KoelMode = kmAan;
    s.KoelDebiet = kdMidden;
    s.VoedingMode = vmHandmatig;
  }
  return states;
}

// The expected values are decoded by DecodeCommandFrame from the same bytes that go into the
// capture, so the Lua script is held to the C++ decoder. An error in the panel's conversions would
// not show in that comparison, which is why a few converted values are pinned at the end.
TEST_F(Dissector, ReadsEveryCommandFieldThePanelSends) {
  std::vector<Datagram> capture;
  std::vector<CommandFrame> sent;
  for (const PanelState& s : CommandStates()) {
    const std::string bytes = PanelCommand(s);
    capture.push_back(ToController(bytes));
    // value() throws when the decoder refuses the bytes, so a malformed frame ends the test before
    // tshark is run.
    sent.push_back(DecodeCommandFrame(bytes).value());
  }
  const std::vector<std::string> fields = {"tarnex.kind",
                                           "tarnex.cmd.start",
                                           "tarnex.cmd.target",
                                           "tarnex.cmd.feed",
                                           "tarnex.cmd.axis",
                                           "tarnex.cmd.spindle",
                                           "tarnex.cmd.coolant_mode",
                                           "tarnex.cmd.coolant_flow",
                                           "tarnex.cmd.zero_axis",
                                           "tarnex.cmd.feed_mode",
                                           "tarnex.cmd.fake_mode",
                                           "tarnex.cmd.clear_errors",
                                           "tarnex.cmd.start_feed",
                                           "tarnex.cmd.reserved",
                                           "tarnex.cmd.target_mm",
                                           "tarnex.cmd.target_deg",
                                           "_ws.expert.message"};
  const std::vector<Row> rows = dissect(capture, fields);
  SKIP_IF_INSTALLED();
  ASSERT_EQ(rows.size(), sent.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Row& row = rows[i];
    const CommandFrame& f = sent[i];
    EXPECT_EQ(row.at("tarnex.kind"), "command");
    EXPECT_EQ(row.at("tarnex.cmd.start"), "0xaa");
    ExpectNumber(row, "tarnex.cmd.target", f.target);
    ExpectNumber(row, "tarnex.cmd.feed", f.feed);
    ExpectNumber(row, "tarnex.cmd.axis", f.axis);
    ExpectNumber(row, "tarnex.cmd.spindle", f.spindle);
    ExpectNumber(row, "tarnex.cmd.coolant_mode", f.koelMode);
    ExpectNumber(row, "tarnex.cmd.coolant_flow", f.koelDebiet);
    ExpectNumber(row, "tarnex.cmd.zero_axis", f.asTeNullen);
    ExpectNumber(row, "tarnex.cmd.feed_mode", f.voedingMode);
    ExpectNumber(row, "tarnex.cmd.fake_mode", f.fakeMode);
    ExpectNumber(row, "tarnex.cmd.clear_errors", f.clearErrors);
    ExpectNumber(row, "tarnex.cmd.start_feed", f.zetVoedingAan);
    // The 13 reserved bytes are printed as hex, two digits a byte, which makes 26 zeros.
    EXPECT_EQ(row.at("tarnex.cmd.reserved"), std::string(26, '0'));
    EXPECT_EQ(row.at("_ws.expert.message"), "");
  }
  // The target in display units where the frame alone gives them.
  ExpectNumber(rows[0], "tarnex.cmd.target_mm", 12.5);
  // The state asked for 90000 millidegrees and the frame carries 13500 steps, 0.15 step per
  // millidegree. The script has to go back: 13500 / 0.15 = 90000, shown as 90 degrees.
  ExpectNumber(rows[2], "tarnex.cmd.target_deg", 90.0);
  // Row 1 is the Y axis. Its steps per micron are a panel setting that the frame does not carry,
  // so neither unit can be given. The joined text is empty only when both fields are.
  EXPECT_EQ(rows[1].at("tarnex.cmd.target_mm") + rows[1].at("tarnex.cmd.target_deg"), "");
  // The values the panel's conversions give, so the table above is not blind.
  EXPECT_EQ(sent[1].feed, 833);
  EXPECT_EQ(sent[2].target, 13500);
  EXPECT_EQ(sent[3].target, 10002);
}

// A frame with every field away from zero and the edges of each width.
StatusFrame Extremes() {
  StatusFrame f;
  f.x = -1000;
  f.y = 1001;
  f.z = INT32_MAX;
  f.d = INT32_MIN;
  // One step beyond a quarter turn, so the degrees need rounding: 13501 / 0.15 = 90006.67, which
  // shows as -90.007.
  f.r = -13501;
  f.s = 7;
  // A code without a text of its own, which must come out as "Onbekende fout".
  f.error = 254;
  // Not zero and not 1 either: the dissector must show the value 2 and still report the spindle as
  // not running.
  f.spindle = 2;
  f.feed = 1;
  f.snelX = -100;
  f.snelZ = INT16_MAX;
  f.pwmX = INT16_MIN;
  // Two different bytes expose a wrong byte order: 0x1234 is 4660, swapped it would read 13330.
  f.pwmZ = 0x1234;
  f.pwmP = -2;
  f.handwiel = -1234;
  f.iX = 1000;
  f.iZ = -1;
  f.iP = 7;
  f.voedingButtons = 0x81;
  // This is 0x12345678, four different bytes, for the same reason.
  f.encoderX = 305419896;
  f.encoderZ = -5;
  f.diag = -32000;
  return f;
}

// Returns three frames: the model while X is moving, the same model with R selected, the wheel
// turned and an error raised, and the hand-made extremes. The calls on the model build on each
// other, so their order matters. The check on kStarted catches a start that the model refuses,
// which would leave the first frame without motion.
std::vector<StatusFrame> StatusFrames() {
  ControllerModel model;
  CommandFrame go;
  go.axis = kSimX;
  go.target = 2500;
  go.feed = 500;
  go.koelMode = 2;
  go.koelDebiet = 1;
  model.apply(go);
  model.setSpindleRunning(true);
  EXPECT_EQ(model.pressStartKey(), StartOutcome::kStarted);
  model.tick(120.0);  // on its way: speed, PWM and currents set
  // The vector holds its own copy of the status, so the calls below do not alter the first frame.
  std::vector<StatusFrame> frames{model.status()};
  model.apply(CommandFrame{.axis = kSimR, .voedingMode = 1});
  model.turnWheel(-7);
  model.raiseError(73);
  frames.push_back(model.status());
  frames.push_back(Extremes());
  return frames;
}

// Compares each raw number and its converted twin with the StatusFrame that was encoded, so a
// wrong offset, sign or scale in the script shows up under the field's name.
TEST_F(Dissector, ReadsEveryStatusFieldTheSimulatorSends) {
  const std::vector<StatusFrame> frames = StatusFrames();
  std::vector<Datagram> capture;
  for (const StatusFrame& f : frames) capture.push_back(ToPanel(EncodeStatusFrame(f)));
  const std::vector<std::string> fields = {"tarnex.kind",
                                           "tarnex.status.x",
                                           "tarnex.status.y",
                                           "tarnex.status.z",
                                           "tarnex.status.d",
                                           "tarnex.status.r",
                                           "tarnex.status.s",
                                           "tarnex.status.x_mm",
                                           "tarnex.status.y_mm",
                                           "tarnex.status.z_mm",
                                           "tarnex.status.d_mm",
                                           "tarnex.status.r_deg",
                                           "tarnex.status.s_mm",
                                           "tarnex.status.error",
                                           "tarnex.status.error_text",
                                           "tarnex.status.spindle",
                                           "tarnex.status.spindle_running",
                                           "tarnex.status.feed",
                                           "tarnex.status.feed_running",
                                           "tarnex.status.speed_x",
                                           "tarnex.status.speed_z",
                                           "tarnex.status.speed_x_mm_min",
                                           "tarnex.status.speed_z_mm_min",
                                           "tarnex.status.pwm_x",
                                           "tarnex.status.pwm_z",
                                           "tarnex.status.pwm_p",
                                           "tarnex.status.handwheel",
                                           "tarnex.status.current_x",
                                           "tarnex.status.current_z",
                                           "tarnex.status.current_p",
                                           "tarnex.status.current_x_a",
                                           "tarnex.status.current_z_a",
                                           "tarnex.status.current_p_a",
                                           "tarnex.status.feed_keys",
                                           "tarnex.status.encoder_x",
                                           "tarnex.status.encoder_z",
                                           "tarnex.status.encoder_x_mm",
                                           "tarnex.status.encoder_z_mm",
                                           "tarnex.status.diag",
                                           "_ws.expert.message"};
  const std::vector<Row> rows = dissect(capture, fields, {"tarnex.controllers:127.0.0.1"});
  SKIP_IF_INSTALLED();
  ASSERT_EQ(rows.size(), frames.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Row& row = rows[i];
    const StatusFrame& f = frames[i];
    EXPECT_EQ(row.at("tarnex.kind"), "status");
    // Lists the fields that appear twice, raw and scaled. Speeds are divided by 10, so -100 shows
    // as -10.0, and currents by 1000, so 1000 shows as 1.0. R goes through RoundToInt32 to whole
    // millidegrees first.
    const struct {
      const char* name;
      double raw;
      double shown;  // in the unit the panel shows
    } values[] = {
        {"x", double(f.x), f.x / 1000.0},
        {"y", double(f.y), f.y / 1000.0},
        {"z", double(f.z), f.z / 1000.0},
        {"d", double(f.d), f.d / 1000.0},
        {"r", double(f.r), RoundToInt32(f.r / RStepsPerMilliDegree) / 1000.0},
        {"s", double(f.s), f.s / 1000.0},
        {"speed_x", double(f.snelX), f.snelX / 10.0},
        {"speed_z", double(f.snelZ), f.snelZ / 10.0},
        {"current_x", double(f.iX), f.iX / 1000.0},
        {"current_z", double(f.iZ), f.iZ / 1000.0},
        {"current_p", double(f.iP), f.iP / 1000.0},
        {"encoder_x", double(f.encoderX), f.encoderX / 1000.0},
        {"encoder_z", double(f.encoderZ), f.encoderZ / 1000.0},
    };
    // Runs parallel to values, 13 entries each in the same order. A field added to one needs its
    // entry in the other, since the loop indexes both with the same counter.
    const char* unit[] = {"_mm",     "_mm", "_mm", "_mm", "_deg", "_mm", "_mm_min",
                          "_mm_min", "_a",  "_a",  "_a",  "_mm",  "_mm"};
    for (std::size_t v = 0; v < std::size(values); ++v) {
      const std::string name = std::string("tarnex.status.") + values[v].name;
      ExpectNumber(row, name, values[v].raw);
      ExpectNumber(row, name + unit[v], values[v].shown);
    }
    ExpectNumber(row, "tarnex.status.error", f.error);
    // The script keeps its texts apart from the panel's, so they are compared with ErrorText here.
    EXPECT_EQ(row.at("tarnex.status.error_text"), ErrorText(f.error));
    ExpectNumber(row, "tarnex.status.spindle", f.spindle);
    // Just the value 1 counts as running; the third frame has spindle 2 and expects 0.
    ExpectNumber(row, "tarnex.status.spindle_running", f.spindle == 1 ? 1 : 0);
    ExpectNumber(row, "tarnex.status.feed", f.feed);
    ExpectNumber(row, "tarnex.status.feed_running", f.feed == 1 ? 1 : 0);
    ExpectNumber(row, "tarnex.status.pwm_x", f.pwmX);
    ExpectNumber(row, "tarnex.status.pwm_z", f.pwmZ);
    ExpectNumber(row, "tarnex.status.pwm_p", f.pwmP);
    ExpectNumber(row, "tarnex.status.handwheel", f.handwiel);
    // The keys are printed as hex, so the text is read in base 16: 81 gives 129.
    EXPECT_EQ(std::stoi(row.at("tarnex.status.feed_keys"), nullptr, 16), f.voedingButtons);
    ExpectNumber(row, "tarnex.status.diag", f.diag);
    EXPECT_EQ(row.at("_ws.expert.message"), "");
  }
  // The simulator's frames carry what the table must see move.
  EXPECT_NE(frames[0].snelX, 0);
  EXPECT_NE(frames[0].iP, 0);
  // Error 73 was raised in the model for this frame, and the extremes in the next row carry 254.
  EXPECT_EQ(rows[1].at("tarnex.status.error_text"), "Overstroom KoelPomp");
  EXPECT_EQ(rows[2].at("tarnex.status.error_text"), "Onbekende fout");
}

// Each case spoils one thing at most, so one expert field should appear and the other three stay
// empty.
TEST_F(Dissector, FlagsWrongLengthStartByteAndSource) {
  CommandFrame cmd;
  cmd.axis = AxX;
  const std::string command = EncodeCommandFrame(cmd);
  std::string wrongStart = command;
  // The length stays right, so the start byte is the sole reason for a complaint.
  wrongStart[0] = '\x55';
  const std::string status = EncodeStatusFrame(Extremes());
  const struct {
    const char* name;
    Datagram datagram;
    const char* expert;  // the one expert field expected, "" for none
  } cases[] = {
      {"command frame", ToController(command), ""},
      {"command one byte short", ToController(command.substr(0, 28)), "tarnex.bad_length"},
      {"command one byte long", ToController(command + '\0'), "tarnex.bad_length"},
      {"command start byte 55", ToController(wrongStart), "tarnex.bad_start"},
      {"status frame", ToPanel(status), ""},
      {"status one byte short", ToPanel(status.substr(0, 90)), "tarnex.bad_length"},
      {"status with a tail", ToPanel(status + std::string(109, '\x01')), "tarnex.trailing"},
      {"status from another host", ToPanel(status, "127.0.0.2"), "tarnex.unexpected_source"},
      {"status from the alternate", ToPanel(status, "127.0.0.3"), ""},
  };
  const std::vector<std::string> experts = {"tarnex.bad_length", "tarnex.bad_start",
                                            "tarnex.unexpected_source", "tarnex.trailing"};
  std::vector<Datagram> capture;
  for (const auto& c : cases) capture.push_back(c.datagram);
  std::vector<std::string> fields = experts;
  fields.push_back("tarnex.kind");
  const std::vector<Row> rows =
      dissect(capture, fields, {"tarnex.controllers:127.0.0.1, 127.0.0.3"});
  SKIP_IF_INSTALLED();
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // On the known ports a damaged frame is still given a kind; the damage is reported beside it.
    EXPECT_NE(rows[i].at("tarnex.kind"), "");
    // A field must be empty exactly when it is not the expected one. The expectation "" equals
    // none of the names, so all four must then be empty.
    for (const std::string& e : experts)
      EXPECT_EQ(rows[i].at(e).empty(), e != cases[i].expert) << e;
  }
}

// Dissects the same four datagrams twice, changing nothing but preferences. The pair that is
// recognised must swap from the default ports to 7001 and 7002.
TEST_F(Dissector, PortsAndControllerAddressesArePreferences) {
  const std::string command = EncodeCommandFrame(CommandFrame{});
  const std::string status = EncodeStatusFrame(Extremes());
  const std::vector<Datagram> capture = {
      ToController(command),
      ToPanel(status),
      {"127.0.0.1", 40000, "127.0.0.1", 7001, command},
      {"127.0.0.1", 7001, "127.0.0.1", 7002, status},
  };
  const std::vector<std::string> fields = {"tarnex.kind", "tarnex.unexpected_source"};
  // Defaults: 8888 and 9999, and the controller on the machine LAN; frames
  // told by their shape elsewhere turned off.
  const QStringList byPortOnly = {"--disable-heuristic", "tarnex_udp"};
  std::vector<Row> rows = dissect(capture, fields, {}, byPortOnly);
  SKIP_IF_INSTALLED();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].at("tarnex.kind"), "command");
  EXPECT_EQ(rows[1].at("tarnex.kind"), "status");
  EXPECT_NE(rows[1].at("tarnex.unexpected_source"), "");
  EXPECT_EQ(rows[2].at("tarnex.kind"), "");
  EXPECT_EQ(rows[3].at("tarnex.kind"), "");

  rows = dissect(capture, fields,
                 {"tarnex.controller_port:7001", "tarnex.status_port:7002", "tarnex.controllers:"},
                 byPortOnly);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].at("tarnex.kind"), "");
  EXPECT_EQ(rows[1].at("tarnex.kind"), "");
  EXPECT_EQ(rows[2].at("tarnex.kind"), "command");
  EXPECT_EQ(rows[3].at("tarnex.kind"), "status");
  EXPECT_EQ(rows[3].at("tarnex.unexpected_source"), "");
}

// A panel with LocalPort=0 gets a port of the system's choosing: its frames
// are told by their shape, and only frames of that shape are taken.
TEST_F(Dissector, FramesOnOtherPortsAreToldByTheirShape) {
  const std::string command = EncodeCommandFrame(CommandFrame{});
  const std::string status = EncodeStatusFrame(Extremes());
  std::string commandWrongStart = command;
  commandWrongStart[0] = '\x55';
  // An empty kind means the dissector leaves the datagram alone. A command must have exactly 29
  // bytes, so 28 and 30 are refused, while a status frame may run on past its 91 bytes: with 9
  // more it is still taken.
  const struct {
    const char* name;
    std::string payload;
    const char* kind;
  } cases[] = {
      {"command frame", command, "command"},
      {"status frame", status, "status"},
      {"status frame with a tail", status + std::string(9, '\x01'), "status"},
      {"29 bytes starting with 55", commandWrongStart, ""},
      {"28 bytes starting with AA", command.substr(0, 28), ""},
      {"30 bytes starting with AA", command + '\0', ""},
      {"90 bytes starting with 55", status.substr(0, 90), ""},
      {"empty", "", ""},
  };
  std::vector<Datagram> capture;
  for (const auto& c : cases)
    capture.push_back({"127.0.0.1", 41000, "127.0.0.1", 42000, c.payload});
  // frame.number is present for each packet, so a datagram without a kind still prints a line that
  // dissect keeps.
  const std::vector<Row> rows = dissect(capture, {"frame.number", "tarnex.kind"});
  SKIP_IF_INSTALLED();
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].at("tarnex.kind"), cases[i].kind) << cases[i].name;
}

}  // namespace
