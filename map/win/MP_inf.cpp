/*
 * Builds a fixed-size box of centred lines and turns a mouse release on the address label into a
 * call that opens the address. The constructor installs the box as the label's event filter, and
 * eventFilter passes the click to OpenAddress.
 */
#include "map/win/MP_inf.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/os/osenv.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSopen.h"
#include "support/HSmesMap.h"
#include "support/HSstr1.h"

const char *const TMrvMapInfo::kAddress = "https://vendrix.example.org/mrvmap";

namespace {
// Lines are 380 wide from x = 10, which leaves equal margins in the 400 wide box. The parent owns
// the label.
QLabel *Line(QWidget *parent, const QString &text, int top, int height) {
  auto *l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignCenter);
  l->setGeometry(10, top, 380, height);
  return l;
}
}  // namespace

TMrvMapInfo::TMrvMapInfo(QWidget *owner) : TForm(owner, "TMrvMapInfo") {
  SetCaption("Information");
  QLabel *title = Line(this, QStringLiteral("Morvanta/Map"), 16, 40);
  QFont f = title->font();
  f.setBold(true);
  f.setPointSize(20);
  title->setFont(f);
  title->setStyleSheet(QStringLiteral("color: blue"));
  Line(this, FromWin1252("Version " + VersionText(true)), 64, 22);
  Line(this, QStringLiteral("Maps of the world in arc-seconds, part of Vendrix."), 92, 22);
  Line(this, QStringLiteral("Coastlines, rivers and borders: GSHHG, through GMT."), 118, 22);
  address_ = Line(this, QString::fromLatin1(kAddress), 150, 22);
  address_->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
  address_->setCursor(Qt::PointingHandCursor);
  // A click on the address opens it; the label is no link so the platform's own handler
  // never runs.
  address_->installEventFilter(this);
  button_ = new QPushButton(FromWin1252(MapMsgText(170)), this);
  button_->setGeometry(150, 190, 100, 28);
  SetButtonModalResult(button_, mrOk);
  // The same button confirms and cancels, so there is no separate cancelled outcome to handle.
  SetCancelButton(button_);
  resize(400, 232);
}

void TMrvMapInfo::OpenAddress() { OpenWithProgram(kAddress, reinterpret_cast<intptr_t>(this)); }

// Only the event type is tested, so any mouse button counts. Returning true keeps the release from
// the label; other events go on to the base class.
bool TMrvMapInfo::eventFilter(QObject *obj, QEvent *ev) {
  if (obj == address_ && ev->type() == QEvent::MouseButtonRelease) {
    OpenAddress();
    return true;
  }
  return TForm::eventFilter(obj, ev);
}
