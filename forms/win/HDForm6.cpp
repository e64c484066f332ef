#include "forms/win/HDForm6.h"
#include "forms/win/HDSelect3.h"
#include "forms/win/HDConnect4.h"
#include "forms/win/HDForm6edit.h"
#include "forms/win/HWAlbum3.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QPixmap>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextOption>

#include "commands/HDSettings.h"
#include "engine/HDUSE.h"
#include "platform/os/osend.h"
#include "platform/os/osnames.h"
#include "platform/qt/VxFonts.h"
#include "platform/qt/VxImageFile.h"
#include "platform/qt/VxKeyHold.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxEdits.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWGraph.h"
#include "support/HWpos.h"
#include "support/win/HWChar2.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWpos.h"

namespace {

// The help line beside the buttons: its font shrinks from the window's size until the
// wrapped text fits the line's height; what still does not fit grows the line upwards.
void FitHelpLine(QLabel *l, int pointSize) {
  constexpr int kSmallest = 6;
  for (int size = pointSize; size >= kSmallest; --size) {
    SetFontSize(l, size);
    if (l->heightForWidth(l->width()) <= l->height()) return;
  }
  const int need = l->heightForWidth(l->width());
  if (need > l->height()) l->setGeometry(l->x(), std::max(0, l->y() + l->height() - need), l->width(), need);
}

// Colours as the form stores them: blue in the high byte.
QColor FormColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void ApplyFont(QWidget *w, const std::string &face, int size, uint8_t style) {
  QFont f = FaceFont(w->font(), face, size);
  f.setBold(style & 1);
  f.setItalic(style & 2);
  f.setUnderline(style & 4);
  f.setStrikeOut(style & 8);
  w->setFont(f);
}

void SetColours(QWidget *w, int32_t text, int32_t back) {
  QPalette p = w->palette();
  SetEnabledTextColour(p, QPalette::Text, FormColor(text));
  SetEnabledTextColour(p, QPalette::WindowText, FormColor(text));
  SetEnabledTextColour(p, QPalette::ButtonText, FormColor(text));
  if (back != -1) {
    p.setColor(QPalette::Base, FormColor(back));
    p.setColor(QPalette::Window, FormColor(back));
    w->setAutoFillBackground(true);
  }
  w->setPalette(p);
}

void Place(QWidget *w, const FormRect &r) { w->setGeometry(r.left, r.top, r.width, r.height); }

void ShowWindow(FormSession &s) {
  auto *owner = static_cast<QWidget *>(s.owner);
  auto *w = new TDBEdit(owner, s);
  w->ShowModal();
  delete w;
  if (s.result == -1) s.result = 0;
}

// Shows a picture file in an image control, scaled into it; false when it cannot be read.
// The control shows the picture named or none: never the one of an earlier name.
bool LoadPicture(QWidget *control, const std::string &fileName, std::string &info) {
  auto *label = qobject_cast<QLabel *>(control);
  if (!label) return false;
  const QImage image = fileName.empty() ? QImage() : ReadImageFile(fileName);
  if (image.isNull()) {
    label->clear();
    return false;
  }
  label->setPixmap(QPixmap::fromImage(image.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  info = fileName + " " + std::to_string(image.width()) + " x " + std::to_string(image.height());
  // Programs read what any image box showed last (ImageInfo).
  LastPictureFile = UpperCopy(fileName);
  LastPictureSize = PictureSizeInfo(image.width(), image.height());
  return true;
}

bool ShowPicture(FormSession &s, int imageObject, const std::string &fileName, std::string &info) {
  if (!s.form || imageObject < 1 || imageObject > kFormSlots) return false;
  auto *control = static_cast<QWidget *>(s.form->Obj(imageObject).Control);
  if (!control) {
    // The first record is shown before the window is built: the picture waits for it.
    s.view[static_cast<size_t>(imageObject)].pendingPicture = fileName;
    info.clear();
    return false;
  }
  return LoadPicture(control, fileName, info);
}

constexpr const char *kFirstClickSelects = "vxFirstClickSelects";

// A text, a number, a date or a picture's file name held is replaced by what the person
// types: entered, it is selected whole, as a desktop line edit does on Tab.
bool SelectsWholeOnEntry(int objectType) {
  return objectType == fotCharField || objectType == fotNumField || objectType == fotDateField ||
         objectType == fotGraphField;
}

// A field the person has left shows no selection: only the field being typed in looks
// ready for typing (as an edit of the desktop hides its selection without the focus).
void HideSelectionWithoutFocus(QWidget *w) {
  QPalette p = w->palette();
  p.setBrush(QPalette::Inactive, QPalette::Highlight, p.brush(QPalette::Inactive, QPalette::Base));
  p.setBrush(QPalette::Inactive, QPalette::HighlightedText, p.brush(QPalette::Inactive, QPalette::Text));
  w->setPalette(p);
}

void ScreenSize(int &w, int &h) {
  w = ScreenWidth();
  h = ScreenHeight();
}

}  // namespace

TDBEdit::TDBEdit(QWidget *owner, FormSession &session) : TForm(owner, "TDBEdit"), s_(session) {
  const FormLayout &l = s_.layout;
  const FormGeometry &g = l.geo;
  SetSystemMenuOnly();
  SetFontNameSize(this, SystemFont, SystemFontSize);
  SetBounds(g.left, g.top, g.width, g.height);
  setFixedSize(g.width, g.height);
  std::string caption = s_.caption;
  if (caption.empty()) caption = s_.mode.design ? l.windowCaption : TranslatedCopy(TableAlias(s_.area), kOemToAnsi);
  SetCaption(caption);
  QPalette p = palette();
  p.setColor(QPalette::Window, FormColor(l.windowColour));
  setPalette(p);
  setAutoFillBackground(true);

  PC = ::MakeControl<QTabWidget>(this, "PC");
  SetTag(PC, 1);
  Place(PC, g.pages);
  ApplyFont(PC->tabBar(), l.tabFontName, l.tabFontSize, l.tabFontStyle);

  struct Bt {
    QPushButton *&b;
    const char *name;
    FormButton which;
  } buttons[] = {{BtSp, "BtSp", fbSave}, {BtAb, "BtAb", fbCancel}, {BtBw, "BtBw", fbBack}, {BtFw, "BtFw", fbNext},
                 {BtEdit, "BtEdit", fbEdit}};
  for (auto &b : buttons) {
    b.b = ::MakeControl<QPushButton>(this, b.name);
    SetTag(b.b, kFormButtonTags[b.which]);
    Place(b.b, g.buttons[static_cast<size_t>(b.which)]);
    SetText(b.b, l.buttonCaptions[static_cast<size_t>(b.which)]);
    SetFontSize(b.b, l.buttonFontSize);
    b.b->setAutoDefault(false);
  }
  BtEdit->hide();
  // Cancel drops what was typed: a click on it leaves no field, so nothing typed is checked
  // (a number field holding letters is not refused before the window closes).
  BtAb->setFocusPolicy(Qt::TabFocus);
  // Paging through records belongs to the navigation of the window; a single record has none.
  if (s_.direction == 3 || s_.mode.append) BtBw->hide();
  if (s_.direction == 3) BtFw->hide();
  connect(BtSp, &QPushButton::clicked, this, [this] { BtSpClick(); });
  connect(BtAb, &QPushButton::clicked, this, [this] { BtAbClick(); });
  connect(BtBw, &QPushButton::clicked, this, [this] { MoveClick(true); });
  connect(BtFw, &QPushButton::clicked, this, [this] { MoveClick(false); });
  SetKeyPreview(true);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) { FocusMoved(old, now); });
  connect(PC, &QTabWidget::currentChanged, this, [this](int) { PageShown(); });

  Label1 = ::MakeControl<QLabel>(this, "Label1");
  Label1->setWordWrap(true);
  SetText(Label1, l.helpText);
  if (!s_.mode.design) {
    Place(Label1, g.help);
    FitHelpLine(Label1, g.helpFontSize);
  }
  Label1->setVisible(l.helpShown);
  Label2 = ::MakeControl<QLabel>(this, "Label2");
  Label2->setGeometry(12, 0, g.width - 24, g.headlineReserve);
  Label2->setVisible(g.headlineReserve > 0);
  if (g.headlineReserve > 0) {
    SetFontSize(Label2, SystemFontSize);
    QPalette lp = Label2->palette();
    SetEnabledTextColour(lp, QPalette::WindowText, Qt::blue);
    Label2->setPalette(lp);
    SetText(Label2, BreadcrumbText());
  }
  filling_ = true;
  BuildPages();
  ShowValues();
  filling_ = false;
  SyncButtons();
}

TDBEdit::~TDBEdit() {
  // Focus changes while the controls go away are none of the session's business.
  disconnect(qApp, nullptr, this, nullptr);
  if (s_.form)
    for (FormObject &o : s_.form->objects) o.Control = nullptr;
}

void TDBEdit::BuildPages() {
  const FormLayout &l = s_.layout;
  std::vector<QWidget *> pages;
  for (size_t i = 0; i < l.tabCaptions.size(); ++i) {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Page%1").arg(i + 1));
    PC->addTab(page, FromWin1252(l.tabCaptions[i]));
    pages.push_back(page);
  }
  for (const FormControlSpec &spec : l.controls) {
    if (spec.page < 1 || spec.page > static_cast<int>(pages.size())) continue;
    QWidget *w = MakeObjectControl(spec, pages[static_cast<size_t>(spec.page - 1)]);
    if (!w) continue;
    controls_[static_cast<size_t>(spec.object)] = w;
    if (s_.form) s_.form->Obj(spec.object).Control = w;
  }
  if (QWidget *first = l.firstFocus ? controls_[static_cast<size_t>(l.firstFocus)] : nullptr) first->setFocus();
}

QWidget *TDBEdit::MakeObjectControl(const FormControlSpec &spec, QWidget *page) {
  const std::string name = "Object" + std::to_string(spec.object);
  QWidget *w = nullptr;
  switch (spec.kind) {
    case FormControlKind::Memo: {
      auto *m = ::MakeControl<QPlainTextEdit>(page, name.c_str());
      m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      m->document()->setDocumentMargin(1);
      QTextOption opt = m->document()->defaultTextOption();
      opt.setAlignment(spec.rightAlign ? Qt::AlignRight : Qt::AlignLeft);
      m->document()->setDefaultTextOption(opt);
      m->setReadOnly(spec.readOnly);
      m->setTabChangesFocus(true);
      if (spec.maxLength > 0) {
        // A full field takes no more characters, as a line edit does: what is typed or
        // pasted beyond the width is dropped where it went in, never the text after it.
        const int maxLength = spec.maxLength;
        connect(m->document(), &QTextDocument::contentsChange, m, [m, maxLength](int at, int, int added) {
          const int excess = static_cast<int>(m->toPlainText().size()) - maxLength;
          if (excess <= 0 || added <= 0 || m->signalsBlocked()) return;
          const int keep = std::max(0, added - excess);
          QTextCursor c(m->document());
          c.setPosition(at + keep);
          c.setPosition(at + added, QTextCursor::KeepAnchor);
          c.removeSelectedText();
          QTextCursor caret = m->textCursor();
          caret.setPosition(at + keep);
          m->setTextCursor(caret);
        });
      }
      w = m;
      break;
    }
    case FormControlKind::Button: w = ::MakeControl<QPushButton>(page, name.c_str()); break;
    case FormControlKind::CheckBox: {
      auto *c = ::MakeControl<QCheckBox>(page, name.c_str());
      c->setTristate(false);
      w = c;
      break;
    }
    case FormControlKind::Label: {
      auto *l = ::MakeControl<QLabel>(page, name.c_str());
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap(spec.wordWrap);
      if (!s_.mode.design) l->setAttribute(Qt::WA_TransparentForMouseEvents);
      w = l;
      break;
    }
    case FormControlKind::Bevel: {
      auto *f = ::MakeControl<QFrame>(page, name.c_str());
      const bool raised = spec.bevelStyle == 1 || spec.bevelStyle == 3;
      f->setFrameShape(spec.bevelStyle >= 3 ? QFrame::Box : QFrame::Panel);
      f->setFrameShadow(raised ? QFrame::Raised : QFrame::Sunken);
      if (!s_.mode.design) f->setAttribute(Qt::WA_TransparentForMouseEvents);
      // A frame lies under the objects of its page, as a drawn frame does: in the layout
      // editor a click inside it reaches the object under the mouse, and only the frame's
      // border or empty area selects the frame.
      f->lower();
      w = f;
      break;
    }
    case FormControlKind::Image: w = ::MakeControl<QLabel>(page, name.c_str()); break;
    case FormControlKind::ListBox: {
      auto *lb = ::MakeControl<QListWidget>(page, name.c_str());
      lb->setSortingEnabled(false);
      lb->setSelectionMode(QAbstractItemView::SingleSelection);
      if (spec.horizontalScroll) lb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      w = lb;
      break;
    }
    case FormControlKind::SimpleCombo:
    case FormControlKind::ComboBox: {
      auto *cb = ::MakeControl<QComboBox>(page, name.c_str());
      for (const auto &item : spec.items) cb->addItem(FromWin1252(item));
      if (spec.dropDownCount > 0) cb->setMaxVisibleItems(spec.dropDownCount);
      w = cb;
      break;
    }
    case FormControlKind::None: return nullptr;
  }
  SetTag(w, spec.tag);
  // Every edit marks the record changed; values shown by the window itself do not.
  const int object = spec.object;
  auto changedBy = [this, object] {
    if (filling_) return;
    TakeValues();
    s_.AnyChange(object);
    SyncButtons();
  };
  const int type = s_.form ? s_.form->Obj(object).ObjType : 0;
  if (auto *b = qobject_cast<QPushButton *>(w)) connect(b, &QPushButton::clicked, this, [this, object] { ObjectClick(object); });
  if (auto *lb = qobject_cast<QListWidget *>(w)) {
    connect(lb, &QListWidget::itemClicked, this, [this, object] { ListSelected(object); });
    connect(lb, &QListWidget::currentRowChanged, this, [this, object](int) { ListSelected(object); });
    // A double click anywhere in the list, also on an empty one that is filled on demand.
    lb->viewport()->installEventFilter(this);
  }
  if (auto *cb = qobject_cast<QComboBox *>(w); cb && spec.kind == FormControlKind::SimpleCombo)
    connect(cb, &QComboBox::currentIndexChanged, this, [this, object](int) { ListSelected(object); });
  if (type == fotShowImage || type == fotPointField) {
    // Clicks on pictures and double-clicks on references are the session's.
    (type == fotPointField && qobject_cast<QPlainTextEdit *>(w) ? qobject_cast<QPlainTextEdit *>(w)->viewport() : w)
        ->installEventFilter(this);
  }
  if (auto *m = qobject_cast<QPlainTextEdit *>(w)) connect(m, &QPlainTextEdit::textChanged, this, changedBy);
  // A click into a number or a date selects it whole once the click is done (the form sees
  // the release after the text control placed its caret).
  if (auto *m = qobject_cast<QPlainTextEdit *>(w); m && SelectsWholeOnEntry(type)) m->viewport()->installEventFilter(this);
  if (auto *c = qobject_cast<QCheckBox *>(w)) connect(c, &QCheckBox::stateChanged, this, changedBy);
  if (auto *cb = qobject_cast<QComboBox *>(w)) connect(cb, &QComboBox::currentIndexChanged, this, changedBy);
  ApplyFont(w, spec.fontName, spec.fontSize, spec.fontStyle);
  if (spec.kind != FormControlKind::Label || spec.backColour != -1 || spec.textColour != 0)
    SetColours(w, spec.textColour, spec.kind == FormControlKind::Label ? spec.backColour : spec.backColour);
  if (qobject_cast<QPlainTextEdit *>(w)) HideSelectionWithoutFocus(w);
  if (!spec.caption.empty()) SetText(w, spec.caption);
  if (!spec.hint.empty()) w->setToolTip(FromWin1252(spec.hint));
  w->setEnabled(spec.enabled);
  w->setFocusPolicy(spec.tabStop ? Qt::StrongFocus : Qt::NoFocus);
  Place(w, spec.rect);
  w->setVisible(!spec.hidden);
  return w;
}

int TDBEdit::ObjectOf(const QWidget *w) const {
  for (; w && w != this; w = w->parentWidget()) {
    const int n = Tag(w) - 100;
    if (n >= 1 && n <= kFormSlots && controls_[static_cast<size_t>(n)] == w) return n;
  }
  return 0;
}

void TDBEdit::FocusMoved(QWidget *old, QWidget *now) {
  if (filling_ || !s_.open || s_.mode.design) return;
  // A field is left and entered when the person moves in this window: a box or picker shown
  // over it, and the way back to the same field, neither leave it nor enter it again.
  const bool fromHere = old && old->window() == this, toHere = now && now->window() == this;
  constexpr const char *kAwayFrom = "vxAwayFrom";  // the field the focus left for another window
  if (fromHere && !toHere) {
    setProperty(kAwayFrom, ObjectOf(old));
    return;
  }
  if (!toHere) return;
  const int returnedTo = fromHere ? 0 : property(kAwayFrom).toInt();
  if (!fromHere) setProperty(kAwayFrom, 0);
  int left = fromHere ? ObjectOf(old) : 0;
  if (returnedTo && ObjectOf(now) != returnedTo) left = returnedTo;
  const int entered = ObjectOf(now);
  const bool enters = entered && entered != returnedTo;
  if (!left && !enters) return;
  TakeValues();
  // Leaving a field checks what was typed: a bad number or date goes back to its entry text.
  if (left) s_.AnyExit(left);
  if (enters) {
    s_.EnterObject(entered);
    s_.focus = entered;
  }
  // Replace rules and field events, on leaving and on entering, may have changed any field:
  // every control shows the record now (or the next read of the controls would write the old
  // texts back), and Save follows the changed flag.
  filling_ = true;
  ShowValues(0, true);
  filling_ = false;
  SyncButtons();
  if (enters) {
    // A value the person replaces: entered by Tab, Shift+Tab, an arrow key or a click, it is
    // selected whole, so what is typed replaces it.
    auto *m = qobject_cast<QPlainTextEdit *>(controls_[static_cast<size_t>(entered)]);
    if (m && m == now && s_.form && SelectsWholeOnEntry(s_.form->Obj(entered).ObjType) && !m->isReadOnly()) {
      // Only a press into the field itself has its release to come there: a press on a page
      // tab, or in a dialog closed by it, leaves a button down over another control.
      if (enteredByPress_ && QGuiApplication::mouseButtons() != Qt::NoButton) SelectWholeAtRelease(m);
      else SelectWholeText(m);
      // The focus the window gives as it comes up is no entering by the person: their first
      // click in the field selects it too, or the click would only place the caret.
      m->setProperty(kFirstClickSelects, !fromHere);
    }
  }
}

void TDBEdit::ObjectClick(int object) {
  if (filling_ || !s_.form) return;
  switch (s_.form->Obj(object).ObjType) {
    case fotMemoField: Act([this, object] { s_.MemoClick(object); }); break;
    case fotConnect: Act([this, object] { s_.OpenConnection(object); }); break;
    case fotGraphButton: Act([this, object] { s_.GraphButtonClick(object); }); break;
    case fotListAction: Act([this, object] { s_.RunListAction(object); }); break;
    default: break;
  }
}

void TDBEdit::ListSelected(int object) {
  if (filling_) return;
  QWidget *w = controls_[static_cast<size_t>(object)];
  FormControlView &v = s_.view[static_cast<size_t>(object)];
  if (auto *lb = qobject_cast<QListWidget *>(w)) v.selected = lb->currentRow();
  else if (auto *cb = qobject_cast<QComboBox *>(w)) v.selected = cb->currentIndex();
  s_.ListClick(object);
  // The hint of a long entry: what stands before its record number.
  if (ShowListBoxHint > 0 && ShowFieldHints > 0 && v.selected >= 0 && v.selected < static_cast<int>(v.items.size())) {
    std::string hint = v.items[static_cast<size_t>(v.selected)];
    const size_t star = hint.find('*', 100);
    if (star != std::string::npos) hint.erase(star, 10);
    TrimStrRight(hint);
    w->setToolTip(FromWin1252(hint));
  }
  for (const FormControlSpec &spec : s_.layout.controls)
    if (QWidget *b = controls_[static_cast<size_t>(spec.object)]; b && s_.form->Obj(spec.object).ObjType == fotListAction)
      b->setEnabled(s_.view[static_cast<size_t>(spec.object)].enabled && spec.enabled);
}

void TDBEdit::Act(const std::function<void()> &action) {
  TakeValues();
  action();
  AfterAction();
}

bool TDBEdit::eventFilter(QObject *watched, QEvent *e) {
  // Comes before the focus change is handled (FocusMoved).
  if (e->type() == QEvent::FocusIn && watched->isWidgetType())
    enteredByPress_ = static_cast<QFocusEvent *>(e)->reason() == Qt::MouseFocusReason;
  if (auto *m = qobject_cast<QPlainTextEdit *>(watched); m && (e->type() == QEvent::KeyPress || e->type() == QEvent::FocusOut))
    m->setProperty(kFirstClickSelects, QVariant());  // typing on keeps the caret
  else if (auto *v = qobject_cast<QPlainTextEdit *>(watched ? watched->parent() : nullptr);
           v && e->type() == QEvent::MouseButtonPress && v->property(kFirstClickSelects).toBool()) {
    v->setProperty(kFirstClickSelects, QVariant());
    SelectWholeAtRelease(v);
  }
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
    auto *w = qobject_cast<QWidget *>(watched);
    if (auto *m = w ? qobject_cast<QPlainTextEdit *>(w->parentWidget()) : nullptr) w = m;
    if (auto *lb = w ? qobject_cast<QListWidget *>(w->parentWidget()) : nullptr; lb && lb->viewport() == w) w = lb;
    const int object = ObjectOf(w);
    if (object && s_.form) {
      const int type = s_.form->Obj(object).ObjType;
      if (qobject_cast<QListWidget *>(w) && e->type() == QEvent::MouseButtonDblClick) {
        if (!s_.programRunning) Act([this, object] { s_.ListDblClick(object); });
        return true;
      }
      if (type == fotShowImage && e->type() == QEvent::MouseButtonPress) {
        s_.ShowImageClick(object);
        return true;
      }
      if (type == fotPointField && e->type() == QEvent::MouseButtonDblClick) {
        // As after Enter: what is typed on while the window it opens comes up goes into it.
        const keyhold::Handling opening;
        Act([this, object] { s_.AnyDbClick(object); });
        return true;
      }
    }
  }
  return TForm::eventFilter(watched, e);
}

void TDBEdit::PageShown() {
  s_.page = PC->currentIndex() + 1;
  if (!filling_ && s_.ready && !s_.mode.design) {
    // The lists' programs read the record.
    TakeValues();
    s_.FillPageLists(PC->currentIndex() + 1);
    filling_ = true;
    ShowValues();
    filling_ = false;
  }
  if (filling_ || !s_.ready || s_.mode.design) return;
  if (const int n = s_.FirstObjectOnPage(PC->currentIndex() + 1))
    if (QWidget *w = controls_[static_cast<size_t>(n)]) w->setFocus();
}

void TDBEdit::ShowValues(int only, bool changedOnly) {
  for (const FormControlSpec &spec : s_.layout.controls) {
    QWidget *w = controls_[static_cast<size_t>(spec.object)];
    if (!w || (only && spec.object != only)) continue;
    const FormControlView &v = s_.view[static_cast<size_t>(spec.object)];
    w->setEnabled(v.enabled && spec.enabled);
    if (spec.kind == FormControlKind::Image) {
      if (!v.hint.empty()) w->setToolTip(FromWin1252(v.hint));
      if (!v.pendingPicture.empty()) {
        std::string info;
        LoadPicture(w, v.pendingPicture, info);
        s_.view[static_cast<size_t>(spec.object)].pendingPicture.clear();
      }
    }
    if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
      QSignalBlocker block(m);
      // An unchanged text is left alone: the caret of the control being entered stays.
      const bool differs = GetText(m) != v.text;
      if (differs) SetText(m, v.text);
      m->setReadOnly(v.readOnly || spec.readOnly);
      if (v.colourSet) SetColours(m, v.fontColour, v.colour);
      if (v.invalid) SetColours(m, 0x0000FF, spec.backColour);
      if (v.colourSet || v.invalid) HideSelectionWithoutFocus(m);
      if (!v.fontName.empty()) ApplyFont(m, v.fontName, spec.fontSize, spec.fontStyle);
      const FormObject &o = s_.form->Obj(spec.object);
      // A value the shown window puts into the field being typed in (Backspace on a number,
      // a field event, a rule, a number refused) is replaced by what is typed next, as on
      // entering the field; also while a box over the window still has the focus.
      if (differs && isVisible() && focusWidget() == m && !m->isReadOnly() && !s_.mode.design &&
          SelectsWholeOnEntry(o.ObjType))
        SelectWholeText(m);
      std::string info;
      if (o.ObjType == fotGraphField && (differs || !changedOnly) && o.LinkedObject >= 1 &&
          o.LinkedObject + 2 <= kFormSlots)
        LoadPicture(controls_[static_cast<size_t>(o.LinkedObject + 2)], TrimmedCopy(v.text), info);
    } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
      c->setTristate(v.checked == 2);
      c->setCheckState(v.checked == 2 ? Qt::PartiallyChecked : v.checked ? Qt::Checked : Qt::Unchecked);
    } else if (auto *cb = qobject_cast<QComboBox *>(w); cb && spec.kind == FormControlKind::ComboBox) {
      cb->setCurrentIndex(v.itemIndex);
    } else if (auto *b = qobject_cast<QPushButton *>(w); b && spec.kind == FormControlKind::Button) {
      QFont f = b->font();
      f.setBold(v.bold || (spec.fontStyle & 1));
      b->setFont(f);
      if (v.captionSet) SetText(b, v.caption);
    } else if (auto *lb = qobject_cast<QListWidget *>(w)) {
      QSignalBlocker block(lb);
      QStringList items;
      for (const std::string &t : v.items) items << FromWin1252(t);
      QStringList shown;
      for (int i = 0; i < lb->count(); ++i) shown << lb->item(i)->text();
      if (items != shown) {
        lb->clear();
        lb->addItems(items);
      }
      // Two columns: the entries flow down the first column, then the second.
      lb->setFlow(QListView::TopToBottom);
      lb->setWrapping(v.columns == 2);
      if (v.columns == 2) lb->setGridSize(QSize(std::max((lb->width() - 8) / 2, 20), lb->fontMetrics().height() + 4));
      lb->setCurrentRow(v.selected);
    } else if (auto *cb = qobject_cast<QComboBox *>(w); cb && spec.kind == FormControlKind::SimpleCombo) {
      QSignalBlocker block(cb);
      QStringList items;
      for (const std::string &t : v.items) items << FromWin1252(t);
      QStringList shown;
      for (int i = 0; i < cb->count(); ++i) shown << cb->itemText(i);
      if (items != shown) {
        cb->clear();
        cb->addItems(items);
      }
      cb->setCurrentIndex(v.selected);
    } else if (auto *l = qobject_cast<QLabel *>(w); l && spec.kind == FormControlKind::Label && v.captionSet) {
      SetText(l, v.caption);
    }
  }
}

void TDBEdit::TakeValues() {
  for (const FormControlSpec &spec : s_.layout.controls) {
    QWidget *w = controls_[static_cast<size_t>(spec.object)];
    if (!w) continue;
    FormControlView &v = s_.view[static_cast<size_t>(spec.object)];
    if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
      v.text = GetText(m);
    } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
      v.checked = c->checkState() == Qt::PartiallyChecked ? 2 : c->checkState() == Qt::Checked ? 1 : 0;
    } else if (auto *cb = qobject_cast<QComboBox *>(w); cb && spec.kind == FormControlKind::ComboBox) {
      v.itemIndex = cb->currentIndex();
    }
  }
  // Whatever runs next reads the record or shows it again: it holds what was typed.
  s_.TypedToRecord();
}

void TDBEdit::SyncButtons() {
  BtSp->setEnabled(s_.saveEnabled);
  SetText(BtAb, MsgText(s_.cancelCaptionMsg));
  BtBw->setVisible(s_.backVisible);
  BtFw->setVisible(s_.nextVisible);
  BtBw->setEnabled(s_.backEnabled);
  BtFw->setEnabled(s_.nextEnabled);
  if (!s_.mode.design) setWindowTitle(FromWin1252(s_.windowCaption));
}

void TDBEdit::AfterAction() {
  if (!s_.open) {
    SetModalResult(s_.result == 1 ? mrOk : mrCancel);
    return;
  }
  filling_ = true;
  ShowValues();
  filling_ = false;
  SyncButtons();
}

void TDBEdit::BtSpClick() {
  TakeValues();
  s_.SaveClick();
  AfterAction();
}

void TDBEdit::BtAbClick() {
  s_.CancelClick();
  AfterAction();
}

void TDBEdit::MoveClick(bool back) {
  TakeValues();
  s_.MoveClick(back);
  AfterAction();
  FirstPage();
}

void TDBEdit::FirstPage() {
  if (!s_.open) return;
  if (PC->currentIndex() != 0) PC->setCurrentIndex(0);  // focuses through PageShown
  else PageShown();
}

void TDBEdit::FormClose(CloseAction &action) {
  if (s_.open) {
    if (StopRequested()) {
      // A stop's close is not the person's: it asks nothing and writes nothing.
      s_.CancelClick();
      s_.open = false;
    } else {
      // The close box is Esc: changes are not dropped without asking.
      TakeValues();
      s_.EscapePressed();
    }
    if (s_.open) {
      action = CloseAction::None;
      AfterAction();
      return;
    }
  }
  if (s_.result == -1) s_.result = 0;
  action = CloseAction::Hide;
}

bool TDBEdit::FormKey(QKeyEvent *e) {
  if (s_.mode.design) return false;
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // Combo boxes: paging keys with Shift, Ctrl or Alt do nothing.
  if (qobject_cast<QComboBox *>(KeyTarget()) && mods != Qt::NoModifier &&
      (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown))
    return true;
  const bool keypad = e->modifiers() & Qt::KeypadModifier;
  if (e->key() == Qt::Key_Plus && s_.swallowPlus && !keypad) {
    s_.swallowPlus = false;
    return true;
  }
  int key = 0;
  if (mods == Qt::AltModifier) {
    if (e->key() == Qt::Key_A + (AltPlus - 'A')) key = fkNumPlus;
    else if (e->key() == Qt::Key_C) key = fkAltC;
    else return true;  // other Alt combinations do nothing
  } else if (mods == Qt::ControlModifier && e->key() == Qt::Key_N) {
    key = fkInsert;
  } else {
    switch (e->key()) {
      case Qt::Key_Backspace: key = fkBackspace; break;
      case Qt::Key_Delete: key = fkDelete; break;
      case Qt::Key_PageUp: key = fkPageUp; break;
      case Qt::Key_PageDown: key = fkPageDown; break;
      case Qt::Key_Up: key = fkUp; break;
      case Qt::Key_Down: key = fkDown; break;
      case Qt::Key_Insert: key = fkInsert; break;
      case Qt::Key_Plus:
        if (!keypad) return TypedKey(e) == 1;
        key = fkNumPlus;
        break;
      case Qt::Key_F1: key = fkF1; break;
      case Qt::Key_F2: key = fkF2; break;
      case Qt::Key_F3: key = fkF3; break;
      case Qt::Key_F7: key = fkF7; break;
      case Qt::Key_F8: key = fkF8; break;
      case Qt::Key_F10: key = fkF10; break;
      case Qt::Key_F12: key = fkF12; break;
      case Qt::Key_Escape: key = fkEsc; break;
      default: return TypedKey(e) == 1;
    }
  }
  QWidget *target = KeyTarget();
  int object = target ? Tag(target) - 100 : 0;
  if (object < 1 || object > kFormSlots) object = 0;
  if (key == fkUp || key == fkDown) {
    // Multi-line text moves its caret first.
    if (auto *m = qobject_cast<QPlainTextEdit *>(target); m && m->height() > 2 * s_.layout.geo.lineHeight) {
      if (key == fkUp && !m->toPlainText().isEmpty() && m->textCursor().position() > 0) return false;
      if (key == fkDown && m->toPlainText().contains('\n')) return false;
    }
  }
  bool whole = false;
  s_.caret = -1;
  if (auto *m = qobject_cast<QPlainTextEdit *>(target)) {
    whole = !m->toPlainText().isEmpty() && m->textCursor().selectedText().size() == m->toPlainText().size();
    s_.caret = m->textCursor().position();
  }
  TakeValues();
  s_.focus = object;
  const int32_t shown = s_.record;
  const bool used = s_.KeyDown(key, object, whole);
  if (!s_.open) {
    // F10 or F12 with nothing to save closes the session: the window goes with it.
    AfterAction();
    return true;
  }
  if (!used) return false;
  if (key == fkF1) Label1->setVisible(s_.layout.helpShown);
  AfterKey();
  if (s_.record != shown || s_.page != PC->currentIndex() + 1) FirstPage();
  if (auto *m = qobject_cast<QPlainTextEdit *>(target); m && key == fkF2 && s_.caret >= 0) {
    QTextCursor c = m->textCursor();
    c.setPosition(std::min(s_.caret, static_cast<int>(m->toPlainText().size())));
    m->setTextCursor(c);
  }
  return true;
}

int TDBEdit::TypedKey(QKeyEvent *e) {
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  char ch = 0;
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ch = '\r';
  else if (mods == Qt::ControlModifier && e->key() == Qt::Key_V) ch = kCtrlV;
  else if (mods == Qt::NoModifier && e->key() < Qt::Key_Escape && !e->text().isEmpty() && e->text().at(0).unicode() >= 32 &&
           e->text().at(0).unicode() != 127) {
    const std::string t = ToWin1252(e->text().left(1));
    if (t.size() == 1) ch = t[0];
  }
  if (ch == 0) return -1;
  QWidget *target = KeyTarget();
  const int tag = target ? Tag(target) : 0;
  // Enter on the window's own buttons does nothing.
  if (ch == '\r' && tag >= 1 && tag <= 100) return 1;
  const int object = tag - 100;
  if (object < 1 || object > kFormSlots) return -1;
  TakeValues();
  s_.focus = object;
  if (!s_.KeyPress(ch, object)) return 0;
  AfterKey();
  return 1;
}

void TDBEdit::AfterKey() {
  AfterAction();
  if (s_.open && s_.focus >= 1 && s_.focus <= kFormSlots && controls_[static_cast<size_t>(s_.focus)])
    controls_[static_cast<size_t>(s_.focus)]->setFocus();
}

TFormSub1::TFormSub1(QWidget *owner) : TForm(owner, "TFormSub1") {
  SetFontNameSize(this, SystemFont, SystemFontSize);
  auto *box = new QVBoxLayout(this);
  Label1 = ::MakeControl<QLabel>(this, "Label1");
  Label1->setWordWrap(true);
  cb1 = ::MakeControl<QCheckBox>(this, "cb1");
  Label2 = ::MakeControl<QLabel>(this, "Label2");
  Label2->setWordWrap(true);
  Label2->setBuddy(cb1);
  Button1 = ::MakeControl<QPushButton>(this, "Button1");
  Button2 = ::MakeControl<QPushButton>(this, "Button2");
  Button3 = ::MakeControl<QPushButton>(this, "Button3");
  SetText(Button1, MsgText(370));
  SetText(Button2, MsgText(371));
  SetText(Button3, MsgText(179));
  box->addWidget(Label1);
  auto *check = new QHBoxLayout;
  check->addWidget(cb1);
  check->addWidget(Label2, 1);
  box->addLayout(check);
  auto *row = new QHBoxLayout;
  for (QPushButton *b : {Button1, Button2, Button3}) {
    SetFontSize(b, SystemButtonPt);
    row->addWidget(b);
  }
  box->addLayout(row);
  SetButtonModalResult(Button1, 6);
  SetButtonModalResult(Button2, 7);
  SetButtonModalResult(Button3, mrCancel);
  SetCancelButton(Button3);
  SetKeyPreview(true);
  resize(420, 160);
}

// The underlined letter of an answer answers, as on any question box: a person who types "n"
// for No must not have the record saved by the Enter typed after it.
bool TFormSub1::FormKey(QKeyEvent *e) {
  if (!TypesCharacter(e) || e->text().size() != 1) return false;
  const QChar typed = e->text().at(0).toLower();
  for (QPushButton *b : {Button1, Button2, Button3}) {
    const QString t = b->text();
    const qsizetype amp = t.indexOf('&');
    if (amp >= 0 && amp + 1 < t.size() && t.at(amp + 1).toLower() == typed && b->isVisible() && b->isEnabled()) {
      b->click();
      return true;
    }
  }
  return false;
}

int AskFormQuestion(int captionMsg, int questionMsg, int extraMsg, int checkMsg, void *owner, int &check) {
  TFormSub1 box(static_cast<QWidget *>(owner));
  box.setWindowTitle(FromWin1252(MsgText(captionMsg)));
  std::string question = MsgText(questionMsg);
  if (extraMsg != 0) question += " " + MsgText(extraMsg);
  SetText(box.Label1, question);
  SetText(box.Label2, MsgText(checkMsg));
  box.cb1->setChecked(check == 1);
  box.Button1->setFocus();
  box.adjustSize();
  CenterOnScreen(&box);
  const int r = box.ShowModal();
  if (r == 6 || r == 7) {
    check = box.cb1->isChecked() ? 1 : 0;
    return r;
  }
  return 2;
}

TSearchDB::TSearchDB(QWidget *owner, std::string &result) : TForm(owner, "TSearchDB"), result_(result) {
  SetFontNameSize(this, SystemFont, SystemFontSize);
  auto *box = new QVBoxLayout(this);
  ListBox1 = ::MakeControl<QListWidget>(this, "ListBox1");
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  Button1 = ::MakeControl<QPushButton>(this, "Button1");
  Button2 = ::MakeControl<QPushButton>(this, "Button2");
  SetText(Button1, MsgText(405));
  SetText(Button2, MsgText(170));
  box->addWidget(ListBox1, 1);
  auto *row = new QHBoxLayout;
  for (QPushButton *b : {Button1, Button2}) {
    SetFontSize(b, SystemButtonPt);
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  box->addLayout(row);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { Button1Click(); });
  SetKeyPreview(true);
  resize(360, 420);
}

void TSearchDB::Button1Click() {
  QListWidgetItem *item = ListBox1->currentItem();
  result_ = item && item->isSelected() ? ToWin1252(item->text()) : std::string();
  SetModalResult(mrOk);
}

void TSearchDB::Button2Click() {
  result_.clear();
  SetModalResult(mrCancel);
}

void TSearchDB::showEvent(QShowEvent *e) {
  SetCaption(MsgText(835) + " (" + std::to_string(ListBox1->count()) + ")");
  TForm::showEvent(e);
}

bool TSearchDB::FormKey(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    Button2Click();
    return true;
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && KeyTarget() == ListBox1) {
    // Without a selected entry Enter does nothing.
    if (ListBox1->currentItem() && ListBox1->currentItem()->isSelected()) Button1Click();
    return true;
  }
  return false;
}

std::string ShowChoiceEntries(const std::vector<std::string> &entries, void *owner) {
  QWidget *form = QApplication::activeModalWidget();
  if (!form) form = static_cast<QWidget *>(owner);
  std::string result;
  TSearchDB list(form, result);
  for (const std::string &e : entries) list.ListBox1->addItem(FromWin1252(e));
  if (form) {
    const QRect f = form->frameGeometry();
    list.move(f.center() - QPoint(list.width() / 2, list.height() / 2));
  }
  list.ShowModal();
  return result;
}

// The character map's lower right corner at the form window's lower right corner.
int32_t PickCharacter(const std::string &fontName, void *owner) {
  QWidget *form = QApplication::activeModalWidget();
  if (!form) form = static_cast<QWidget *>(owner);
  int32_t code = -1;
  TCharSet *holder = nullptr;
  const QRect f = form ? form->frameGeometry() : QRect(0, 0, CharMapWidth, CharMapHeight);
  ShowCharSet(holder, fontName.empty() ? SystemFont : fontName, form, nullptr, std::max(0, f.right() + 1 - CharMapWidth),
              std::max(0, f.bottom() + 1 - CharMapHeight), &code);
  return code;
}

// A picture for a graph button: the own file selection or the standard open dialog.
std::string PickPictureFile(bool extended, std::string &folder, void *owner) {
  auto *parent = static_cast<QWidget *>(owner);
  if (!parent) parent = QApplication::activeModalWidget();
  if (extended) {
    std::string file = "*.BMP *.EMF *.GIF *.JPG *.JPEG *.WMF", display;
    std::string dir = folder;
    if (!ShowFileSelect(file, 255, dir, 255, display, 255, 0, parent, "DirPick.pck", false, false, nullptr) ||
        file.empty())
      return {};
    folder = dir;
    return dir + file;
  }
  const QString start = FromWin1252(folder.empty() ? std::string(".") : folder);
  const QString filter = FromWin1252(MsgText(339)) + " (*.BMP *.EMF *.GIF *.JPG *.JPEG *.WMF *.bmp *.emf *.gif *.jpg *.jpeg *.wmf)";
  const QString chosen = ModalOpenFileName(parent, start, filter);
  if (chosen.isEmpty()) return {};
  const std::string name = ToWin1252(chosen);
  folder = DirPart(name);
  return name;
}

void InstallFormWindowHooks() {
  FormPictureFileHook = PickPictureFile;
  InstallConnectionPanel();
  FormWindowHook = ShowWindow;
  AskFormQuestionHook = AskFormQuestion;
  FormPictureHook = ShowPicture;
  FormScreenSizeHook = ScreenSize;
  ChoiceListHook = ShowChoiceEntries;
  PickCharacterHook = PickCharacter;
  InstallSelectWindowHooks();
  InstallFormCommandHooks();
  InstallAlbumHooks();
  InstallLayoutEditorHooks();
}
