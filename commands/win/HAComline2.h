// The command window: typed lines of the command language run one by one, with their
// history ("VENDRIX.HST"), the outcome in the memo and the current work area in three labels.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/VxForm.h"
#include "support/HSTxt4.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
struct WorkArea;

constexpr const char *kHistoryFileName = "VENDRIX.HST";

class TVX2CL : public TForm {
  Q_OBJECT
 public:
  explicit TVX2CL(QWidget *owner);
  ~TVX2CL() override;

  QComboBox *ComboBox1;   // the input line; its list is the history, newest first
  QPlainTextEdit *Memo1;  // the output
  QLabel *Label1;         // task
  QLabel *Label3;         // file
  QLabel *Label5;         // record

  void FormCreate();
  void FormResize();
  // Esc, Enter and the other keys of the input line; true when the key was used.
  bool ComboBox1KeyPress(int key);
  bool ComboBox1KeyDown(int key);
  bool Memo1KeyPress(int key);
  void UpdateStatus();

  WorkArea *CurrentArea() const { return area_; }
  // The history entries, newest first.
  std::vector<std::string> History() const;

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

 private:
  void Enter();
  void LoadHistory();
  int32_t SaveHistory();
  void AtRest();
  void OfferDemoFolder();

  WorkArea *area_ = nullptr;
  bool quit_ = false;
  std::string line_;
  TextMemoLink *memoLink_ = nullptr;
  bool running_ = false;
  bool closeAfterRun_ = false;
  // The history file is there but could not be read whole: it is not written over at close.
  bool historyUnread_ = false;
};

// Creates the command window with the start screen as owner (not yet shown).
TForm *CreateCommandWindow(QWidget *owner);

// The folder of the demonstration tables in the working folder ("" when it is missing).
std::string DemoFolder();
