// The diagnose window: shows the link traffic, drive values, hour meters
// and alarm history from the DiagnoseView and forwards the technician's
// changes (alternate address, simulation mode, calibration text, save,
// back) to the Panel.
#pragma once

#include <string>
#include <vector>

#include "windows/aux_window.h"

class QCheckBox;
class QLineEdit;
class QListWidget;

class TFrmDiagnose : public AuxWindow {
  Q_OBJECT
 public:
  explicit TFrmDiagnose(Panel& panel);

  static constexpr Qt::WindowFlags kBaseFlags =
      Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

 protected:
  // Draws the DiagnoseView (only what changed). Text written here does not
  // come back as a change of the calibration boxes or the check boxes.
  void redrawControls(const PanelView& view) override;
  const WindowView& windowView(const PanelView& view) const override {
    return view.diagnose.window;
  }

 private:
  using Box = BoundControl<QLineEdit, DiagnoseView, std::string>;

  QLineEdit* addBox(const char* name, int left, int top, int width, bool rightAligned,
                    std::string DiagnoseView::*view, bool editable = false);
  void addLabel(const char* text, int left, int top, bool letter = false);

  std::vector<Box> m_boxes;
  QCheckBox* m_cbxDiagnose = nullptr;
  QCheckBox* m_cbxFakeMode = nullptr;
  QListWidget* m_lbxAlarmen = nullptr;
  std::vector<std::string> m_drawnAlarms;  // what the list shows
};
