// The main screen of an opened base (TMRV1BXL): the background picture with the table
// buttons over it, the list of all tables, the size gauge and the actions on the current
// table; the sort chooser (TMRV5) and the tree view (TMrv10) it opens.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/VxForm.h"
#include "taxonomy/HAMorvanta4.h"
#include "taxonomy/HPMain4.h"
#include "taxonomy/HPTreeview2.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QToolButton;
class QTreeWidget;
class TImage;
class TClickLabel;
class TButtonLabel;
class TButtonShape;
struct WorkArea;

class TMRV1BXL;
// Opens the search window on the current table of the screen; unset: Search stays disabled.
using OpenSearchWindowFn = void (*)(TMRV1BXL *screen, WorkArea *area, const std::string &caption);
extern OpenSearchWindowFn OpenSearchWindowHook;
// Runs the reorganisation of the base modally with the base folder component and the
// caption; unset: Reorganisation stays disabled.
using OpenReorgWindowFn = void (*)(TMRV1BXL *screen, const std::string &baseFolder, const std::string &caption);
extern OpenReorgWindowFn OpenReorgWindowHook;

class TMRV1BXL : public TForm {
  Q_OBJECT
 public:
  TMRV1BXL(QWidget *owner, const MainScreenHandover &handover);
  ~TMRV1BXL() override;

  TImage *Image1 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *PGLabel = nullptr;
  QListWidget *ListBox1 = nullptr;
  QProgressBar *PG = nullptr;
  QFrame *Bevel1 = nullptr;
  QPushButton *BtRech = nullptr, *BtAppend = nullptr, *BtSort = nullptr, *btTree = nullptr, *BtGlobal = nullptr,
              *BtReorg = nullptr, *BtAusgabe = nullptr, *BtClose = nullptr;
  QGroupBox *GroupBox1 = nullptr;
  QComboBox *ComboBox1 = nullptr;
  QPushButton *BtGiOK = nullptr, *BtGiClose = nullptr;
  TClickLabel *Cpanel = nullptr, *cpanel2 = nullptr;
  QToolButton *UpDnUp = nullptr, *UpDnDown = nullptr;

  // True when the base can be used; the error stack has been shown either way.
  bool LoadMainScreen();
  // Frees a screen whose loading failed, leaving the base to the launcher's undo.
  void DiscardFailedLoad();

  void SetButtonCaptions();
  void UpdateSizeGauge();
  void SelectArea(int tableIndex);
  void SelectTableByButton(int slot);
  void SelectTableByList();
  // Enter and the arrow keys; true when the key was used.
  bool FormKeyDown(int key, Qt::KeyboardModifiers mods);

  void BtRechClick();
  void BtAppendClick();
  void BtSortClick();
  void btTreeClick();
  void BtGlobalClick();
  void BtReorgClick();
  void BtGiOKClick();
  void BtAusgabeClick();
  // The catalogue program after it was chosen.
  void RunCatalogue(const std::string &fileName);
  // The right mouse button on the button of slot.
  void RunRightClickProgram(int slot);
  void BtCloseClick() { Close(); }
  void CpanelClick(int tag);
  void SetPanelColour(int32_t colour);
  void SetLabelColour(int32_t colour);
  void UpDnClick(bool up);

  const MainScreenData &Data() const { return data_; }
  const BaseLook &Look() const { return look_; }
  int CurrentSlot() const { return currentSlot_; }
  int CurrentTable() const { return currentTable_; }
  WorkArea *CurrentArea() const;
  QLabel *ButtonLabel(int slot) const;
  QWidget *ButtonShape(int slot) const;
  const std::vector<GlobalItem> &GlobalItems() const { return globalItems_; }
  bool ProgramRunning() const { return programRunning_; }
  // The table list's item of table index i (its table index is the item's data).
  int ListRowOfTable(int tableIndex) const;

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  void showEvent(QShowEvent *e) override;

 private:
  void FormCreate();
  void FormResize();
  void MarkButton(int slot, bool current);
  void UpdateSortCaption();
  void ApplyActions();
  void RefreshAfterAction();

  MainScreenHandover handover_;
  MainScreenData data_;
  BaseLook look_;
  std::array<TButtonLabel *, kAppSlots + 1> labels_{};
  std::array<TButtonShape *, kAppSlots + 1> shapes_{};
  std::vector<GlobalItem> globalItems_;
  int currentSlot_ = 0;
  int currentTable_ = 0;
  bool resizeGuard_ = false;
  bool programRunning_ = false;
  bool searchAllowed_ = false;
  bool closed_ = false;
};

// Sort chooser: the sort orders SORTED.DEF gives the current table.
class TMRV5 : public TForm {
  Q_OBJECT
 public:
  explicit TMRV5(QWidget *owner);
  QListWidget *ListBox1 = nullptr;
  QPushButton *BtOk = nullptr, *BtAbbr = nullptr;
  // True when at least one entry was listed; result -1 until one is chosen.
  bool FillSortList(const WorkArea *area, const SortList &sorts, int &result);
  void BtOkClick();

 protected:
  bool FormKey(QKeyEvent *e) override;

 private:
  std::vector<int> map_;
  int *result_ = nullptr;
};

// Tree view of a base table grouped as a TREEVIEW.DEF section says.
class TMrv10 : public TForm {
  Q_OBJECT
 public:
  TMrv10(QWidget *owner, TMRV1BXL *screen, const TreeSetup &setup);
  ~TMrv10() override;
  QTreeWidget *TreeView1 = nullptr;
  QPushButton *btClose = nullptr, *BtEdit = nullptr, *BtRebuild = nullptr;

  bool BuildTree();
  void TreeView1DblClick();
  void BtRebuildClick();
  const std::vector<TreeNode> &Nodes() const { return nodes_; }

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

 private:
  void FillTree();
  TMRV1BXL *screen_;
  TreeSetup setup_;
  std::vector<TreeNode> nodes_;
  int buildMode_ = 5;
};

// Sets the launcher's hooks that create, load and show the main screen.
void InstallMainScreen();
