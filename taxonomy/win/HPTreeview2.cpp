// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QTreeWidget>

#include "commands/HDSettings.h"
#include "engine/HDUSE.h"
#include "forms/HDForm6.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSTxt4.h"
#include "support/HSmes3.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"
#include "taxonomy/win/HPMain4.h"

namespace {

constexpr int kButtonWidth = 120;
constexpr int kLeastTreeHeight = 60;  // a few rows of the tree

// The constructor's least size and resizeEvent both take the height from here, so they agree; 26
// stands in while SystemBtHeight is zero or negative.
int TreeButtonHeight() { return SystemBtHeight > 0 ? SystemBtHeight : 26; }

// The counter window of a build.
class CountProgress : public TreeProgress {
 public:
  explicit CountProgress(QWidget *owner) : owner_(owner) {}
  // Ends the count only if Start opened a window, so a build that gives up before counting has
  // nothing to close.
  ~CountProgress() override {
    if (link_) link_->EndCount(0, 0, 0, "");
  }
  void Start(int32_t total) override {
    step_ = CountStep(total);
    link_ = StartCountWindow(static_cast<WindowHandle>(owner_), 1540, 1541, 0, step_, 0, total, false, "");
  }
  // Without a window the build is told to go on; otherwise StepCount's answer goes back to the
  // builder as it is.
  bool Step(int32_t position) override {
    if (!link_) return true;
    int32_t c = position;
    return link_->StepCount(c, 0);
  }

 private:
  QWidget *owner_;
  int32_t step_ = 1;
  std::unique_ptr<CountWindowLink> link_;
};

}  // namespace

// messages: 170, 460, 1542
TMrv10::TMrv10(QWidget *owner, TMRV1BXL *screen, const TreeSetup &setup)
    : TForm(owner, "TMrv10"), screen_(screen), setup_(setup) {
  TreeView1 = MakeControl<QTreeWidget>(this, "TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setUniformRowHeights(true);
  btClose = MakeControl<QPushButton>(this, "btClose");
  BtEdit = MakeControl<QPushButton>(this, "BtEdit");
  BtRebuild = MakeControl<QPushButton>(this, "BtRebuild");
  SetFontNameSize(this, SystemFont, SystemFontSize);
  for (QPushButton *b : {btClose, BtEdit, BtRebuild}) {
    SetFontSize(b, SystemButtonPt);
    // In a Qt dialog an auto-default button would press itself on Enter; here Enter belongs to
    // FormKey, which opens the current node.
    b->setAutoDefault(false);
  }
  SetText(btClose, MsgText(170));
  SetText(BtEdit, MsgText(460));
  SetText(BtRebuild, MsgText(1542));
  connect(btClose, &QPushButton::clicked, this, [this] { Close(); });
  connect(BtEdit, &QPushButton::clicked, this, [this] { TreeView1DblClick(); });
  connect(BtRebuild, &QPushButton::clicked, this, [this] { BtRebuildClick(); });
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1DblClick(); });
  SetKeyPreview(true);
  SetCloseAction(CloseAction::Free);
  resize(std::min(700, ScreenWidth()), std::min(800, ScreenHeight() - 30));
  // The least size goes to the window manager, which holds a drag to it: the three buttons
  // side by side and a few rows of the tree.
  setMinimumSize(4 * 10 + 3 * kButtonWidth, kLeastTreeHeight + 30 + TreeButtonHeight());
  buildMode_ = 5;
}

TMrv10::~TMrv10() = default;

// Builds into a local list and moves it into nodes_ only on success, so a failed build leaves
// nodes_ as it was. Answers false without showing the error; that is left to the caller, as
// BtRebuildClick does.
bool TMrv10::BuildTree() {
  std::vector<TreeNode> nodes;
  TreeBuildResult r;
  {
    // The inner block ends the counter window before the tree is filled or an error is shown.
    CountProgress progress(this);
    r = BuildTreeNodes(setup_, buildMode_, static_cast<QWidget *>(this), nodes, &progress);
  }
  if (!r.built) return false;
  // FillTree reads nodes_, so the move has to come first.
  nodes_ = std::move(nodes);
  FillTree();
  // The tree stopped at the node table's end: say so, the nodes it holds stay usable.
  if (r.truncated) ShowError(static_cast<QWidget *>(this), true, true);
  return true;
}

// Makes one item per node in a single pass. Node 0 is the root, and a parent has to stand before
// its children in nodes_, because its item is looked up in the list filled so far. A negative
// parent is raised to 0, so a node with parent -1 hangs under the root.
void TMrv10::FillTree() {
  TreeView1->setUpdatesEnabled(false);
  TreeView1->clear();
  std::vector<QTreeWidgetItem *> items(nodes_.size(), nullptr);
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const TreeNode &n = nodes_[i];
    QTreeWidgetItem *item = nullptr;
    if (i == 0) item = new QTreeWidgetItem(TreeView1);
    else item = new QTreeWidgetItem(items[static_cast<size_t>(std::max(0, n.parent))]);
    item->setText(0, FromWin1252(n.text));
    // The item carries its index in nodes_, which TreeView1DblClick uses to find the node again.
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    items[i] = item;
  }
  if (!items.empty()) {
    TreeView1->expandItem(items[0]);
    TreeView1->setCurrentItem(items[0]);
  }
  TreeView1->setUpdatesEnabled(true);
}

// Serves the double click, the Edit button and the Enter key, so it works on the current item and
// does nothing if there is none.
void TMrv10::TreeView1DblClick() {
  QTreeWidgetItem *item = TreeView1->currentItem();
  if (!item) return;
  const int i = item->data(0, Qt::UserRole).toInt();
  // Index 0, the root, has no record to edit; the upper checks keep the index inside the node
  // list.
  if (i < 1 || i > kTreeNodeMax || i >= static_cast<int>(nodes_.size())) return;
  const TreeNode &node = nodes_[static_cast<size_t>(i)];
  // An area number outside 1 to kWorkAreaSlots gives no work area, and the record window then gets
  // an empty alias.
  const WorkArea *area = node.area >= 1 && node.area <= kWorkAreaSlots ? WorkAreaTable[static_cast<size_t>(node.area)] : nullptr;
  // A record window left unsaved is no failure to tell of.
  if (EditTreeNode(node, static_cast<QWidget *>(this), area ? TableAlias(area) : std::string(), x(), y()))
    ShowErrorsAfterRecordWindow(static_cast<QWidget *>(this));
}

// The items hold indices into nodes_, so the tree is emptied along with the list. A failed rebuild
// leaves nothing to show: the error is reported and the window closes.
void TMrv10::BtRebuildClick() {
  TreeView1->clear();
  nodes_.clear();
  buildMode_ = 0;
  if (!BuildTree()) {
    ShowError(static_cast<QWidget *>(this), true, false);
    Close();
  }
}

bool TMrv10::FormKey(QKeyEvent *e) {
  if (e->type() != QEvent::KeyPress) return false;
  if (e->key() == Qt::Key_Escape) {
    Close();
    return true;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    TreeView1DblClick();
    return true;
  }
  return false;
}

// The tree takes what the button row leaves. At 700 by 800 with 26 high buttons it is 680 by 744
// and ends at 754; the buttons start at 764, which leaves 10 below them.
void TMrv10::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  // Laid out in the size the window has: the window manager owns it.
  const int bh = TreeButtonHeight();
  TreeView1->setGeometry(10, 10, Width() - 20, Height() - 30 - bh);
  const int bw = kButtonWidth, top = Height() - 10 - bh;
  BtEdit->setGeometry(10, top, bw, bh);
  BtRebuild->setGeometry(20 + bw, top, bw, bh);
  btClose->setGeometry(Width() - 10 - bw, top, bw, bh);
}

// Hands control back to the screen the tree was opened from, enabling it before showing it; with
// no screen_ there is nothing to restore.
void TMrv10::FormClose(CloseAction &action) {
  nodes_.clear();
  if (screen_) {
    screen_->setEnabled(true);
    screen_->show();
  }
  action = CloseAction::Free;
}
