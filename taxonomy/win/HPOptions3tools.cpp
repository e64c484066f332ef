// The options window's form, style-sheet and program tools, the user-data files, and its
// documentation and about pages.
#include "taxonomy/win/HPOptions3tools.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include "commands/HAMain2.h"
#include "commands/HDSettings.h"
#include "platform/os/osenv.h"
#include "platform/os/osfile.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSopen.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"
#include "support/win/HWFileSelect3.h"
#include "taxonomy/HPOptions3tools.h"
#include "taxonomy/win/HPOptions3.h"
#include "taxonomy/win/HPStructure2.h"

// Fills the tools, documentation and about pages of the options window and answers their clicks.
// BuildToolsAndPages makes the controls and connects them to the handlers below it. The tool
// handlers go through RunTool, which hides the window, runs the tool and then refreshes the button
// states, provided the window still exists. The two file tools keep asking for another file until
// the user picks none. The style-sheet tool is reached through this pointer, which the program has
// to set first.
void (*OptionsStyleSheetHook)(QWidget *owner) = nullptr;

namespace {

// The file the user chose in the file selection dialog (folder and name), "" when none.
std::string ChooseFile(QWidget *owner, const std::string &mask, const std::string &start, const std::string &pickList) {
  // name carries the mask into the dialog and the chosen file name out of it; folder likewise goes
  // in as the start folder and is read back below.
  std::string name = mask, folder = start, shown;
  if (!ShowFileSelect(name, kFileNameMax, folder, kFileNameMax, shown, kFileNameMax, fsoNames, owner, pickList, false,
                      false, nullptr) ||
      name.empty())
    return "";
  // No separator is put between the two, so this relies on folder coming back with one at its end.
  return folder + name;
}

// Lets the user choose one file after another until none is chosen.
void EachChosenFile(QWidget *owner, const std::string &mask, const std::string &start, const std::string &pickList,
                    const std::function<void(const std::string &)> &use) {
  // Each round begins in start again, not in the folder of the last choice, because ChooseFile
  // works on its own copy.
  for (std::string chosen; !(chosen = ChooseFile(owner, mask, start, pickList)).empty();) use(chosen);
}

QLabel *PlainLabel(QWidget *page, const char *name, const std::string &text, int x, int y, int w, int h) {
  QLabel *l = MakeControl<QLabel>(page, name);
  SetText(l, text);
  l->setGeometry(x, y, w, h);
  return l;
}

TClickLabel *LinkLabel(QWidget *page, const char *name, const std::string &text) {
  auto *l = MakeControl<TClickLabel>(page, name);
  SetText(l, text);
  l->SetTextColour(Qt::blue);
  QFont f = l->font();
  f.setUnderline(true);
  l->setFont(f);
  return l;
}

// A page on white, as the documents and the about text are shown.
QWidget *WhitePage(QTabWidget *pages, const char *name, int msg) {
  auto *page = MakeControl<QWidget>(pages, name);
  page->setAutoFillBackground(true);
  QPalette p = page->palette();
  p.setColor(QPalette::Window, Qt::white);
  page->setPalette(p);
  pages->addTab(page, FromWin1252(MsgText(msg)));
  return page;
}

}  // namespace

// messages: 724, 832, 833, 1529, 1590, 1591
void TMRV6::BuildToolsAndPages() {
  // The page must already exist under this object name, as must BtRtf2 and BtEditPrg, which are
  // connected below but not made here.
  QWidget *tools = PageControl->findChild<QWidget *>(QStringLiteral("TabTools"));
  const auto toolButton = [this, tools](const char *name, int msg, int x, int y) {
    auto *b = MakeControl<QPushButton>(tools, name);
    SetText(b, MsgText(msg));
    b->setGeometry(x, y, 320, 40);
    b->setAutoDefault(false);
    return b;
  };
  BtEditForm = toolButton("BtEditForm", 1590, 790, 20);
  BtOptions = toolButton("BtOptions", 1591, 790, 70);
  PlainLabel(tools, "Label2", MsgText(832), 25, 252, 300, 28);
  UsrAppEdit = MakeControl<QLineEdit>(tools, "UsrAppEdit");
  UsrAppEdit->setReadOnly(true);
  UsrAppEdit->setText(FromWin1252(UserDataDir));
  UsrAppEdit->setGeometry(340, 252, 560, 28);
  FeditBt = MakeControl<QPushButton>(tools, "FeditBt");
  SetText(FeditBt, MsgText(833));
  FeditBt->setGeometry(RightOf(UsrAppEdit) + 8, 252, 180, 28);
  FeditBt->setAutoDefault(false);
  FeditBt->setEnabled(!UserDataDir.empty());
  connect(BtEditForm, &QPushButton::clicked, this, [this] { BtEditFormClick(); });
  connect(BtOptions, &QPushButton::clicked, this, [this] { BtPrgClick(); });
  connect(BtRtf2, &QPushButton::clicked, this, [this] { BtRtf2Click(); });
  connect(BtEditPrg, &QPushButton::clicked, this, [this] { BtEditPrgClick(); });
  connect(FeditBt, &QPushButton::clicked, this, [this] { FeditBtClick(); });

  // Documentation: one link a document, its description beside it and as its hint.
  QWidget *docs = WhitePage(PageControl, "TabDocs", 1529);
  int row = 0;
  for (const DocumentationEntry &e : DocumentationEntries()) {
    // Rows are 40 apart: entry 0 stands at y 30, entry 2 at 110.
    const int y = 30 + 40 * row;
    TClickLabel *link = LinkLabel(docs, "DocLabel", DocumentationShownName(e));
    link->setGeometry(40, y, 300, 30);
    link->setToolTip(FromWin1252(DocumentationHint(e)));
    PlainLabel(docs, "DocHint", DocumentationHint(e), 360, y, 700, 30);
    // The lambda keeps the index by value; it counts in the order of DocumentationEntries, which
    // sgPDFClick uses to find the entry again.
    const int entry = row++;
    connect(link, &TClickLabel::clicked, this, [this, entry] { sgPDFClick(entry); });
    DocLabels.push_back(link);
  }

  // About: the program, its version and credits, and the web address.
  QWidget *about = WhitePage(PageControl, "TabAbout", 724);
  std::string text;
  for (const std::string &line : AboutLines()) text += (text.empty() ? "" : "\n") + line;
  AboutText = PlainLabel(about, "AboutText", text, 20, 30, 1040, 200);
  AboutText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  AboutText->setWordWrap(true);
  // adjustSize finds the height the wrapped text needs but may change the width too, so the next
  // line sets the 1040 again. The web address then follows 20 below the text.
  AboutText->adjustSize();
  AboutText->setGeometry(20, 30, 1040, AboutText->height());
  auto *web = LinkLabel(about, "Label5", kMakerWebAddress);
  web->setAlignment(Qt::AlignHCenter);
  web->setGeometry(20, AboutText->y() + AboutText->height() + 20, 1040, 30);
  connect(web, &TClickLabel::clicked, this, [this] { Label5Click(); });
  Label5 = web;
}

void TMRV6::RunTool(const std::function<void()> &tool) {
  // A tool can run its own event loop, in which this window may be deleted; the pointer then turns
  // null and nothing of the window is touched afterwards.
  QPointer<TMRV6> self(this);
  StandAside();
  tool();
  if (!self) return;
  ShowAgain();
  AfterTool(buttons_);
  ShowButtons();
}

void TMRV6::BtEditFormClick() {
  // Asked before RunTool, so a refusal leaves the window on screen.
  if (RefusedWhileBaseOpen(this)) return;
  RunTool([this] {
    EachChosenFile(this, "*.dbf", WorkingDir, kFormPickList,
                   [this](const std::string &table) { EditTableForm(table, static_cast<QWidget *>(this)); });
  });
}

void TMRV6::BtRtf2Click() {
  // The hook is tested first, so without a tool the current folder is not changed.
  if (!OptionsStyleSheetHook || !ToWorkingFolder()) return;
  RunTool([this] { OptionsStyleSheetHook(this); });
}

void TMRV6::BtPrgClick() {
  RunTool([this] { RunExtendedOptions(static_cast<QWidget *>(this)); });
}

void TMRV6::BtEditPrgClick() {
  RunTool([this] { RunProgramList(OsCurrentFolder(), static_cast<QWidget *>(this)); });
}

void TMRV6::FeditBtClick() {
  RunTool([this] {
    EachChosenFile(this, "*.*", UserDataDir, kDefaultPickFile,
                   [this](const std::string &file) { EditUserDataFile(file, static_cast<QWidget *>(this)); });
  });
}

void TMRV6::sgPDFClick(int entry) {
  const std::vector<DocumentationEntry> &docs = DocumentationEntries();
  // An index outside the list is ignored, which keeps the subscript below in range.
  if (entry < 0 || entry >= static_cast<int>(docs.size())) return;
  OpenDocumentation(docs[static_cast<size_t>(entry)], reinterpret_cast<intptr_t>(this));
}

void TMRV6::Label5Click() { OpenWithProgram(kMakerWebAddress, reinterpret_cast<intptr_t>(this)); }
