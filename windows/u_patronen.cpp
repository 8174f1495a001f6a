/*
 * Lays out two fixed-size touch windows in their constructors, tying each control to a member of
 * the window's view and, where a tap should act, to a Panel handler. Redrawing and the forwarding
 * of taps come from the AuxTouchWindow base.
 */
#include "windows/u_patronen.h"

TFrmGatencirkel::TFrmGatencirkel(Panel& panel) : AuxTouchWindow(panel) {
  setObjectName(QStringLiteral("FrmGatencirkel"));
  setFixedSize(Px(QSize(428, 245)));

  using G = GatencirkelView;
  // Rectangles are left, top, width, height, in the same units as the window size. Four boxes 103
  // wide with gaps of 3 fill the row: 3 + 103 + 3 = 109 is the next left, and the last box ends at
  // 424 of 428.
  field("TbxDiameter", QT_TR_NOOP("Diameter"), {3, 5, 103, 75}, &G::TbxDiameter,
        &Panel::TbxDiameterClick);
  field("TbxMiddenX", QT_TR_NOOP("Midden X"), {109, 5, 103, 75}, &G::TbxMiddenX,
        &Panel::TbxMiddenXClick);
  field("TbxMiddenY", QT_TR_NOOP("Midden Y"), {215, 5, 103, 75}, &G::TbxMiddenY,
        &Panel::TbxMiddenYClick);
  field("TbxStartHoek", QT_TR_NOOP("Hoek 1"), {321, 5, 103, 75}, &G::TbxStartHoek,
        &Panel::TbxStartHoekClick);

  key("ButtVorigGat", {5, 85, 75, 75}, 85, &G::ButtVorigGat, &Panel::ButtVorigGatClick);
  key("ButtVolgendGat", {88, 85, 75, 75}, 85, &G::ButtVolgendGat, &Panel::ButtVolgendGatClick);
  // No Panel handler is passed, unlike for the keys: this box only displays.
  number("TbxGatNummer", {170, 85, 129, 74}, 67, &G::TbxGatNummer);
  addLabel(QT_TR_NOOP("van"), {312, 85}, "LabelVan");
  number("TbxAantalGaten", {304, 116, 58, 35}, 32, &G::TbxAantalGaten);

  key("ButtGatStap", {5, 165, 338, 75}, 48, &G::ButtGatStap, &Panel::ButtGatStapClick);
  key("ButtGatExit", {348, 165, 75, 75}, 21, &G::ButtGatExit, &Panel::ButtGatExitClick);
}

TFrmDeling::TFrmDeling(Panel& panel) : AuxTouchWindow(panel) {
  setObjectName(QStringLiteral("FrmDeling"));
  setFixedSize(Px(QSize(428, 85)));

  using D = DelingView;
  field("TbxBoog", QT_TR_NOOP("Boog"), {3, 5, 103, 75}, &D::TbxBoog, &Panel::TbxBoogClick);
  field("TbxBoogStart", QT_TR_NOOP("Start"), {109, 5, 103, 75}, &D::TbxBoogStart,
        &Panel::TbxBoogStartClick);
  key("ButtBoogKlaar", {348, 5, 75, 75}, 21, &D::ButtBoogKlaar, &Panel::ButtBoogKlaarClick);
}
