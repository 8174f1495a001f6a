// tarnex-sim: plays the machine's motion controller on loopback, for
// demos and tests of the panel. See --help.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QStringList>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "sim/console_commands.h"
#include "sim/console_input.h"
#include "sim/controller_model.h"
#include "sim/sim_link.h"
#include "util/quit_signals.h"
#include "util/standard_fds.h"
#include "util/version_text.h"

namespace {

// Both output streams go through here, so that every line carries the program's name, except the
// help text, which is printed raw.
void PrintLine(std::FILE* to, const QString& text) {
  std::fprintf(to, "tarnex-sim: %s\n", text.toLocal8Bit().constData());
  // Into a pipe or file stdout is block-buffered; without the flush a script waiting for "arrived
  // X 12500" would see it late.
  std::fflush(to);
}

// Ends the process with code 1 and does not return, which is why the option readers below can use
// a value right after their check without an else branch. std::exit() does not unwind main()'s
// locals.
[[noreturn]] void Fail(const QString& text) {
  PrintLine(stderr, text);
  std::exit(1);
}

// Text that does not parse as an address gives a null QHostAddress and the first message. An IPv6
// address such as ::1 does parse, so it gets past that check and is turned down by IsLoopbackV4()
// with the second one.
QHostAddress LoopbackOption(const QCommandLineParser& parser, const QString& name) {
  const QString text = parser.value(name);
  const QHostAddress address(text);
  if (address.isNull()) Fail(QStringLiteral("--%1: '%2' is not an IPv4 address").arg(name, text));
  if (!IsLoopbackV4(address)) {
    Fail(QStringLiteral("--%1: %2 is not a loopback address (127.0.0.0/8); this test tool "
                        "talks on loopback only")
             .arg(name, text));
  }
  return address;
}

int IntOption(const QCommandLineParser& parser, const QString& name, int low, int high) {
  bool ok = false;
  const int value = parser.value(name).toInt(&ok);
  // `ok` has to be tested as well as the range: toInt() returns 0 for text such as "abc", and 0 is
  // a valid value for --port.
  if (!ok || value < low || value > high) {
    Fail(QStringLiteral("--%1: '%2' is not a whole number in %3..%4")
             .arg(name, parser.value(name))
             .arg(low)
             .arg(high));
  }
  return value;
}

// One factor for Y, D and S, or three separated by commas.
std::array<double, 3> FactorOption(const QCommandLineParser& parser, const QString& name) {
  // Empty parts are kept, so "1,,2" counts as three and fails on its middle one, while "1," counts
  // as two and fails on the count.
  const QStringList parts = parser.value(name).split(QLatin1Char(','));
  if (parts.size() != 1 && parts.size() != 3) {
    Fail(QStringLiteral("--%1: give one factor or three (Y,D,S)").arg(name));
  }
  std::array<double, 3> factors{};
  for (std::size_t i = 0; i < factors.size(); ++i) {
    bool ok = false;
    // A single part serves all three axes: "2.0" gives {2, 2, 2}, while "1,2,4" gives Y = 1, D =
    // 2, S = 4, the order ControllerModel expects.
    const QString& part = parts[parts.size() == 1 ? 0 : static_cast<qsizetype>(i)];
    factors[i] = part.trimmed().toDouble(&ok);
    // Written as !(x > 0) rather than x <= 0 so that NaN, which compares false either way, is
    // rejected too. The model divides by these factors, hence no zero.
    if (!ok || !(factors[i] > 0.0)) {
      Fail(QStringLiteral("--%1: '%2' is not a number above 0").arg(name, part));
    }
  }
  return factors;
}

}  // namespace

// Reads the options, builds the model and the link around it, then hands control to the event
// loop. Link, console and signal handlers all act on the objects declared here as locals; they
// stay alive until exec() has returned and the exit line is printed.
int main(int argc, char** argv) {
  // Started with stdin closed, Qt's own event descriptor would become fd 0
  // and the console would read it; /dev/null there reads as end of input.
  OpenMissingStandardFds();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tarnex-sim"));
  QCoreApplication::setApplicationVersion(QString::fromStdString(VersionText()));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral(
          "Plays the milling machine's motion controller for the Tarnex panel, on loopback only.\n"
          "Receives 29-byte command frames and sends 91-byte status frames from the same "
          "address.\n\n"
          "Byte 11 zeroes that axis, byte 14 clears the error, byte 15 (or `start`) moves the\n"
          "active axis to its target at the commanded feed; the feed shows as running until\n"
          "it arrives, and each arrival prints a line (\"arrived X 12500\"). One move at a\n"
          "time: a start while the feed runs is refused. X, Z: um and mm/min. R: steps and\n"
          "steps/s. Y, D, S: commanded in steps and steps/s, reported in um while fake mode\n"
          "is 0 (divided by --steps-per-micron) and in steps while it is 1. Frames of the wrong "
          "length or start byte are counted\n"
          "and ignored.\n\n") +
      QString::fromLatin1(kConsoleHelp).trimmed());
  parser.addHelpOption();
  parser.addVersionOption();
  const QString kListen = QStringLiteral("listen"), kPort = QStringLiteral("port"),
                kPanel = QStringLiteral("panel"), kPanelPort = QStringLiteral("panel-port"),
                kInterval = QStringLiteral("interval"),
                kFactors = QStringLiteral("steps-per-micron");
  parser.addOptions({
      {kListen,
       QStringLiteral("Address to receive command frames on and send from (default 127.0.0.1)."),
       QStringLiteral("ADDR"), QStringLiteral("127.0.0.1")},
      {kPort, QStringLiteral("Port for command frames (default 8888; 0: any free port)."),
       QStringLiteral("N"), QStringLiteral("8888")},
      {kPanel, QStringLiteral("The panel's address for status frames (default 127.0.0.1)."),
       QStringLiteral("ADDR"), QStringLiteral("127.0.0.1")},
      {kPanelPort, QStringLiteral("The panel's port for status frames (default 9999)."),
       QStringLiteral("N"), QStringLiteral("9999")},
      {kInterval, QStringLiteral("Milliseconds between status frames (default 50)."),
       QStringLiteral("MS"), QStringLiteral("50")},
      {kFactors,
       QStringLiteral("The machine's steps per micrometre of Y, D, S: one value for all three "
                      "or Y,D,S (default 1.0). Used while fake mode is off, when these "
                      "axes report micrometres."),
       QStringLiteral("F"), QStringLiteral("1.0")},
  });
  // Handles --help, --version and unknown options by itself and exits for them, so the code below
  // runs only with options that parsed.
  parser.process(app);
  if (!parser.positionalArguments().isEmpty()) {
    Fail(QStringLiteral("unexpected argument '%1' (see --help)")
             .arg(parser.positionalArguments().constFirst()));
  }

  SimLinkConfig config;
  config.listenAddress = LoopbackOption(parser, kListen);
  // The range check comes before the cast, so narrowing to 16 bits loses nothing. Port 0 is
  // allowed here, where the system then picks one, but not for the panel's port, which must name a
  // real destination.
  config.listenPort = static_cast<quint16>(IntOption(parser, kPort, 0, 65535));
  config.panelAddress = LoopbackOption(parser, kPanel);
  config.panelPort = static_cast<quint16>(IntOption(parser, kPanelPort, 1, 65535));
  config.intervalMs = IntOption(parser, kInterval, 1, 60000);

  ControllerModel model(FactorOption(parser, kFactors));
  // The link keeps a reference to the model, so the model must be declared first and is destroyed
  // last.
  SimLink link(model, config);
  QString error;
  // The socket and timer are live from here on, but their signals wait for the event loop;
  // connecting `arrived` after this call therefore misses no move.
  if (!link.start(&error)) Fail(error);

  QObject::connect(&link, &SimLink::arrived, &app, [](quint8 axis, qint32 position) {
    // Indexed by SimAxis, so the order must follow that enum: axis 5 prints as R. A number above
    // kSimS prints "?" instead of reading past the table.
    static constexpr const char* kNames[] = {"-", "X", "Y", "Z", "D", "R", "S"};
    PrintLine(stdout, QStringLiteral("arrived %1 %2")
                          .arg(QLatin1String(axis <= kSimS ? kNames[axis] : "?"))
                          .arg(position));
  });

  QuitSignals quitSignals;
  // A signal ends the event loop rather than the process, so the summary after exec() is still
  // printed.
  QObject::connect(&quitSignals, &QuitSignals::received, &app,
                   [](int) { QCoreApplication::quit(); });

  ConsoleInput console(0);
  // With `app` as context the handler runs on the main thread, like the link's socket and timer
  // handlers, so the model needs no lock. A command changes the model at once; the panel sees the
  // effect in the next status frame.
  QObject::connect(&console, &ConsoleInput::lineReceived, &app, [&](const QString& line) {
    const ConsoleResult result = RunConsoleCommand(model, line.toStdString());
    switch (result.action) {
      case ConsoleAction::kNone:
        if (!result.message.empty()) PrintLine(stdout, QString::fromStdString(result.message));
        break;
      // Send errors are counted by the link, not the model, so they are added to the summary here.
      case ConsoleAction::kPrintStatus:
        PrintLine(stdout, QString::fromStdString(model.summary()) +
                              QStringLiteral(", send errors %1").arg(link.sendErrors()));
        break;
      case ConsoleAction::kPrintHelp:
        std::fputs(kConsoleHelp, stdout);
        std::fflush(stdout);
        break;
      // Only asks exec() to return; the rest of this handler still runs.
      case ConsoleAction::kQuit: QCoreApplication::quit(); break;
      case ConsoleAction::kRejected:
        PrintLine(stderr, QString::fromStdString(result.message));
        break;
    }
  });

  // Prints the port the socket really has, since with --port 0 the configured value would read 0.
  PrintLine(stdout, QStringLiteral("listening on %1:%2, status frames to %3:%4 every %5 ms; "
                                   "type help for commands")
                        .arg(config.listenAddress.toString())
                        .arg(link.localPort())
                        .arg(config.panelAddress.toString())
                        .arg(config.panelPort)
                        .arg(config.intervalMs));

  const int rc = QCoreApplication::exec();
  // The link and model still exist here, so the counts cover the whole run.
  PrintLine(stdout, QStringLiteral("exit: ") + QString::fromStdString(model.summary()) +
                        QStringLiteral(", send errors %1").arg(link.sendErrors()));
  return rc;
}
