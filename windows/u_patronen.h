// The two pattern windows: the hole circle (four boxes that take the entry,
// the hole k of N and the step key) and the gear strip's companion with the
// arc and start angle of its teeth. Each shows its view of the panel and
// forwards its taps to the Panel; shown only when the view says so.
#pragma once

#include "windows/aux_window.h"

class TFrmGatencirkel : public AuxTouchWindow<GatencirkelView, &PanelView::gatencirkel> {
  Q_OBJECT
 public:
  explicit TFrmGatencirkel(Panel& panel);
};

class TFrmDeling : public AuxTouchWindow<DelingView, &PanelView::deling> {
  Q_OBJECT
 public:
  explicit TFrmDeling(Panel& panel);
};
