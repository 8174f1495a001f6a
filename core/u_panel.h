// The panel's state: every variable the handlers share, with its start value.
// How taps and frames pass through it: the top comment of panel/panel.h.
// One-shot requests (zero an axis, clear the error, start the feed) are
// flags that exactly one command frame carries.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/numeric_entry.h"

// The first four travel as one byte each in the command frame: their
// ordinals are part of the controller protocol.
enum t_Axis : uint8_t { AxNone = 0, AxX, AxY, AxZ, AxD, AxR, AxS };
enum t_KoelDebiet : uint8_t { kdLaag = 0, kdMidden, kdHoog };
enum t_KoelMode : uint8_t { kmUit = 0, kmAuto, kmAan };
enum t_VoedingMode : uint8_t { vmNummeriek = 0, vmWiel, vmHandmatig };
enum t_SpindelDir : uint8_t { spDirNormal = 0, spDirReverse };
enum t_SpindelMode : uint8_t { spModeSlow = 0, spModeFast };
enum t_SpindelBrake : uint8_t { spFree = 0, spBrake };
// Which pattern window is open: none, the hole circle on X/Y, or the arc of
// the gear strip's divisions on R.
enum t_PatroonMode : uint8_t { pmGeen = 0, pmGatencirkel, pmDeling };
// Whether the controller is heard from: link/link_watch.h.
enum class LinkState : uint8_t { NeverSeen, Up, Lost };
// The panel's own messages in the error line, numbered apart from the
// controller's error codes (machine/machine_rules.h has their texts).
enum t_Melding : uint8_t {
  mdGeen = 0,
  mdAantalGaten = 1,       // fewer than two holes entered
  mdDiameter = 2,          // a diameter of 0 or below
  mdGatBuitenBereik = 3,   // a hole beyond +-999.999 mm
  mdBoogBuitenBereik = 4,  // an arc of 0 or below, or over 360 degrees
};

// The link's default ports, unless [Link] says otherwise (LinkSettings).
inline constexpr uint16_t DefaultRemotePort = 8888;  // the controller's
inline constexpr uint16_t DefaultLocalPort = 9999;   // ours, for status frames
inline constexpr double RStepsPerMilliDegree = 0.15;
inline constexpr const char* VersieString = "14-08-21";
inline constexpr const char* DataFileName = "Data.txt";
inline constexpr const char* CalFileName = "YDS-calibratie.txt";

struct PanelState {
  t_Axis ActieveAs = AxNone;
  t_Axis PrevAxis = AxX;
  bool LimitAxisSelect = false;
  double InvoerGetal = 0.0;
  int32_t DoelPositie = 0;
  bool AbsRelGekozen = false;
  std::array<int32_t, 16> SaveValue{};
  bool SaveMode = false;
  bool RecallMode = false;
  int32_t Xval = 0, Yval = 0, Zval = 0, Dval = 0, Rval = 0, Sval = 0;
  t_Axis AsTeNullen = AxNone;
  t_VoedingMode VoedingMode = vmNummeriek;
  uint8_t VoedingIndex = 0;
  int32_t VoedingSnelheid = 0;
  bool VoedingIsAan = false;
  bool ZetVoedingAan = false;
  t_SpindelMode SpindelMode = spModeSlow;
  t_SpindelDir SpindelDir = spDirNormal;
  t_SpindelBrake SpindelBrake = spFree;
  bool SpindelIsAan = false;
  int32_t BrakeTimeout = 0;
  t_KoelMode KoelMode = kmUit;
  t_KoelDebiet KoelDebiet = kdLaag;
  uint8_t ClearErrors = 0;
  uint8_t FakeMode = 0;
  std::string RemoteIP;
  // The controller's last datagram, its first bytes only (the link copies at
  // most 2048; a status frame is 91).
  std::string InMessage;
  uint8_t CommunicationTimeout = 0;
  double YStepsPerMicron = 1.0, DStepsPerMicron = 1.0, SStepsPerMicron = 1.0;
  int32_t TimeDblClk = 0;
  bool DblClk = false;
  bool Blink = false;
  int32_t ZeroAll = 0;
  bool TandwielMode = false;
  int32_t ShiftControlsInGroupBoxes = 0;  // -10 after FormCreate

  // Link supervision (link/link_watch.h): LinkLost from the tick that shows
  // the link loss until the next accepted status frame; the positions count
  // as stale (drawn in clStale) from start and while the link is lost.
  LinkState Link = LinkState::NeverSeen;
  bool LinkLost = false;
  bool PositionsStale = true;

  // Values that persist between calls of one routine.
  int32_t Ticks = 2;                     // TimerSendMessageTimer
  int32_t InCount = 0;                   // UdpRcvReceive
  EntryState Entry;                      // AddToInvoer: Invoer, InvoerPol, PuntGezien, NDecimals
  t_KoelDebiet PrevKoelDebiet = kdLaag;  // ButtKoelDebietClick
  bool PrevSpindelIsAan = false;         // EvalSpindelState
  // The spindle flag of the last status frame. SpindelIsAan follows it once
  // a second frame agrees: one garbled datagram must not release the brake
  // or turn reverse back to normal, which change the command frame.
  bool SpindelGemeld = false;

  // Gear-cutting window.
  int32_t AantalTanden = 0;
  int32_t TandTeMaken = 0;
  double Hoek = 0.0;

  // Pattern windows. Lengths in micrometres, angles in millidegrees.
  t_PatroonMode PatroonMode = pmGeen;
  // The gear strip's teeth spread over an arc from a start angle; a full
  // circle from 0 is the plain strip. Reset each time the strip opens.
  int32_t DelingBoog = 360000;
  int32_t DelingStart = 0;
  // Hole circle: N holes, hole k next, and the axis its next step moves.
  int32_t AantalGaten = 0;
  int32_t GatNummer = 0;
  t_Axis GatAs = AxX;
  int32_t GatDiameter = 0;
  int32_t GatMiddenX = 0, GatMiddenY = 0;
  int32_t GatStartHoek = 0;
  // Status frames still to come after a frame that carried a start: until
  // then the controller may not yet report the move it was asked for.
  int32_t StartAntwoorden = 0;

  // A panel message in the error line and the blink ticks it stays for.
  t_Melding Melding = mdGeen;
  int32_t MeldingTicks = 0;
};

// A status frame accepted within the last 20 ticks.
inline bool LinkUp(const PanelState& s) { return s.Link == LinkState::Up; }

// Clamps Waarde into [Laagste, Hoogste].
int32_t IMax(int32_t Laagste, int32_t Waarde, int32_t Hoogste);
