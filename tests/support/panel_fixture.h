// A fresh panel per test: recording sound, a link that keeps every frame,
// a process that only notes waits and exits, and files in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/frames.h"
#include "panel/panel.h"
#include "support/panel_doubles.h"
#include "support/panel_scenarios.h"
#include "support/process_state.h"
#include "support/recording_sound.h"

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // Creates the panel as the program does and forgets the start-up sounds.
  Panel& start(std::vector<std::string> args = {}) {
    PanelOptions options = LoopbackOptions(dir.path().toStdString(), std::move(args));
    options.recordWriter = recordWriter;
    panel = std::make_unique<Panel>(sound, link, process, std::move(options));
    panel->FormCreate();
    sound.Clear();
    return *panel;
  }

  // Simulates a restart on the same folder.
  Panel& restart(std::vector<std::string> args = {}) {
    panel.reset();
    link = FakeLink{};
    return start(std::move(args));
  }

  std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

  // One command tick; returns the frame that went out.
  CommandFrame tick() {
    panel->TimerSendMessageTimer();
    auto f = DecodeCommandFrame(link.sent.back());
    EXPECT_TRUE(f.has_value());
    return f.value_or(CommandFrame{});
  }

  void receive(const StatusFrame& f, const std::string& from = "127.0.0.1") {
    panel->UdpRcvReceive(EncodeStatusFrame(f), from);
  }

  // Types keys: digits, '.', '-' for +/-, 'C' for clear.
  // The controller's answers to a frame that carried a start: the move
  // is over once they are in.
  void answer() {
    receive(StatusFrame{});
    receive(StatusFrame{});
  }

  void type(const std::string& keys) {
    for (char k : keys) {
      switch (k) {
        case '0': panel->Butt0Click(); break;
        case '1': panel->Butt1Click(); break;
        case '2': panel->Butt2Click(); break;
        case '3': panel->Butt3Click(); break;
        case '4': panel->Butt4Click(); break;
        case '5': panel->Butt5Click(); break;
        case '6': panel->Butt6Click(); break;
        case '7': panel->Butt7Click(); break;
        case '8': panel->Butt8Click(); break;
        case '9': panel->Butt9Click(); break;
        case '.': panel->ButtPuntClick(); break;
        case '-': panel->ButtPlusMinClick(); break;
        case 'C': panel->ButtClrClick(); break;
        default: ADD_FAILURE() << "no key " << k;
      }
    }
  }

  // The Num feed mode, where the keypad works.
  void numericMode() {
    panel->ButtVoedingModeClick();
    ASSERT_EQ(panel->state().VoedingMode, vmNummeriek);
    sound.Clear();
  }

  using Sounds = std::vector<std::string>;
  static Sounds click() { return {"click"}; }
  static Sounds ding() { return {"ding"}; }

  QTemporaryDir dir;
  RecordingSound sound;
  FakeLink link;
  FakeProcess process;
  RecordWriter* recordWriter = nullptr;  // none: records written on the spot
  std::unique_ptr<Panel> panel;
};
