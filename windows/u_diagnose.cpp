/*
 * Builds the diagnose window and keeps its controls equal to the view. The constructor lays
 * everything out in layout pixels through Px(), and addBox ties each text box to one DiagnoseView
 * field by noting the pair in m_boxes. What the user does goes through forward() to a Panel
 * method, which changes the view or the settings; redrawControls brings the view back to the
 * controls. That way back blocks the signals of the boxes and check boxes, or a redraw would reach
 * the Panel as if the user had acted.
 */
#include "windows/u_diagnose.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "windows/widgets.h"

TFrmDiagnose::TFrmDiagnose(Panel& panel) : AuxWindow(panel, kBaseFlags) {
  setObjectName(QStringLiteral("FrmDiagnose"));
  setFixedSize(Px(QSize(689, 393)));
  // A compact default font: the layout's labels and boxes were sized for it.
  setFont(ArialPx(11, false));

  using D = DiagnoseView;

  // Drive values.
  addLabel("PWM", 35, 13);
  addLabel(QT_TR_NOOP("Stroom"), 96, 13);
  addLabel(QT_TR_NOOP("Snelheid"), 153, 13);
  addLabel("Encoder", 210, 13);
  addLabel("X", 12, 32, true);
  addBox("TbxPwmX", 32, 33, 44, true, &D::TbxPwmX);
  addBox("TbxIX", 88, 33, 56, true, &D::TbxIX);
  addBox("TbxSnelX", 152, 33, 52, false, &D::TbxSnelX);
  addBox("TbxEncoderX", 210, 31, 69, false, &D::TbxEncoderX);
  addLabel("Z", 12, 57, true);
  addBox("TbxPwmZ", 30, 56, 44, true, &D::TbxPwmZ);
  addBox("TbxIZ", 88, 56, 56, true, &D::TbxIZ);
  addBox("TbxSnelZ", 152, 60, 53, false, &D::TbxSnelZ);
  addBox("TbxEncoderZ", 210, 59, 69, false, &D::TbxEncoderZ);
  addLabel("P", 12, 83, true);
  addBox("TbxPwmP", 30, 80, 44, true, &D::TbxPwmP);
  addBox("TbxIP", 88, 80, 56, true, &D::TbxIP);
  addLabel(QT_TR_NOOP("Handwiel"), 160, 104);
  addBox("TbxHandwiel", 210, 97, 69, false, &D::TbxHandwiel);
  addLabel(QT_TR_NOOP("VoedButt"), 285, 114);
  addBox("TbxVoedingButtons", 344, 112, 40, false, &D::TbxVoedingButtons);
  // A display box that still takes the focus, as in the layout.
  QLineEdit* edit2 = addBox("Edit2", 56, 114, 80, false, &D::Edit2);
  // addBox gives a read-only box no focus, so the policy has to be set after it returns. The box
  // stays read-only.
  edit2->setFocusPolicy(Qt::StrongFocus);

  // Link.
  addLabel("UdpRcvError", 374, 8);
  addBox("TbxUdpRcvError", 448, 8, 216, false, &D::TbxUdpRcvError);
  addLabel("UdpSendError", 374, 35);
  addBox("TbxUdpSendError", 448, 33, 217, false, &D::TbxUdpSendError);
  addLabel(QT_TR_NOOP("Connected"), 377, 63);
  addBox("TbxConnected", 447, 60, 53, false, &D::TbxConnected);
  addLabel("Y", 312, 22, true);
  addLabel("D", 312, 46, true);
  addLabel("R", 312, 69, true);
  addLabel("Z", 312, 96, true);

  m_cbxDiagnose = new QCheckBox(QStringLiteral("Alt IP"), this);
  m_cbxDiagnose->setObjectName(QStringLiteral("CbxDiagnose"));
  m_cbxDiagnose->setGeometry(Px(QRect(344, 96, 46, 17)));
  // Wide enough for its caption in the font at hand.
  m_cbxDiagnose->resize(std::max(Px(46), m_cbxDiagnose->sizeHint().width()), Px(17));
  m_cbxDiagnose->setFocusPolicy(Qt::NoFocus);
  // toggled also fires when code calls setChecked, not just on a click, which is why
  // redrawControls blocks the signal.
  connect(m_cbxDiagnose, &QCheckBox::toggled, this,
          [this](bool checked) { forward(&Panel::CbxDiagnoseChange, checked); });

  auto* terug = new QPushButton(tr("Terug"), this);
  terug->setObjectName(QStringLiteral("ButtHide"));
  terug->setGeometry(Px(QRect(600, 63, 64, 56)));
  terug->setFont(ArialPx(21, true));
  terug->setFocusPolicy(Qt::NoFocus);
  // The click hides nothing here: ButtHideClick sets window.visible to false in the view.
  connect(terug, &QPushButton::clicked, this, [this] { forward(&Panel::ButtHideClick); });

  // Frames.
  addLabel("MsgOut", 12, 144);
  addBox("TbxMsgOutCnt", 56, 144, 56, false, &D::TbxMsgOutCnt);
  addBox("TbxMsgOutLen", 120, 144, 40, false, &D::TbxMsgOutLen);
  addBox("TbxMsgOut", 168, 144, 497, false, &D::TbxMsgOut);
  addLabel("MsgIn", 12, 168);
  addBox("TbxMsgInCnt", 56, 168, 56, false, &D::TbxMsgInCnt);
  addBox("TbxMsgInLen", 120, 168, 40, false, &D::TbxMsgInLen);
  addBox("TbxMsgIn", 168, 168, 496, false, &D::TbxMsgIn);

  // Calibration: the only boxes the technician types into.
  addLabel(QT_TR_NOOP("Y calibratie"), 17, 243);
  // The last argument makes the box editable, which also lets it take the focus.
  QLineEdit* calY = addBox("TbxCalY", 75, 240, 89, false, &D::TbxCalY, true);
  addLabel(QT_TR_NOOP("Steps per micron"), 177, 243);
  addLabel(QT_TR_NOOP("D calibratie"), 15, 264);
  QLineEdit* calD = addBox("TbxCalD", 75, 264, 90, false, &D::TbxCalD, true);
  addLabel(QT_TR_NOOP("Steps per micron"), 176, 264);
  addLabel(QT_TR_NOOP("S calibratie"), 16, 288);
  QLineEdit* calS = addBox("TbxCalS", 75, 288, 89, false, &D::TbxCalS, true);
  addLabel(QT_TR_NOOP("Steps per micron"), 177, 288);
  // textChanged fires at each edit, so typing 25 sends "2" and then "25", and each sets the factor
  // in use at once. The Panel also stores the text in the view, so the next redraw finds the box
  // already right.
  connect(calY, &QLineEdit::textChanged, this,
          [this](const QString& text) { forward(&Panel::TbxCalYChange, text.toStdString()); });
  connect(calD, &QLineEdit::textChanged, this,
          [this](const QString& text) { forward(&Panel::TbxCalDChange, text.toStdString()); });
  connect(calS, &QLineEdit::textChanged, this,
          [this](const QString& text) { forward(&Panel::TbxCalSChange, text.toStdString()); });

  auto* opslaan = new QPushButton(tr("Opslaan"), this);
  opslaan->setObjectName(QStringLiteral("ButtOpslaan"));
  opslaan->setGeometry(Px(QRect(291, 261, 59, 27)));
  opslaan->setFocusPolicy(Qt::NoFocus);
  // The factors are already in use by now; this click only has them written by SchrijfCalibratie.
  // As the button takes no focus, the caret stays in the box being edited.
  connect(opslaan, &QPushButton::clicked, this, [this] { forward(&Panel::ButtOpslaanClick); });

  m_cbxFakeMode = new QCheckBox(QStringLiteral("CbxFakeMode"), this);
  m_cbxFakeMode->setObjectName(QStringLiteral("CbxFakeMode"));
  m_cbxFakeMode->setGeometry(Px(QRect(511, 252, 88, 17)));
  // Wide enough for its caption in the font at hand.
  m_cbxFakeMode->resize(std::max(Px(88), m_cbxFakeMode->sizeHint().width()), Px(17));
  m_cbxFakeMode->setFocusPolicy(Qt::StrongFocus);
  connect(m_cbxFakeMode, &QCheckBox::toggled, this,
          [this](bool checked) { forward(&Panel::CbxFakeModeChange, checked); });

  // Hour meters, where the layout had an unused box.
  addLabel(QT_TR_NOOP("Uren aan"), 17, 203);
  addBox("TbxUrenAan", 75, 200, 89, true, &D::TbxUrenAan);
  addLabel(QT_TR_NOOP("Link"), 176, 203);
  addBox("TbxUrenLink", 210, 200, 89, true, &D::TbxUrenLink);
  addLabel(QT_TR_NOOP("Spindel"), 316, 203);
  addBox("TbxUrenSpindel", 365, 200, 89, true, &D::TbxUrenSpindel);
  addLabel(QT_TR_NOOP("Voeding"), 470, 203);
  addBox("TbxUrenVoeding", 520, 200, 89, true, &D::TbxUrenVoeding);

  // The alarm history below the calibration, newest first.
  addLabel(QT_TR_NOOP("Alarmen"), 17, 318);
  m_lbxAlarmen = new QListWidget(this);
  m_lbxAlarmen->setObjectName(QStringLiteral("LbxAlarmen"));
  m_lbxAlarmen->setGeometry(Px(QRect(75, 316, 590, 70)));
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // A pixel size must be above zero, and Px(11) can round to 0 at a very small layout scale.
  fixed.setPixelSize(std::max(1, Px(11)));
  m_lbxAlarmen->setFont(fixed);
  m_lbxAlarmen->setSelectionMode(QAbstractItemView::NoSelection);
  m_lbxAlarmen->setFocusPolicy(Qt::NoFocus);

  // Each call puts its second widget right after its first, so the chain is built from front to
  // back: Y, D, S, Edit2, CbxFakeMode. Without it Tab would follow the order of creation, with
  // Edit2 first.
  setTabOrder(calY, calD);
  setTabOrder(calD, calS);
  setTabOrder(calS, edit2);
  setTabOrder(edit2, m_cbxFakeMode);
}

// Makes one box of the layout, 21 high, and enters it in m_boxes with nothing drawn yet, so that
// the first redraw fills it even while the window is hidden. The window owns the box as its
// parent; the returned pointer is for further setup such as signals and tab order.
QLineEdit* TFrmDiagnose::addBox(const char* name, int left, int top, int width, bool rightAligned,
                                std::string DiagnoseView::*view, bool editable) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QString::fromLatin1(name));
  e->setGeometry(Px(QRect(left, top, width, 21)));
  e->setAlignment(rightAligned ? Qt::AlignRight | Qt::AlignVCenter
                               : Qt::AlignLeft | Qt::AlignVCenter);
  e->setReadOnly(!editable);
  e->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
  m_boxes.push_back({e, view, std::nullopt});
  return e;
}

// Places a label by its top-left corner only; its size follows from the text, so a longer
// translation widens it to the right. With `letter` it becomes a bold black heading for a row.
void TFrmDiagnose::addLabel(const char* text, int left, int top, bool letter) {
  // Words are marked where they are laid out; names and letters have no
  // translation and stay as they are.
  auto* l = new QLabel(tr(text), this);
  if (letter) {
    l->setFont(ArialPx(13, true));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(pal);
  }
  l->move(Px(QPoint(left, top)));
  // Comes after the font is set, since the size is computed from the font and the text.
  l->adjustSize();
}

void TFrmDiagnose::redrawControls(const PanelView& view) {
  const DiagnoseView& v = view.diagnose;
  // The counters change with every frame: a hidden window catches up when
  // it opens (its boxes before it is shown).
  const bool shown = v.window.visible || isVisible();
  // While hidden, only boxes never drawn are filled. The others keep their old `drawn` value, so
  // the change is still seen later: a counter drawn at 10 that runs to 250 unseen is written once,
  // as 250, at the first redraw with the window shown.
  RedrawBound(
      m_boxes, v,
      [](QLineEdit* edit, const std::string& now, const std::string*) {
        const QString text = QString::fromStdString(now);
        // Typing already put this text there: rewriting it would move the caret.
        if (edit->text() != text) {
          // setText emits textChanged, which for a calibration box would send the text back to the
          // Panel as typed input.
          const QSignalBlocker quiet(edit);
          edit->setText(text);
        }
      },
      !shown);
  // The check boxes are compared with their own state instead of a remembered one, and are kept
  // right in a hidden window too.
  for (auto [box, checked] :
       {std::pair{m_cbxDiagnose, v.CbxDiagnose}, std::pair{m_cbxFakeMode, v.CbxFakeMode}}) {
    if (box->isChecked() != checked) {
      // Unblocked, setChecked would run the Panel's handler: a click sound, and for Alt IP another
      // SetupUDP().
      const QSignalBlocker quiet(box);
      box->setChecked(checked);
    }
  }
  // The list is rebuilt whole when any line differs. m_drawnAlarms is updated only here, so alarms
  // that arrive while the window is hidden still count as a difference when it is shown.
  if (shown && m_drawnAlarms != v.LbxAlarmen) {
    m_lbxAlarmen->clear();
    for (const std::string& line : v.LbxAlarmen)
      m_lbxAlarmen->addItem(QString::fromStdString(line));
    m_drawnAlarms = v.LbxAlarmen;
  }
}
