// What every control should look like. Handlers write it, the Qt windows
// draw it; tests read it without a display.
//
// Words are Dutch here and marked for lupdate; the windows show them in the
// panel's language (core/shown_text.h). The comment before a marked text
// names the controls that show it ("title": a window title), for the
// translator and for the test that fits every translation into them.
#pragma once

#include <QtGlobal>
#include <cstdint>
#include <string>
#include <vector>

struct Color {
  enum Kind : uint8_t { Rgb, Default, ScrollBar };
  Kind kind = Rgb;
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

constexpr Color RgbColor(uint8_t r, uint8_t g, uint8_t b) { return {Color::Rgb, r, g, b}; }
inline constexpr Color clBlack = RgbColor(0x00, 0x00, 0x00);
inline constexpr Color clWhite = RgbColor(0xFF, 0xFF, 0xFF);
inline constexpr Color clMedGray = RgbColor(0xA0, 0xA0, 0xA4);
inline constexpr Color clGray = RgbColor(0x80, 0x80, 0x80);
inline constexpr Color clLime = RgbColor(0x00, 0xFF, 0x00);
inline constexpr Color clGreen = RgbColor(0x00, 0x80, 0x00);
inline constexpr Color clYellow = RgbColor(0xFF, 0xFF, 0x00);
inline constexpr Color clRed = RgbColor(0xFF, 0x00, 0x00);
inline constexpr Color clPurple = RgbColor(0x80, 0x00, 0x80);
inline constexpr Color clOrange = RgbColor(0xFF, 0x80, 0x00);     // TColor $000080FF
inline constexpr Color clPanelBlue = RgbColor(0x00, 0x80, 0xFF);  // TColor $00FF8000
inline constexpr Color clAmber = RgbColor(0xFF, 0xCC, 0x00);      // TColor $0000CCFF
// Digits of positions not confirmed by the controller: a grey no other
// control uses, so stale can never be mistaken for live.
inline constexpr Color clStale = RgbColor(0x70, 0x70, 0x70);
inline constexpr Color clDefault = {Color::Default, 0, 0, 0};
inline constexpr Color clScrollBar = {Color::ScrollBar, 0, 0, 0};

struct ControlView {
  std::string text;
  Color bg = clMedGray;
  Color fg = clBlack;
  bool enabled = true;
  bool cursorHidden = true;
  friend bool operator==(const ControlView&, const ControlView&) = default;
};

enum class WindowStyle : uint8_t { Normal, StayOnTop, SystemStayOnTop };

struct WindowView {
  std::string caption;
  int left = 0, top = 0;
  bool visible = false;
  WindowStyle style = WindowStyle::Normal;
  bool cursorHidden = true;
  friend bool operator==(const WindowView&, const WindowView&) = default;
};

// Which bitmap the spindle-direction key shows: the one embedded in the
// layout until the first evaluation, then one of the three loaded pictures.
enum class SpindlePicture : uint8_t { Embedded, Normal, Black, Red };

struct MainView {
  //: title
  WindowView window{QT_TRANSLATE_NOOP("Panel", "Besturing Kelvard"),
                    60,
                    0,
                    true,
                    WindowStyle::SystemStayOnTop,
                    true};

  //: TbxError
  ControlView TbxError{QT_TRANSLATE_NOOP("Panel", "Design"), clBlack, clLime, true, true};
  ControlView ButtX{"X"}, ButtY{"Y"}, ButtZ{"Z"}, ButtD{"D"}, ButtR{"R"}, ButtS{"S"};
  ControlView TbxXval{"+000.000", clBlack, clRed}, TbxYval{"+000.000", clBlack, clRed},
      TbxZval{"+000.000", clBlack, clRed}, TbxDval{"+000.000", clBlack, clRed},
      TbxRval{"+000.000", clBlack, clRed}, TbxSval{"+000.000", clBlack, clRed};
  ControlView TbxPreview{"+000.000", clBlack, clRed};
  //: ButtRecall
  ControlView ButtRecall{QT_TRANSLATE_NOOP("Panel", "Recall"), clMedGray, clBlack, true, false};
  //: ButtSave
  ControlView ButtSave{QT_TRANSLATE_NOOP("Panel", "Save"), clMedGray, clBlack, true, false};
  ControlView Butt0{"0"}, Butt1{"1"}, Butt2{"2"}, Butt3{"3"}, Butt4{"4"}, Butt5{"5"}, Butt6{"6"},
      Butt7{"7"}, Butt8{"8"}, Butt9{"9"};
  ControlView ButtClr{"C", clMedGray, clBlack, true, false};
  ControlView ButtPlusMin{"+/-", clMedGray, clBlack, true, false};
  ControlView ButtPunt{"."};
  ControlView ButtAbsolute{"Abs", clOrange, clBlack};
  ControlView ButtRelative{"Rel", clOrange, clBlack};
  ControlView ButtDblClk{"DblClk", clGreen, clWhite, true, false};
  ControlView TbxTime{"12:99", clPurple, clWhite};
  //: GroupBox2
  ControlView GroupBox2{QT_TRANSLATE_NOOP("Panel", "Koeling"), clPanelBlue, clWhite};
  //: ButtKoelMode
  ControlView ButtKoelMode{QT_TRANSLATE_NOOP("Panel", "Uit"), clMedGray, clBlack, true, false};
  //: ButtKoelDebiet
  ControlView ButtKoelDebiet{QT_TRANSLATE_NOOP("Panel", "L"), clMedGray, clBlack, true, false};
  //: GroupBox4
  ControlView GroupBox4{QT_TRANSLATE_NOOP("Panel", "Voeding   mm/min"), clPanelBlue, clWhite};
  ControlView TbxVoeding{"005", clBlack, clRed};
  ControlView ButtVoedingPlus{"", clMedGray, clBlack, true, false};
  ControlView ButtVoedingMin{"", clMedGray, clBlack, true, false};
  //: ButtVoedingMode
  ControlView ButtVoedingMode{QT_TRANSLATE_NOOP("Panel", "Wiel"), clYellow, clBlack};
  //: GroupBox3
  ControlView GroupBox3{QT_TRANSLATE_NOOP("Panel", "Spindel"), clPanelBlue, clWhite};
  ControlView ButtSpindelDir{"", clGray, clWhite, true, false};
  ControlView ButtSpindelSpeed1{"I", clLime, clBlack};
  ControlView ButtSpindelSpeed2{"II", clGray, clBlack};
  //: ButtSpindelBrake
  ControlView ButtSpindelBrake{QT_TRANSLATE_NOOP("Panel", " Rem"), clGray, clWhite};

  SpindlePicture spindleDirPicture = SpindlePicture::Embedded;
  // Top offset of the ten controls inside the group boxes (-10 after start).
  int groupChildShift = 0;
  friend bool operator==(const MainView&, const MainView&) = default;
};

struct DiagnoseView {
  //: title
  WindowView window{
      QT_TRANSLATE_NOOP("Panel", "Diagnose"), 0, 0, false, WindowStyle::StayOnTop, false};
  // Display boxes: their design text is their own name until first written.
  std::string TbxPwmX{"TbxPwmX"}, TbxPwmZ{"TbxPwmZ"}, TbxPwmP{"TbxPwmP"};
  std::string TbxIX{"TbxIX"}, TbxIZ{"TbxIZ"}, TbxIP{"TbxIP"};
  std::string TbxSnelX{"TbxSnelX"}, TbxSnelZ{"TbxSnelZ"};
  std::string TbxEncoderX{"TbxEncoderX"}, TbxEncoderZ{"TbxEncoderZ"};
  std::string TbxHandwiel{"TbxHandwiel"}, TbxVoedingButtons{"TbxVoedingButtons"};
  std::string Edit2{"Edit2"};
  std::string TbxUdpRcvError{"TbxUdpRcvError"}, TbxUdpSendError{"TbxUdpSendError"};
  std::string TbxConnected{"TbxConnected"};
  std::string TbxMsgOutCnt{"TbxMsgOutCnt"}, TbxMsgOutLen{"TbxMsgOutLen"}, TbxMsgOut{"TbxMsgOut"};
  std::string TbxMsgInCnt{"TbxMsgInCnt"}, TbxMsgInLen{"TbxMsgInLen"}, TbxMsgIn{"TbxMsgIn"};
  std::string TbxCalY{"TbxCalY"}, TbxCalD{"TbxCalD"}, TbxCalS{"TbxCalS"};
  // Hour meters as "H:MM:SS", and the alarm history, newest first.
  std::string TbxUrenAan{"TbxUrenAan"}, TbxUrenLink{"TbxUrenLink"};
  std::string TbxUrenSpindel{"TbxUrenSpindel"}, TbxUrenVoeding{"TbxUrenVoeding"};
  std::vector<std::string> LbxAlarmen;
  bool CbxDiagnose = false;  // "Alt IP"
  bool CbxFakeMode = false;
  friend bool operator==(const DiagnoseView&, const DiagnoseView&) = default;
};

struct TandwielenView {
  //: title
  WindowView window{
      QT_TRANSLATE_NOOP("Panel", "Tandwiel Frezen"), 485, 475, false, WindowStyle::Normal, true};
  ControlView ButtVorigeTand{"<", clDefault, clBlack};
  ControlView ButtVolgendeTand{">", clDefault, clBlack};
  ControlView TbxTandTeMaken{"123", clBlack, clRed};
  ControlView TbxAantalTanden{"123", clBlack, clRed};
  //: ButtExit ButtGatExit
  ControlView ButtExit{QT_TRANSLATE_NOOP("Panel", "Exit"), clDefault, clBlack, true, false};
  friend bool operator==(const TandwielenView&, const TandwielenView&) = default;
};

// The hole circle: four boxes that take the entry (diameter, centre X and
// Y, angle of hole 1), the hole k of N, and the key that moves the next
// axis there. Over the feed and spindle groups: never over a value box.
struct GatencirkelView {
  //: title
  WindowView window{
      QT_TRANSLATE_NOOP("Panel", "Gatencirkel"), 592, 492, false, WindowStyle::Normal, true};
  ControlView TbxDiameter{"+000.000", clBlack, clRed};
  ControlView TbxMiddenX{"+000.000", clBlack, clRed};
  ControlView TbxMiddenY{"+000.000", clBlack, clRed};
  ControlView TbxStartHoek{"+000.000", clBlack, clRed};
  ControlView ButtVorigGat{"<", clDefault, clBlack};
  ControlView ButtVolgendGat{">", clDefault, clBlack};
  ControlView TbxGatNummer{"001", clBlack, clRed};
  ControlView TbxAantalGaten{"002", clBlack, clRed};
  //: ButtGatStap
  ControlView ButtGatStap{QT_TRANSLATE_NOOP("Panel", "Stap X"), clDefault, clBlack};
  //: ButtExit ButtGatExit
  ControlView ButtGatExit{QT_TRANSLATE_NOOP("Panel", "Exit"), clDefault, clBlack};
  friend bool operator==(const GatencirkelView&, const GatencirkelView&) = default;
};

// The gear strip's companion: the arc its teeth are spread over and the
// angle of the first one. Over the spindle group, beside the strip.
struct DelingView {
  //: title
  WindowView window{
      QT_TRANSLATE_NOOP("Panel", "Deling"), 592, 652, false, WindowStyle::Normal, true};
  ControlView TbxBoog{"+360.000", clBlack, clRed};
  ControlView TbxBoogStart{"+000.000", clBlack, clRed};
  //: ButtBoogKlaar
  ControlView ButtBoogKlaar{QT_TRANSLATE_NOOP("Panel", "Klaar"), clDefault, clBlack};
  friend bool operator==(const DelingView&, const DelingView&) = default;
};

struct PanelView {
  MainView main;
  DiagnoseView diagnose;
  TandwielenView tandwielen;
  GatencirkelView gatencirkel;
  DelingView deling;
  friend bool operator==(const PanelView&, const PanelView&) = default;
};
