// The real windows over a real Panel, with a recording sound, a link that
// keeps its frames, a process that only notes waits and exits, and the
// panel's files in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frm_tarnex.h"
#include "link/frames.h"
#include "panel/panel.h"
#include "support/panel_doubles.h"
#include "support/panel_scenarios.h"
#include "support/recording_sound.h"
#include "windows/u_diagnose.h"
#include "windows/u_patronen.h"
#include "windows/u_tandwielen.h"
#include "windows/widgets.h"

inline const char* const kSpindlePictureFiles[] = {"sp_normal.bmp", "sp_black.bmp", "sp_red.bmp"};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // Copies the spindle pictures from assets/ (all but `missing`), creates
  // the three windows in the program's order and forgets start-up sounds.
  void start(std::vector<std::string> args = {}, std::vector<std::string> missing = {}) {
    main.reset();
    diagnose.reset();
    tandwielen.reset();
    const QDir assets(QString::fromLocal8Bit(qgetenv("TARNEX_SOURCE_DIR")) + "/assets");
    for (const char* file : kSpindlePictureFiles) {
      QFile::remove(dir.filePath(file));
      if (std::find(missing.begin(), missing.end(), file) != missing.end()) continue;
      ASSERT_TRUE(QFile::copy(assets.filePath(file), dir.filePath(file))) << file;
    }
    panel = std::make_unique<Panel>(sound, link, process,
                                    LoopbackOptions(dir.path().toStdString(), std::move(args)));
    tandwielen = std::make_unique<TFrmTandwielen>(*panel);
    diagnose = std::make_unique<TFrmDiagnose>(*panel);
    main = std::make_unique<TFrmTarnex>(*panel, *tandwielen, *diagnose);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    sound.Clear();
  }

  // A status frame from the controller as the program delivers it: the
  // handler, then the redraw. The positions are live (not stale) after it.
  void statusFrame(const StatusFrame& f = {}) {
    panel->UdpRcvReceive(EncodeStatusFrame(f), "127.0.0.1");
    main->redrawAll();
  }

  // A control of any of the windows, by its layout name.
  QWidget* control(const char* name) const {
    const QString n = QString::fromLatin1(name);
    for (QWidget* window :
         {static_cast<QWidget*>(main.get()), static_cast<QWidget*>(diagnose.get()),
          static_cast<QWidget*>(tandwielen.get()), static_cast<QWidget*>(&main->gatencirkel()),
          static_cast<QWidget*>(&main->deling())}) {
      if (auto* w = window->findChild<QWidget*>(n)) return w;
    }
    ADD_FAILURE() << "no control " << name;
    return nullptr;
  }

  static QPoint inWindow(QWidget* w, QPoint local) { return w->mapTo(w->window(), local); }

  // A tap as the window system delivers it: press and release.
  void tap(const char* name) {
    QWidget* w = control(name);
    ASSERT_TRUE(w);
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {},
                      inWindow(w, w->rect().center()));
  }

  // A quick double tap: press, release, double click, release. Through the
  // QWindow overload, as the window system delivers it.
  void doubleTap(const char* name) {
    QWidget* w = control(name);
    ASSERT_TRUE(w);
    QTest::mouseDClick(w->window()->windowHandle(), Qt::LeftButton, {},
                       inWindow(w, w->rect().center()));
  }

  static QString text(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
  }
  QString text(const char* name) const { return text(control(name)); }

  // Background and text colour as painted (the roles depend on the kind).
  static QRgb background(QWidget* w) {
    const auto role = qobject_cast<QLineEdit*>(w) ? QPalette::Base : QPalette::Window;
    return w->palette().color(QPalette::Active, role).rgb();
  }
  static QRgb foreground(QWidget* w) {
    const auto role = qobject_cast<QLineEdit*>(w) ? QPalette::Text : QPalette::WindowText;
    return w->palette().color(QPalette::Active, role).rgb();
  }

  using Sounds = std::vector<std::string>;

  QTemporaryDir dir;
  RecordingSound sound;
  FakeLink link;
  FakeProcess process;
  // Declared after the panel: the windows go first.
  std::unique_ptr<Panel> panel;
  std::unique_ptr<TFrmTandwielen> tandwielen;
  std::unique_ptr<TFrmDiagnose> diagnose;
  std::unique_ptr<TFrmTarnex> main;
};
