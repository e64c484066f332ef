// The search window of a table (TMRV2XL), its search side: the six search modes, the count,
// the history of typed conditions and the appending of records; and the search-expression
// builder (TSearchHelp) it opens.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/VxForm.h"
#include "taxonomy/HDSfld2.h"
#include "taxonomy/HPSearch3.h"
#include "taxonomy/HPSearch3map.h"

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
struct SearchOutputState;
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
  // The output side: outputs (tags 1..5) in GroupBox2, targets (tags 1..4) in GroupBox3.
  std::array<QRadioButton *, 5> outputButtons{};
  std::array<QRadioButton *, 4> targetButtons{};
  QRadioButton *rb_VEEdit = nullptr, *rb_VEList = nullptr, *rb_VEBrow = nullptr, *rb_VEForm = nullptr,
               *rb_VEAct = nullptr;
  QRadioButton *rb_AUText = nullptr, *rb_AURtf = nullptr, *rb_AUBs = nullptr, *rb_AUZW = nullptr;
  QComboBox *cb_VEForm = nullptr, *cb_VEAction = nullptr, *cbRes = nullptr, *ListCB = nullptr;
  QPushButton *bt_VEForm = nullptr, *bt_VEList = nullptr, *bt_VEBrow = nullptr, *bt_VEMap = nullptr,
              *bt_ztxt = nullptr, *bt_zrtf = nullptr;
  QLineEdit *e_AUText = nullptr, *e_AURtf = nullptr;
  QCheckBox *cbANSI = nullptr, *cbXML = nullptr;

  void rb_SMClick(int tag);
  void rb_RecClick(int tag);
  void editRecExit(QLineEdit *edit);
  void rbMemoClick(int tag);
  void btOldBedClick();
  void btSHelpClick();
  void BtSuchClick();
  void BtAppClick();
  void BtAbbrClick();
  // Output side.
  void rb_VEClick(int tag);
  void rb_AUClick(int tag);
  void cb_VEFormChange();
  void cb_VEActionChange();
  void e_AUChange(int tag);
  void cbANSIClick();
  void cbXMLClick();
  void ListCBChange(int line);
  void bt_VEListClick();
  void bt_VEFormClick();
  void cbResExit(int line);
  void bt_VEMapClick();
  // The target file dialog of the text (1) or RTF (2) target.
  void ZielAuswahl(int tag);
  void btAusgabeClick();
  // Brings the form-size list in line with the current class.
  void AlignFormSize();

  const SearchOutputState &OutputState() const { return *out_; }
  SearchOutputState &OutputState() { return *out_; }
  // The chosen fields (none: all fields).
  const FieldListBuffer *FieldList() const { return fieldList_.get(); }
  uint16_t FieldCount() const { return fieldCount_; }
  SearchMapLink &MapLink() { return map_; }
  bool MapRequested() const { return mapRequested_; }
  void ClearMapRequest() { mapRequested_ = false; }
  // The program file behind the chosen profile or action line ("" for none).
  std::string ProgramOfOutput() const;
  // Copies the output state to the controls.
  void ShowOutputState();
  // A program freed or replaced the condition it was handed: it is gone, count again.
  void ConditionGone();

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
  void DropSearchResult(bool refreshLabel);
  void UpdateSearchState();
  void SelectMode(int mode);
  void FillDefinitionCombo();
  SearchInputs Inputs() const;
  // Radio buttons of one choice, tagged 1..N, each click handed to onClick(tag); each is
  // also kept in its named member.
  void MakeRadioGroup(QWidget *parent, const std::vector<std::pair<const char *, QRadioButton **>> &named,
                      QRadioButton **buttons, const std::function<void(int)> &onClick);
  void CreateOutputSide();
  void InitOutputSide();
  void LayoutOutputSide();
  void FillProgramCombos();
  void ReadTargetEdits();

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
  std::unique_ptr<SearchOutputState> out_;  // the output and target controls
  std::vector<int> profileSlots_, actionSlots_;
  std::unique_ptr<FieldListBuffer> fieldList_;
  uint16_t fieldCount_ = 0;
  SearchMapLink map_;
  bool mapRequested_ = false;
  bool syncing_ = false;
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
// Sets SearchOutputHook: the five outputs of a counted search.
void InstallSearchOutput();
