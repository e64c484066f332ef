/*
 * Runs the design-mode window of a form: objects are selected by mouse, moved by dragging or arrow
 * keys, and edited in a property box beside the window. A change goes to the LayoutEditor first;
 * Replace then reads the resulting layout spec and view and brings the control in line with them.
 * Window and box share one ObjectProperties: Fill copies it into the fields, Take copies the
 * fields back, and onResult makes the window have the editor apply it. Fill shows whatever the
 * properties hold at that moment, so the editor has to renew them before it is called.
 */
#include "forms/win/HDForm6edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

#include "commands/HDSettings.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HWpos.h"
#include "support/win/HWChar2.h"
#include "platform/qt/VxFonts.h"

namespace {

// The packed colour has red in its lowest byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
// Bits above the lower 24 are dropped.
QColor BgrColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
int32_t ToBgr(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Pixels across plus pixels down from the press point: 3 right and 2 down start a drag, 2 and 2
// are still a click.
constexpr int kDragThreshold = 5;

}  // namespace

// ---------------------------------------------------------------- property box

TEdFormHelp::TEdFormHelp(QWidget *owner, ObjectProperties &props) : TForm(owner, "TEdFormHelp"), p_(props) {
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  SetFontNameSize(this, SystemFont, SystemFontSize);
  SetCaption(MsgText(1570));
  SetKeyPreview(true);
  Label1 = ::MakeControl<QLabel>(this, "Label1");
  Label1->setGeometry(8, 8, 264, 32);
  Label1->setWordWrap(true);
  // A top above 0 makes a number field for 0 to top; with 0 the edit takes free text of no set
  // length.
  auto edit = [this](const char *name, int x, int y, int w, int top, int maxLength) {
    auto *e = ::MakeControl<QLineEdit>(this, name);
    e->setGeometry(x, y, w, 22);
    if (top > 0) {
      // An empty text is not acceptable to this validator, so Qt emits no editingFinished for it
      // and leaving an emptied number field applies nothing.
      e->setValidator(new QIntValidator(0, top, e));
      e->setMaxLength(maxLength);
    }
    // Leaving an edit the user changed applies the box; a window switch alone does not.
    connect(e, &QLineEdit::editingFinished, this, [this, e] {
      // Typing sets the modified flag and setText clears it. It is cleared before applying because
      // editingFinished can come twice for one change, on Return and again when the focus goes.
      if (filling_ || !e->isModified()) return;
      e->setModified(false);
      BtOKClick();
    });
    return e;
  };
  // Names of the fields: messages 1560 .. 1568 and 1573 .. 1576.
  const struct {
    int label, msg, x, y;
  } names[] = {{2, 1560, 8, 48},  {3, 1561, 8, 74},  {4, 1562, 8, 100}, {5, 1563, 8, 126}, {6, 1564, 8, 152},
               {7, 1565, 8, 184}, {8, 1566, 8, 210}, {9, 1567, 8, 236}, {10, 1568, 8, 262}, {11, 1573, 8, 294},
               {12, 1574, 8, 320}, {13, 1575, 8, 346}, {14, 1576, 140, 48}};
  // Labels[0], Labels[1] and Labels[9] stay null, so code that walks the array has to check for
  // that.
  for (const auto &n : names) {
    if (n.label == 9) continue;  // the colour sample is its own label
    Labels[n.label] = ::MakeControl<QLabel>(this, ("Label" + std::to_string(n.label)).c_str());
    Labels[n.label]->setGeometry(n.x, n.y, 100, 22);
    SetText(Labels[n.label], MsgText(n.msg));
  }
  mePage = edit("mePage", 110, 48, 30, 16, 2);
  mePL = edit("mePL", 110, 74, 50, 9999, 4);
  mePO = edit("mePO", 110, 100, 50, 9999, 4);
  meBR = edit("meBR", 110, 126, 50, 9999, 4);
  meHO = edit("meHO", 110, 152, 50, 9999, 4);
  meFO = edit("meFO", 110, 184, 30, 99, 2);
  meFS = edit("meFS", 110, 210, 30, 99, 2);
  Label9 = ::MakeControl<TClickLabel>(this, "Label9");
  Label9->setGeometry(110, 236, 50, 22);
  // A label paints its Window palette colour only with auto-fill on, and that colour is the
  // sample.
  Label9->setAutoFillBackground(true);
  connect(Label9, &TClickLabel::clicked, this, [this] { Label9Click(); });
  Edit1 = edit("Edit1", 110, 294, 160, 0, 0);
  Edit2 = edit("Edit2", 110, 320, 160, 0, 0);
  Edit3 = edit("Edit3", 110, 346, 160, 0, 0);
  for (int i = 0; i < 3; ++i) SetTag((i == 0 ? Edit1 : i == 1 ? Edit2 : Edit3), i + 1);
  // The validator's range starts at 0 but pages start at 1, so a lone 0 becomes 1. The setText
  // runs this handler once more, with "1", which changes nothing further.
  connect(mePage, &QLineEdit::textChanged, this, [this](const QString &t) {
    if (t == "0") mePage->setText("1");
  });
  BtOK = ::MakeControl<QPushButton>(this, "BtOK");
  BtDel = ::MakeControl<QPushButton>(this, "BtDel");
  BtOK->setGeometry(8, 380, 120, SystemBtHeight);
  BtDel->setGeometry(150, 380, 120, SystemBtHeight);
  SetText(BtOK, MsgText(1569));
  SetText(BtDel, MsgText(1572));
  SetFontSize(BtOK, SystemButtonPt);
  SetFontSize(BtDel, SystemButtonPt);
  // In a dialog an auto-default button would also react to Return typed in an edit; here Return is
  // meant to finish the edit.
  BtOK->setAutoDefault(false);
  BtDel->setAutoDefault(false);
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  connect(BtDel, &QPushButton::clicked, this, [this] { BtDelClick(); });
  setFixedSize(280, 390 + SystemBtHeight);
}

TEdFormHelp::~TEdFormHelp() {
  // Edits losing the focus while the box goes away apply nothing.
  for (QLineEdit *e : findChildren<QLineEdit *>()) disconnect(e, nullptr, this, nullptr);
}

void TEdFormHelp::Fill() {
  // Disabling the edit that has the focus moves the focus away and can emit editingFinished in
  // mid-fill. The flag keeps Take from then copying half-filled fields over the properties.
  filling_ = true;
  SetText(Label1, p_.headline);
  for (QLineEdit *e : {mePage, mePL, mePO, meBR, meHO}) e->setEnabled(p_.positionEnabled);
  SetText(mePage, p_.page);
  SetText(mePL, p_.left);
  SetText(mePO, p_.top);
  SetText(meBR, p_.width);
  SetText(meHO, p_.height);
  BtDel->setEnabled(p_.deleteEnabled);
  QLineEdit *captions[3] = {Edit1, Edit2, Edit3};
  for (int i = 0; i < 3; ++i) {
    captions[i]->setEnabled(p_.captionsEnabled);
    SetText(captions[i], p_.captions[static_cast<size_t>(i)]);
  }
  meFO->setEnabled(p_.fontEnabled);
  meFS->setEnabled(p_.fontEnabled);
  SetText(meFO, p_.fontNo);
  SetText(meFS, p_.fontSize);
  Label9->setEnabled(p_.fontEnabled);
  // The palette is the only place where the box keeps the colour; Take and Label9Click read it
  // back from there.
  QPalette pal = Label9->palette();
  pal.setColor(QPalette::Window, BgrColor(p_.colour));
  Label9->setPalette(pal);
  filling_ = false;
}

// Counterpart of Fill. Texts are copied as they stand, those of disabled fields included; no
// numbers are converted or checked here.
void TEdFormHelp::Take() {
  p_.page = GetText(mePage);
  p_.left = GetText(mePL);
  p_.top = GetText(mePO);
  p_.width = GetText(meBR);
  p_.height = GetText(meHO);
  p_.captions = {GetText(Edit1), GetText(Edit2), GetText(Edit3)};
  p_.fontNo = GetText(meFO);
  p_.fontSize = GetText(meFS);
  p_.colour = ToBgr(Label9->palette().color(QPalette::Window));
}

void TEdFormHelp::BtOKClick() {
  // Has to come before onResult, whose handler works from the shared properties and refills the
  // box from them.
  Take();
  p_.result = 1;
  if (onResult) onResult();
}

// Take is left out on purpose of the result: values typed but not yet applied play no part in a
// deletion.
void TEdFormHelp::BtDelClick() {
  p_.result = 2;
  if (onResult) onResult();
}

void TEdFormHelp::Label9Click() {
  int32_t c = ToBgr(Label9->palette().color(QPalette::Window));
  if (!AskColour(this, c)) return;
  QPalette pal = Label9->palette();
  pal.setColor(QPalette::Window, BgrColor(c));
  Label9->setPalette(pal);
  // A chosen colour applies at once, like a finished edit; a cancelled colour dialog has returned
  // before this and changes nothing.
  BtOKClick();
}

bool TEdFormHelp::FormKey(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    if (Owner()) Owner()->activateWindow();
    return true;
  }
  if (e->key() == Qt::Key_F2) {
    auto *edit = qobject_cast<QLineEdit *>(KeyTarget());
    if (!edit || (edit != Edit1 && edit != Edit2 && edit != Edit3)) return false;
    // F2 works in the three caption edits only. A negative result means no character was picked:
    // the text stays, but the key still counts as handled.
    const int32_t ch = PickCharacterHook(LabelFontName, this);
    if (ch >= 0) {
      std::string t = GetText(edit);
      // The cursor position serves as a byte index into t, which relies on GetText giving one byte
      // per character.
      const int at = std::clamp(edit->cursorPosition(), 0, static_cast<int>(edit->text().size()));
      t.insert(static_cast<size_t>(at), 1, static_cast<char>(ch));
      SetText(edit, t);
    }
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- the editor window

TLayoutEdit::TLayoutEdit(QWidget *owner, LayoutEditor &editor) : TDBEdit(owner, editor.s), ed_(editor) {
  setObjectName(QStringLiteral("TLayoutEdit"));
  setWindowTitle(FromWin1252(ed_.s.caption.empty() ? ed_.s.layout.windowCaption : ed_.s.caption));
  move(ed_.s.layout.geo.left, ed_.s.layout.geo.top);
  BtBw->hide();
  BtFw->hide();
  // The help line goes beside the buttons, clear of the page tabs.
  const FormRect &cancel = ed_.s.layout.geo.buttons[fbCancel];
  // With the cancel button ending at 300 in a window 700 wide, the line starts at 310 and is 380
  // wide, leaving 10 at the right. A narrow window gives width 0 instead of a negative one.
  Label1->setGeometry(cancel.Right() + 10, cancel.top, std::max(0, width() - cancel.Right() - 20), cancel.height);
  PC->tabBar()->installEventFilter(this);
  for (int n = 1; n <= kFormSlots; ++n) {
    QWidget *w = ObjectControl(n);
    if (!w || n == 100 || n == 200 || ed_.s.form->Obj(n).Generated) continue;
    w->installEventFilter(this);
    // Mouse events go to the innermost widget, such as the viewport of a text field, so the
    // children need the filter too; eventFilter climbs back to the object.
    for (QWidget *child : w->findChildren<QWidget *>()) child->installEventFilter(this);
    // Design mode: no typing into the controls.
    if (auto *m = qobject_cast<QPlainTextEdit *>(w)) m->setReadOnly(true);
  }
  SyncButtons();
}

// The box calls back into this window through onResult, so it goes while the window is still whole
// and not later with the other child widgets.
TLayoutEdit::~TLayoutEdit() { delete box_; }

// Page 1 is tab 0. Page 0 or one beyond the last tab gives null, and Replace then leaves the
// control on its present parent.
QWidget *TLayoutEdit::PageWidget(int page) const {
  return page >= 1 && page <= PC->count() ? PC->widget(page - 1) : nullptr;
}

void TLayoutEdit::ApplyLook(int object) {
  QWidget *w = ObjectControl(object);
  if (!w) return;
  const FormControlView &v = ed_.s.view[static_cast<size_t>(object)];
  const int type = ed_.s.form->Obj(object).ObjType;
  // For buttons the look is the bold font alone; they return before the colour code.
  if (auto *b = qobject_cast<QPushButton *>(w)) {
    QFont f = b->font();
    f.setBold(v.bold);
    b->setFont(f);
    return;
  }
  if (type == fotShowImage) {
    // The border is written on each call, white when no colour is set, so the old highlight goes
    // when the selection moves on.
    const QColor c = BgrColor(v.colourSet ? v.colour : 0xFFFFFF);
    w->setStyleSheet(QStringLiteral("border: 5px solid %1;").arg(c.name()));
    return;
  }
  // Without a set colour the control keeps its present palette, and the check mark below is not
  // touched either.
  if (!v.colourSet) return;
  QPalette p = w->palette();
  if (type == fotLabel) {
    SetEnabledTextColour(p, QPalette::WindowText, BgrColor(v.fontColour));
  } else {
    // Controls paint their background from different roles: text fields from Base, plain widgets
    // from Window, buttons from Button.
    p.setColor(QPalette::Base, BgrColor(v.colour));
    p.setColor(QPalette::Window, BgrColor(v.colour));
    p.setColor(QPalette::Button, BgrColor(v.colour));
    w->setAutoFillBackground(true);
  }
  w->setPalette(p);
  if (auto *m = qobject_cast<QPlainTextEdit *>(w)) m->viewport()->setPalette(p);
  if (auto *c = qobject_cast<QCheckBox *>(w)) c->setChecked(v.checked == 1);
}

void TLayoutEdit::Replace(int object) {
  QWidget *w = ObjectControl(object);
  const FormControlSpec *spec = ed_.s.layout.Spec(object);
  if (!w || !spec) return;
  if (QWidget *page = PageWidget(spec->page); page && w->parentWidget() != page) {
    // setParent hides the widget, hence the show. It also has to precede setGeometry, since the
    // position counts from the parent's corner.
    w->setParent(page);
    w->show();
    if (spec->kind == FormControlKind::Bevel) w->lower();  // frames stay under the page's objects
  }
  w->setGeometry(spec->rect.left, spec->rect.top, spec->rect.width, spec->rect.height);
  QFont f = w->font();
  if (spec->fontSize > 0 && f.pointSize() != spec->fontSize) {
    f.setPointSize(spec->fontSize);
    w->setFont(f);
  }
  if (!ed_.s.view[static_cast<size_t>(object)].enabled) w->setEnabled(false);
  if (const auto &v = ed_.s.view[static_cast<size_t>(object)]; v.captionSet) SetText(w, v.caption);
  ApplyLook(object);
}

void TLayoutEdit::SelectObject(int object) {
  // Kept before the editor changes the selection, because both the old and the new object have to
  // be repainted; 0 means none was selected.
  const int old = ed_.selected;
  ed_.SelectLayoutObject(object);
  if (old && old != object) ApplyLook(old);
  ApplyLook(object);
  ShowPropertyBox();
  SyncButtons();
}

void TLayoutEdit::ShowPropertyBox() {
  if (!ed_.selected) return;
  if (!box_) {
    box_ = new TEdFormHelp(this, ed_.props);
    box_->onResult = [this] { ApplyProperties(); };
    // Beside the window, top-aligned; both move left while the box does not fit. A window
    // as wide as the screen leaves no room beside it: the box then stands at the screen's
    // right edge over the window, where it can be reached.
    int left = x();
    // On a screen 1280 wide, a window 600 wide at x 500 and a box of 280 need 500 + 600 + 2 + 280
    // - 1280 = 102. The window moves to 398 and the box to 1000, ending at the edge. This happens
    // only when the box is created, so later selections leave both where the user put them.
    const int need = left + width() + 2 + box_->width() - ScreenWidth();
    if (need > 0) left = std::max(0, left - need);
    move(left, y());
    box_->move(std::max(0, std::min(left + width() + 2, ScreenWidth() - box_->width())), y());
    box_->show();
  }
  box_->Fill();
}

void TLayoutEdit::ApplyProperties() {
  // Object and result are read before the editor applies them, so the steps below do not depend on
  // what that call leaves behind.
  const int n = ed_.selected;
  const bool deleting = ed_.props.result == 2;
  ed_.ApplyObjectProperties();
  if (deleting) {
    if (QWidget *w = ObjectControl(n)) {
      // The control of a deleted object is greyed and disabled but not destroyed, so its slot
      // keeps a valid widget.
      w->setEnabled(false);
      QPalette p = w->palette();
      p.setColor(QPalette::Base, Qt::lightGray);
      p.setColor(QPalette::Window, Qt::lightGray);
      p.setColor(QPalette::Text, Qt::gray);
      p.setColor(QPalette::WindowText, Qt::gray);
      w->setPalette(p);
      w->update();
    }
  } else {
    const FormObject &o = ed_.s.form->Obj(n);
    // The caption of a page object stands on its tab: page 3 sets the text of tab 2.
    if (o.ObjType == fotPage && o.Page >= 1 && o.Page <= PC->count()) PC->setTabText(o.Page - 1, FromWin1252(ObjectCaption(o)));
    Replace(n);
    ed_.ShowObjectProperties(true);
    if (box_) box_->Fill();
  }
  SyncButtons();
  // Gives the keyboard back to this window, so arrow keys move the object right after a value was
  // applied.
  activateWindow();
}

bool TLayoutEdit::FormKey(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    BtAbClick();
    return true;
  }
  int key = 0;
  switch (e->key()) {
    case Qt::Key_Left: key = lkLeft; break;
    case Qt::Key_Up: key = lkUp; break;
    case Qt::Key_Right: key = lkRight; break;
    case Qt::Key_Down: key = lkDown; break;
    default: return false;
  }
  const bool shift = e->modifiers() & Qt::ShiftModifier, ctrl = e->modifiers() & Qt::ControlModifier;
  // Arrow keys count as handled even with nothing selected, so they do not wander through the
  // controls.
  if (!ed_.selected) return true;
  ed_.KeyDown(key, shift, ctrl);
  Replace(ed_.selected);
  if (box_) box_->Fill();
  SyncButtons();
  return true;
}

void TLayoutEdit::DropAt(QPoint inWindow) {
  const int n = pressed_;
  QWidget *dragged = ObjectControl(n);
  const FormControlSpec *spec = ed_.s.layout.Spec(n);
  if (!dragged || !spec) return;
  // childAt skips hidden widgets; with the dragged control still visible it would find that
  // control instead of what lies below it.
  dragged->hide();
  QWidget *target = childAt(inWindow);
  dragged->show();
  if (!target) return;
  QTabBar *bar = PC->tabBar();
  if (target == bar || bar->isAncestorOf(target)) {
    // Dropped on a tab: the control moves to that page where it stood.
    const int tab = bar->tabAt(bar->mapFrom(this, inWindow));
    // Beside the last tab tabAt gives -1, and the object stays where it was.
    if (tab < 0) return;
    ed_.Dropped(n, tab + 1, spec->rect.left, spec->rect.top);
    Replace(n);
    PC->setCurrentIndex(tab);
  } else {
    // The drop point in the coordinates of the page under it, whichever control it is on.
    QWidget *page = target;
    while (page && PC->indexOf(page) < 0) page = page->parentWidget();
    if (!page) return;
    const QPoint at = page->mapFrom(this, inWindow);
    // With the page's corner at (10, 40) in the window, a drop at (110, 90) is passed on as (100,
    // 50). The pointer itself counts, not the spot where the control was grabbed.
    ed_.Dropped(n, PC->indexOf(page) + 1, at.x(), at.y());
    Replace(n);
  }
  ed_.ShowObjectProperties(true);
  if (box_) box_->Fill();
  SyncButtons();
}

// Returning true keeps the event from the control, so a click on an object selects it and does not
// operate it.
bool TLayoutEdit::eventFilter(QObject *watched, QEvent *e) {
  auto *w = qobject_cast<QWidget *>(watched);
  const QEvent::Type t = e->type();
  if (w && (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease ||
            t == QEvent::MouseButtonDblClick)) {
    auto *me = static_cast<QMouseEvent *>(e);
    // Event positions count from the watched widget; in window coordinates a press, its moves and
    // its release can be compared.
    const QPoint inWindow = w->mapTo(this, me->position().toPoint());
    if (w == PC->tabBar()) {
      // A tab selects its page label object; the tab itself still turns.
      if (t == QEvent::MouseButtonPress) {
        const int tab = PC->tabBar()->tabAt(me->position().toPoint());
        for (int n = 1; tab >= 0 && n <= kFormSlots; ++n)
          if (ed_.s.form->Obj(n).ObjType == fotPage && ed_.s.form->Obj(n).Page == tab + 1) {
            SelectObject(n);
            break;
          }
      }
      return TForm::eventFilter(watched, e);
    }
    int object = 0;
    // Object n's control carries tag 100 + n, so 105 is object 5. The comparison with
    // ObjectControl rules out other widgets that happen to have a tag in this range.
    for (QWidget *p = w; p && p != this && !object; p = p->parentWidget()) {
      const int n = Tag(p) - 100;
      if (n >= 1 && n <= kFormSlots && ObjectControl(n) == p) object = n;
    }
    // The buttons and everything else that is no object of the form work as usual.
    if (!object && !pressed_) return TForm::eventFilter(watched, e);
    if (t == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
      // A press on an object that may not be dragged is swallowed without selecting it.
      pressed_ = ed_.Draggable(object) ? object : 0;
      dragging_ = false;
      pressAt_ = inWindow;
      if (pressed_) SelectObject(pressed_);
      return true;
    }
    if (t == QEvent::MouseMove && pressed_ && (me->buttons() & Qt::LeftButton)) {
      if (!dragging_ && (inWindow - pressAt_).manhattanLength() >= kDragThreshold) {
        dragging_ = true;
        // Qt stacks override cursors, so each one set needs one restore; dragging_ lets this run
        // once per drag.
        QApplication::setOverrideCursor(Qt::DragMoveCursor);
      }
      if (dragging_) {
        // Anything it is dragged over takes it: Save turns on.
        ed_.s.SetSaveState(true);
        SyncButtons();
      }
      return true;
    }
    if (t == QEvent::MouseButtonRelease && pressed_) {
      if (dragging_) {
        QApplication::restoreOverrideCursor();
        DropAt(inWindow);
      }
      dragging_ = false;
      // Cleared only after DropAt, which reads pressed_ to know what was dragged.
      pressed_ = 0;
      return true;
    }
    if (t == QEvent::MouseButtonDblClick) return true;
  }
  return TForm::eventFilter(watched, e);
}

namespace {

void ShowLayoutEditor(LayoutEditor &editor) {
  TLayoutEdit w(static_cast<QWidget *>(editor.s.owner), editor);
  w.ShowModal();
  // A result still at -1 once the window has closed becomes 0, so the caller does not meet -1.
  if (editor.s.result == -1) editor.s.result = 0;
}

}  // namespace

void InstallLayoutEditorHooks() { LayoutEditorWindowHook = ShowLayoutEditor; }
