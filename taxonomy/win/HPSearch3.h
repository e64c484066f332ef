// The search window of a table (TMRV2XL), its search side: the six search modes, the count,
// the history of typed conditions and the appending of records; and the search-expression
// builder (TSearchHelp) it opens.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/qt/VxForm.h"
#include "taxonomy/HPSearch3.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class TCharSet;
class TMRV1BXL;
struct NExType;
struct WorkArea;

class TMRV2XL;
// The output of a counted search; unset: Output stays disabled.
using SearchOutputFn = void (*)(TMRV2XL *window, WorkArea *area, NExType *condition);
extern SearchOutputFn SearchOutputHook;

class TMRV2XL : public TForm {
  Q_OBJECT
 public:
  TMRV2XL(QWidget *owner, WorkArea *area, const DefList *defs);
  ~TMRV2XL() override;

  std::array<QRadioButton *, 6> modeButtons{};  // rb_SMQBE .. rb_SMRec, tags 1..6
  QRadioButton *rb_SMQBE = nullptr, *rb_SMBed = nullptr, *rb_SMVt = nullptr, *rb_SMAll = nullptr,
               *rb_SMVor = nullptr, *rb_SMRec = nullptr;
  QRadioButton *rrec1 = nullptr, *rrec2 = nullptr, *rrec3 = nullptr, *rbm1 = nullptr, *rbm2 = nullptr,
               *rbm3 = nullptr;
  QPlainTextEdit *m_SMBed = nullptr;
  QLineEdit *e_smvt = nullptr, *EdR1 = nullptr, *EdR2 = nullptr, *EdR3v = nullptr, *EdR3b = nullptr;
  QComboBox *cb_SMVor = nullptr, *cbSM = nullptr;
  QFrame *RecPanel = nullptr, *VTPan = nullptr, *Bevel1 = nullptr;
  QLabel *reclab = nullptr, *reclab2 = nullptr, *reclab3 = nullptr, *MemoLb = nullptr, *CLabel = nullptr;
  QCheckBox *cbCase = nullptr;
  QPushButton *btOldBed = nullptr, *btSHelp = nullptr, *BtSuch = nullptr, *BtApp = nullptr, *btAusgabe = nullptr,
              *BtAbbr = nullptr;
  QProgressBar *Gauge1 = nullptr;
  QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr;

  void rb_SMClick(int tag);
  void rb_RecClick(int tag);
  void editRecExit(QLineEdit *edit);
  void rbMemoClick(int tag);
  void btOldBedClick();
  void btSHelpClick();
  void BtSuchClick();
  void BtAppClick();
  void BtAbbrClick();

  int SearchModeValue() const { return mode_; }
  int RangeMode() const { return rangeMode_; }
  int32_t HitCount() const { return hits_; }
  bool Searched() const { return searched_; }
  bool Counting() const { return counting_; }
  NExType *Condition() const { return condition_; }
  WorkArea *Area() const { return area_; }
  // The DefEntry numbers behind the suggestion lines.
  const std::vector<int> &SuggestionSlots() const { return suggestionSlots_; }

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;
  void showEvent(QShowEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  bool eventFilter(QObject *obj, QEvent *ev) override;

 private:
  void FormCreate();
  void FormShow();
  void LayoutSearchWindow();
  void ResetSearchResult(bool refreshLabel);
  void UpdateSearchState();
  void SelectMode(int mode);
  void FillDefinitionCombo();
  SearchInputs Inputs() const;

  WorkArea *area_ = nullptr;
  const DefList *defs_ = nullptr;
  NExType *condition_ = nullptr;
  TCharSet *charSet_ = nullptr;
  std::vector<int> suggestionSlots_;
  int mode_ = smQueryMask;
  int rangeMode_ = 0;
  int32_t hits_ = 0;
  bool searched_ = false;
  bool firstShow_ = true;
  bool layingOut_ = false;
  bool counting_ = false;
  bool closeAfterCount_ = false;
  bool resetAfterCount_ = false;
  bool created_ = false;
};

// The search-expression builder: rows "(" field relation value ")" joined by AND or OR.
class TSearchHelp : public TForm {
  Q_OBJECT
 public:
  TSearchHelp(QWidget *owner, WorkArea *area, std::string &result);
  ~TSearchHelp() override;

  struct RowControls {
    QLineEdit *open = nullptr, *value = nullptr, *close = nullptr;
    QComboBox *field = nullptr, *relation = nullptr;
    QPushButton *connective = nullptr;  // rows 2..8
  };
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
  QPushButton *BtOK = nullptr, *BtCancel = nullptr;
  QPlainTextEdit *Memo1 = nullptr;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const RowControls &Row(int n) const { return rows_[static_cast<size_t>(n - 1)]; }
  // Row handlers (n 1-based).
  void FieldLeft(int n);
  void RelationLeft(int n);
  void BracketLeft(int n, bool open);
  void ValueLeft(int n);
  void ConnectiveClick(int n);
  void BtOKClick();
  void BtCancelClick();
  std::string PreviewText() const;

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;
  void showEvent(QShowEvent *e) override;

 private:
  int S(double v) const;
  void AddRow();
  void RebuildPreview();
  std::vector<SearchHelpRow> RowValues() const;

  WorkArea *area_ = nullptr;
  std::string &result_;
  std::vector<RowControls> rows_;
  std::vector<std::vector<int>> relations_;  // relation entries offered per row
  bool cancelled_ = false;
  bool shown_ = false;
};

// Sets the main screen's hook that opens the search window.
void InstallSearchWindow();
