// The windows as they stand after start: every control of the main panel,
// and the auxiliary windows' frames and a few of their controls.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>

#include "support/window_fixture.h"

namespace {

constexpr QRgb kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kMedGray = 0xFFA0A0A4, kGray = 0xFF808080,
               kLime = 0xFF00FF00, kGreen = 0xFF008000, kYellow = 0xFFFFFF00, kRed = 0xFFFF0000,
               kPurple = 0xFF800080, kOrange = 0xFFFF8000, kBlue = 0xFF0080FF, kStale = 0xFF707070;
constexpr Qt::Alignment kTop = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

struct ControlRow {
  const char* name;
  QRect rect;  // in the window, or in its group box's client area after the 10 px shift
  bool inGroup;
  const char* text;
  QRgb bg, fg;
  int fontPx;
  bool bold;
  Qt::Alignment align;
  bool enabled;  // the keypad group is off in the hand-wheel mode of the start
};

// clang-format off
const ControlRow kMainControls[] = {
  {"TbxError",          {  6,   4, 622,  40}, false, "Design",   kBlack,   kLime,  37, true,  Qt::AlignCenter, true},
  {"ButtX",             {  6,  48,  72, 110}, false, "X",        kMedGray, kBlack, 96, true,  kTop,    true},
  {"ButtY",             {  5, 163,  72, 110}, false, "Y",        kMedGray, kBlack, 96, true,  kTop,    true},
  {"ButtZ",             {  5, 278,  72, 110}, false, "Z",        kMedGray, kBlack, 96, true,  kTop,    true},
  {"ButtD",             {  5, 393,  72, 110}, false, "D",        kMedGray, kBlack, 96, true,  kTop,    true},
  {"ButtR",             {  5, 508,  72, 110}, false, "R",        kMedGray, kBlack, 96, true,  kTop,    true},
  {"ButtS",             {  5, 624,  73, 110}, false, "S",        kMedGray, kBlack, 96, true,  kTop,    true},
  // No status frame yet after start: every position in the stale grey.
  {"TbxXval",           { 78,  48, 452, 110}, false, "+000.000", kBlack,   kStale, 96, false, kTop,    true},
  {"TbxYval",           { 78, 163, 452, 110}, false, "+000.000", kBlack,   kStale, 96, false, kTop,    true},
  {"TbxZval",           { 78, 278, 452, 110}, false, "+000.000", kBlack,   kStale, 96, false, kTop,    true},
  {"TbxDval",           { 78, 393, 452, 110}, false, "+000.000", kBlack,   kStale, 96, false, kTop,    true},
  {"TbxRval",           { 78, 508, 452, 110}, false, "+000.000", kBlack,   kStale, 96, false, kTop,    true},
  {"TbxSval",           { 78, 624, 452, 110}, false, "+000.000", kBlack,   kStale, 96, false, kTop,    true},
  {"TbxPreview",        {634,   9, 315,  80}, false, "+000.000", kBlack,   kRed,   67, false, kTop,    true},
  {"ButtRecall",        {545,  96,  72,  72}, false, "Recall",   kMedGray, kBlack, 21, true,  kCentre, false},
  {"ButtSave",          {545, 176,  72,  72}, false, "Save",     kMedGray, kBlack, 21, true,  kCentre, false},
  {"Butt7",             {634,  96,  72,  72}, false, "7",        kMedGray, kBlack, 64, true,  kTop,    false},
  {"Butt8",             {715,  96,  72,  72}, false, "8",        kMedGray, kBlack, 64, true,  kTop,    false},
  {"Butt9",             {796,  96,  72,  72}, false, "9",        kMedGray, kBlack, 64, true,  kTop,    false},
  {"ButtClr",           {877,  96,  72,  72}, false, "C",        kMedGray, kBlack, 64, true,  kTop,    false},
  {"Butt4",             {634, 176,  72,  72}, false, "4",        kMedGray, kBlack, 64, true,  kTop,    false},
  {"Butt5",             {715, 176,  72,  72}, false, "5",        kMedGray, kBlack, 64, true,  kTop,    false},
  {"Butt6",             {796, 176,  72,  72}, false, "6",        kMedGray, kBlack, 64, true,  kTop,    false},
  {"ButtPlusMin",       {877, 176,  72,  72}, false, "+/-",      kMedGray, kBlack, 48, true,  kCentre, false},
  {"Butt1",             {634, 256,  72,  72}, false, "1",        kMedGray, kBlack, 64, true,  kCentre, false},
  {"Butt2",             {715, 256,  72,  72}, false, "2",        kMedGray, kBlack, 64, true,  kTop,    false},
  {"Butt3",             {796, 256,  72,  72}, false, "3",        kMedGray, kBlack, 64, true,  kTop,    false},
  {"ButtAbsolute",      {877, 255,  72,  72}, false, "Abs",      kOrange,  kBlack, 35, true,  kCentre, false},
  {"Butt0",             {634, 336, 152,  72}, false, "0",        kMedGray, kBlack, 64, true,  kTop,    false},
  {"ButtPunt",          {796, 336,  72,  72}, false, ".",        kMedGray, kBlack, 64, true,  kTop,    false},
  {"ButtRelative",      {877, 336,  72,  72}, false, "Rel",      kOrange,  kBlack, 35, true,  kCentre, false},
  {"ButtDblClk",        {634, 415, 100,  74}, false, "DblClk",   kGreen,   kWhite, 24, true,  kCentre, true},
  {"TbxTime",           {741, 415, 208,  72}, false, "12:99",    kPurple,  kWhite, 64, true,  kTop,    true},
  {"ButtKoelMode",      { 10,   6,  72,  72}, true,  "Uit",      kMedGray, kBlack, 21, true,  kCentre, true},
  {"ButtKoelDebiet",    { 10, 102,  72,  72}, true,  "L",        kMedGray, kBlack, 48, true,  kCentre, true},
  {"TbxVoeding",        {  7,   4, 207, 110}, true,  "005",      kBlack,   kRed,   96, false, kTop,    true},
  {"ButtVoedingMode",   {313,   1, 101, 109}, true,  "Wiel",     kYellow,  kBlack, 37, true,  kCentre, true},
  {"ButtSpindelSpeed1", {104,  -6,  90,  75}, true,  "I",        kLime,    kBlack, 48, true,  kCentre, true},
  {"ButtSpindelSpeed2", {208,  -6,  90,  75}, true,  "II",       kGray,    kBlack, 48, true,  kCentre, true},
  {"ButtSpindelBrake",  {315,  -6,  90,  75}, true,  " Rem",     kGray,    kWhite, 29, true,  kCentre, true},
};

struct ImageRow {
  const char* name;
  QRect rect;      // in the group box's client area after the shift
  QSize picture;
  QRgb corner;     // background colour of the picture
};

const ImageRow kImages[] = {
  {"ButtVoedingPlus", {219, -9, 87, 60}, {86, 59}, 0xFFC0C0C0},
  {"ButtVoedingMin",  {218, 59, 87, 60}, {86, 59}, 0xFFC0C0C0},
  {"ButtSpindelDir",  {  7,  5, 80, 60}, {79, 59}, kGray},  // the embedded arrow until the first evaluation
};

struct GroupRow {
  const char* name;
  QRect rect;
  const char* title;
};

const GroupRow kGroups[] = {
  {"GroupBox2", {532, 264,  96, 209}, "Koeling"},
  {"GroupBox4", {532, 480, 424, 150}, "Voeding   mm/min"},
  {"GroupBox3", {532, 627, 424, 104}, "Spindel"},
};
// clang-format on

QRect PlacedRect(QWidget* w, bool inGroup) {
  return inGroup ? w->geometry().translated(-TFrmTarnex::kGroupClientOrigin) : w->geometry();
}

}  // namespace

TEST_F(UiTest, MainPanelControlsStandAsLaidOutAfterStart) {
  start();
  for (const ControlRow& r : kMainControls) {
    SCOPED_TRACE(r.name);
    QWidget* w = control(r.name);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->parentWidget() != main.get(), r.inGroup);
    EXPECT_EQ(PlacedRect(w, r.inGroup), r.rect);
    EXPECT_EQ(text(w), QString::fromLatin1(r.text));
    EXPECT_EQ(background(w), r.bg);
    EXPECT_EQ(foreground(w), r.fg);
    EXPECT_EQ(w->font().family(), "Arial");
    EXPECT_EQ(w->font().pixelSize(), r.fontPx);
    EXPECT_EQ(w->font().bold(), r.bold);
    EXPECT_EQ(w->isEnabled(), r.enabled);
    if (auto* l = qobject_cast<QLabel*>(w)) {
      EXPECT_EQ(l->alignment(), r.align);
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      EXPECT_EQ(e->alignment(), r.align);
      EXPECT_TRUE(e->isReadOnly());
      EXPECT_FALSE(e->hasFrame());
    }
    EXPECT_TRUE(w->autoFillBackground()) << "opaque";
  }
  auto* mode = qobject_cast<QLabel*>(control("ButtVoedingMode"));
  ASSERT_TRUE(mode);
  EXPECT_TRUE(mode->wordWrap());
}

TEST_F(UiTest, PictureKeysShowTheirEmbeddedPicturesFromTheTopLeft) {
  start();
  const QImage shot = main->grab().toImage();
  for (const ImageRow& r : kImages) {
    SCOPED_TRACE(r.name);
    auto* key = qobject_cast<ImageKey*>(control(r.name));
    ASSERT_TRUE(key);
    EXPECT_EQ(PlacedRect(key, true), r.rect);
    EXPECT_EQ(key->picture().size(), r.picture);
    const QPoint origin = key->mapTo(main.get(), QPoint(0, 0));
    EXPECT_EQ(shot.pixel(origin), r.corner);
    EXPECT_EQ(shot.pixel(origin + QPoint(r.picture.width() - 1, r.picture.height() - 1)), r.corner);
    // The column right of the picture is not the picture: the group box
    // shows through, as it does just right of the key.
    const int y = r.picture.height() / 2;
    EXPECT_EQ(shot.pixel(origin + QPoint(r.picture.width(), y)),
              shot.pixel(origin + QPoint(key->width() + 3, y)));
    EXPECT_NE(shot.pixel(origin + QPoint(r.picture.width(), y)), r.corner);
  }
}

TEST_F(UiTest, GroupBoxesCarryWhiteBoldCaptionsOnTheWindowBlue) {
  start();
  for (const GroupRow& r : kGroups) {
    SCOPED_TRACE(r.name);
    auto* g = qobject_cast<QGroupBox*>(control(r.name));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->geometry(), r.rect);
    EXPECT_EQ(g->title(), QString::fromLatin1(r.title));
    EXPECT_EQ(g->font().pixelSize(), 21);
    EXPECT_TRUE(g->font().bold());
    EXPECT_EQ(g->palette().color(QPalette::WindowText).rgb(), kWhite);
    EXPECT_FALSE(g->autoFillBackground());
  }
}

TEST_F(UiTest, MainWindowIsFramelessOnTopBlueAndPlaced) {
  start();
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->geometry(), QRect(60, 0, 960, 737));
  EXPECT_TRUE(main->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(main->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(main->windowTitle(), "Besturing Kelvard");
  EXPECT_EQ(main->grab().toImage().pixel(631, 5), kBlue);  // between the error line and the preview
  EXPECT_EQ(main->timerSendMessage().interval(), 50);
  EXPECT_EQ(main->timerSendMessage().timerType(), Qt::PreciseTimer);
  EXPECT_EQ(main->timerBlink().interval(), 300);
  EXPECT_EQ(main->timerDblClick().interval(), 50);
  EXPECT_EQ(tandwielen->timerUpdateTandwielen().interval(), 10);
}

TEST_F(UiTest, AuxiliaryWindowsExistHiddenAtTheirPlaces) {
  start();
  EXPECT_FALSE(diagnose->isVisible());
  EXPECT_EQ(diagnose->pos(), QPoint(545, 0));
  EXPECT_EQ(diagnose->size(), QSize(689, 393));
  EXPECT_EQ(diagnose->windowTitle(), "Diagnose.    versie14-08-21");
  const Qt::WindowFlags d = diagnose->windowFlags();
  EXPECT_EQ(d & Qt::WindowType_Mask, Qt::Tool);  // never in a task bar
  EXPECT_TRUE(d.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(d.testFlag(Qt::CustomizeWindowHint));
  EXPECT_FALSE(d.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(d.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(d.testFlag(Qt::WindowStaysOnTopHint));

  // Created first, yet never shown until opened: nothing may cover the panel.
  EXPECT_FALSE(tandwielen->isVisible());
  EXPECT_EQ(tandwielen->size(), QSize(428, 82));
  EXPECT_TRUE(tandwielen->windowFlags().testFlag(Qt::FramelessWindowHint));
}

// Only the diagnose window has typed input. A window that may take the
// keyboard focus has Qt ask the X server for it, and wait, on a press.
TEST_F(UiTest, OnlyTheDiagnoseWindowTakesTheKeyboardFocus) {
  start();
  const std::pair<const QWidget*, bool> windows[] = {{main.get(), false},
                                                     {tandwielen.get(), false},
                                                     {&main->gatencirkel(), false},
                                                     {&main->deling(), false},
                                                     {diagnose.get(), true}};
  for (const auto& [w, takesFocus] : windows) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_EQ(!w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus), takesFocus);
  }
}

TEST_F(UiTest, DiagnoseControlsStandAsLaidOut) {
  struct Row {
    const char* name;
    QRect rect;
    Qt::Alignment horizontal;
    bool readOnly;
    const char* text;  // design text until first written, or what start wrote
  };
  // clang-format off
  const Row rows[] = {
    {"TbxPwmX",        { 32,  33,  44, 21}, Qt::AlignRight, true,  "TbxPwmX"},
    {"TbxIZ",          { 88,  56,  56, 21}, Qt::AlignRight, true,  "TbxIZ"},
    {"TbxEncoderX",    {210,  31,  69, 21}, Qt::AlignLeft,  true,  "TbxEncoderX"},
    {"Edit2",          { 56, 114,  80, 21}, Qt::AlignLeft,  true,  "Edit2"},
    {"TbxConnected",   {447,  60,  53, 21}, Qt::AlignLeft,  true,  "true"},
    {"TbxMsgIn",       {168, 168, 496, 21}, Qt::AlignLeft,  true,  "TbxMsgIn"},
    {"TbxCalY",        { 75, 240,  89, 21}, Qt::AlignLeft,  false, "TbxCalY"},
    {"TbxCalD",        { 75, 264,  90, 21}, Qt::AlignLeft,  false, "TbxCalD"},
  };
  // clang-format on
  start();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* e = qobject_cast<QLineEdit*>(control(r.name));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->geometry(), r.rect);
    EXPECT_EQ(e->alignment() & Qt::AlignHorizontal_Mask, r.horizontal);
    EXPECT_EQ(e->isReadOnly(), r.readOnly);
    EXPECT_EQ(e->text(), QString::fromLatin1(r.text));
  }
  auto* terug = qobject_cast<QPushButton*>(control("ButtHide"));
  ASSERT_TRUE(terug);
  EXPECT_EQ(terug->geometry(), QRect(600, 63, 64, 56));
  EXPECT_EQ(terug->text(), "Terug");
  EXPECT_EQ(terug->font().pixelSize(), 21);
  EXPECT_TRUE(terug->font().bold());
  auto* alt = qobject_cast<QCheckBox*>(control("CbxDiagnose"));
  ASSERT_TRUE(alt);
  EXPECT_EQ(alt->text(), "Alt IP");
  EXPECT_EQ(alt->pos(), QPoint(344, 96));
  EXPECT_FALSE(alt->isChecked());
}

// Both check boxes stand where laid out, at least as wide as laid out, and
// wide enough for box and caption in the window's font: nothing clipped.
TEST_F(UiTest, DiagnoseCheckBoxCaptionsAreNotClipped) {
  struct Row {
    const char* name;
    const char* caption;
    QRect laidOut;
  };
  const Row rows[] = {{"CbxDiagnose", "Alt IP", {344, 96, 46, 17}},
                      {"CbxFakeMode", "CbxFakeMode", {511, 252, 88, 17}}};
  start();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* box = qobject_cast<QCheckBox*>(control(r.name));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), r.caption);
    EXPECT_EQ(box->pos(), r.laidOut.topLeft());
    EXPECT_EQ(box->height(), r.laidOut.height());
    EXPECT_GE(box->width(), r.laidOut.width());
    EXPECT_GE(box->width(), box->sizeHint().width());
  }
}

TEST_F(UiTest, GearWindowControlsStandAsLaidOut) {
  struct Row {
    const char* name;
    QRect rect;
    const char* text;
    int fontPx;
    bool bold;
  };
  // clang-format off
  const Row rows[] = {
    {"ButtVorigeTand",   {  5,  4,  75, 75}, "<",    85, true},
    {"ButtVolgendeTand", { 88,  4,  75, 75}, ">",    85, true},
    {"TbxTandTeMaken",   {170,  4, 129, 74}, "123",  67, false},
    {"TbxAantalTanden",  {304, 35,  58, 35}, "123",  32, false},
    {"ButtExit",         {369, 13,  50, 55}, "Exit", 21, true},
  };
  // clang-format on
  start();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QWidget* w = control(r.name);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->geometry(), r.rect);
    const QString shown =
        qobject_cast<QPushButton*>(w) ? qobject_cast<QPushButton*>(w)->text() : text(w);
    EXPECT_EQ(shown, QString::fromLatin1(r.text));
    EXPECT_EQ(w->font().pixelSize(), r.fontPx);
    EXPECT_EQ(w->font().bold(), r.bold);
  }
  EXPECT_EQ(background(control("TbxTandTeMaken")), kBlack);
  EXPECT_EQ(foreground(control("TbxTandTeMaken")), kRed);
  auto* van = qobject_cast<QLabel*>(control("Label1"));
  ASSERT_TRUE(van);
  EXPECT_EQ(van->text(), "van");
  EXPECT_EQ(van->pos(), QPoint(312, 4));
  EXPECT_EQ(van->palette().color(QPalette::WindowText).rgb(), kWhite);
}

TEST(ViewColour, NamedAndSpecialColoursResolve) {
  struct Row {
    Color colour;
    QRgb rgb;
  };
  const Row rows[] = {
      {clBlack, kBlack},
      {clMedGray, kMedGray},
      {clLime, kLime},
      {clOrange, kOrange},
      {clPurple, kPurple},
      {clPanelBlue, kBlue},
      {clScrollBar, kScrollBarGrey},
      {clStale, kStale},
      {clDefault, QApplication::palette().color(QPalette::Button).rgb()},
  };
  for (const Row& r : rows) EXPECT_EQ(ToQColor(r.colour).rgb(), r.rgb);
  // The unchosen one of Abs/Rel must not pass for a chosen or an open one.
  for (QRgb other : {kLime, kOrange, kYellow, kMedGray}) EXPECT_NE(kScrollBarGrey, other);
  // Stale digits use a grey that no control shows for anything else.
  for (QRgb other :
       {kBlack, kWhite, kMedGray, kGray, kLime, kGreen, kYellow, kRed, kPurple, kOrange, kBlue,
        kScrollBarGrey, ToQColor(clAmber).rgb(), ToQColor(clDefault).rgb(), 0xFFC0C0C0})
    EXPECT_NE(kStale, other);
}

TEST_F(UiTest, ChosenAbsShowsLimeAndRelTheScrollBarGrey) {
  start();
  tap("ButtVoedingMode");  // Num: Abs and Rel come on
  tap("ButtAbsolute");
  EXPECT_EQ(background(control("ButtAbsolute")), kLime);
  EXPECT_EQ(background(control("ButtRelative")), kScrollBarGrey);
}

TEST_F(UiTest, PointerShapesFollowTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    const char* name;  // nullptr: the main window itself
    Qt::CursorShape shape;
  };
  const Case cases[] = {
      {{}, nullptr, Qt::ArrowCursor},
      {{}, "ButtX", Qt::ArrowCursor},
      {{}, "TbxError", Qt::BlankCursor},  // never a pointer over the error line
      {{"H"}, nullptr, Qt::BlankCursor},
      {{"H"}, "ButtX", Qt::BlankCursor},
      {{"H"}, "ButtVoedingPlus", Qt::BlankCursor},
      {{"H"}, "ButtDblClk", Qt::ArrowCursor},  // keeps its layout pointer
      {{"H"}, "ButtExit", Qt::ArrowCursor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "window");
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
    ASSERT_NO_FATAL_FAILURE(start(c.args));
    QWidget* w = c.name ? control(c.name) : main.get();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->cursor().shape(), c.shape);
  }
}

// Renders the panel at start; with TARNEX_SCREENSHOT set, the picture is
// also written there. docs/panel.png comes from this, in the build folder:
//   TARNEX_SCREENSHOT=$PWD/../docs/panel.png ctest -R test_ui
// (ctest supplies the offscreen screen and the source folder).
TEST_F(UiTest, PanelAtStartRendersItsColours) {
  start();
  const QImage shot = main->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(960, 737));
  struct Probe {
    QPoint at;
    QRgb colour;
  };
  const Probe probes[] = {
      {{3, 300}, kBlue},      // window background left of the letters
      {{8, 155}, kMedGray},   // bottom-left corner of ButtX
      {{500, 150}, kBlack},   // inside TbxXval, right of the digits
      {{636, 487}, kGreen},   // ButtDblClk
      {{945, 480}, kPurple},  // TbxTime
      {{945, 410}, kBlue},    // gap below the keypad
  };
  for (const Probe& p : probes)
    EXPECT_EQ(shot.pixel(p.at), p.colour) << p.at.x() << "," << p.at.y();
  const QByteArray out = qgetenv("TARNEX_SCREENSHOT");
  if (!out.isEmpty()) {
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG"));
  }
}

// The value digits as painted: stale grey from start, the colours of the
// moment after the first status frame, grey again at the 21st silent tick.
TEST_F(UiTest, StaleDigitsArePaintedInTheirOwnGrey) {
  start();
  const auto pixels = [this](const char* name, QRgb colour) {
    const QImage shot = control(name)->grab().toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) n += shot.pixel(x, y) == colour;
    return n;
  };
  constexpr int kMany = 200;  // a 96 px digit covers thousands of pixels
  EXPECT_GT(pixels("TbxXval", kStale), kMany);
  EXPECT_EQ(pixels("TbxXval", kLime), 0);
  EXPECT_GT(pixels("TbxSval", kStale), kMany);

  statusFrame();
  EXPECT_EQ(pixels("TbxXval", kStale), 0);
  EXPECT_GT(pixels("TbxXval", kLime), kMany);
  EXPECT_GT(pixels("TbxSval", kRed), kMany);

  // Ticks redraw at screen pace; redrawAll() is that redraw, now.
  for (int tick = 0; tick < 20; ++tick) main->TimerSendMessageTimer();
  main->redrawAll();
  EXPECT_GT(pixels("TbxXval", kLime), kMany);
  main->TimerSendMessageTimer();
  main->redrawAll();
  EXPECT_EQ(pixels("TbxXval", kLime), 0);
  EXPECT_GT(pixels("TbxXval", kStale), kMany);
  EXPECT_EQ(pixels("TbxSval", kRed), 0);
}
