// The diagnose window: shows the link traffic, drive values, hour meters
// and alarm history from the DiagnoseView and forwards the technician's
// changes (alternate address, simulation mode, calibration text, save,
// back) to the Panel.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panel/panel.h"
#include "windows/bound_control.h"

class QCheckBox;
class QLineEdit;
class QListWidget;

class TFrmDiagnose : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmDiagnose(Panel& panel);

  static constexpr Qt::WindowFlags kBaseFlags =
      Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

  // Runs after every forwarded event; the main window points it at its
  // redraw of all windows. Until then it redraws this window.
  std::function<void()> afterEvent;

  // Draws the DiagnoseView (only what changed). Text written here does not
  // come back as a change of the calibration boxes or the check boxes.
  void redraw();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  using Box = BoundControl<QLineEdit, DiagnoseView, std::string>;

  QLineEdit* addBox(const char* name, int left, int top, int width, bool rightAligned,
                    std::string DiagnoseView::*view, bool editable = false);
  void addLabel(const char* text, int left, int top, bool letter = false);
  void forward(void (Panel::*h)());

  Panel& m_panel;
  std::vector<Box> m_boxes;
  QCheckBox* m_cbxDiagnose = nullptr;
  QCheckBox* m_cbxFakeMode = nullptr;
  QListWidget* m_lbxAlarmen = nullptr;
  std::vector<std::string> m_drawnAlarms;  // what the list shows
  std::optional<WindowView> m_drawnWindow;
};
