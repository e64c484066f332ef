// The reorganisation dialog of an opened base (TMRV4) and the restore dialog of the
// launcher (TMRV3).
#pragma once
#include <array>
#include <memory>
#include <string>

#include "platform/qt/VxForm.h"
#include "taxonomy/HPReorg2.h"
#include "taxonomy/HPRestore2.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TMemoLink;

class TMRV4 : public TForm {
  Q_OBJECT
 public:
  TMRV4(QWidget *owner, const std::string &baseName, const std::string &baseFolderName);
  ~TMRV4() override;

  std::array<QCheckBox *, kReorgBoxCount> boxes{};
  QCheckBox *cbReorg = nullptr, *cbDelTemp = nullptr, *cbReorgPlus = nullptr, *cbGenIndex = nullptr,
            *cbCheckBase = nullptr, *cbKatastrophe = nullptr, *cbConsist = nullptr, *cbSikos = nullptr,
            *cbReg = nullptr;
  QLineEdit *eSIKO = nullptr;
  QPushButton *Button1 = nullptr, *BtGo = nullptr, *BtAbbr = nullptr, *BtSt = nullptr;
  QPlainTextEdit *Memo1 = nullptr;

  void BtGoClick();
  void BtAbbrClick();
  void BtStClick();
  void Button1Click();
  void cbSikosClick();
  int RunState() const { return runState_; }
  bool Completed() const { return completed_; }

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;
  void showEvent(QShowEvent *e) override;

 private:
  void FormCreate();
  void ResetReorgDialog();
  void EndRun();
  void Log(const std::string &line);

  std::string baseName_, baseFolderName_;
  std::unique_ptr<TMemoLink> memoLink_;
  int runState_ = 0;  // 0 idle, 1 running, 2 cancel requested
  bool completed_ = false;
};

class TMRV3 : public TForm {
  Q_OBJECT
 public:
  // The three variables of the caller: target folder, archive name, new folder name.
  TMRV3(QWidget *owner, std::string &targetFolder, std::string &archiveName, std::string &newName);

  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *lDatei = nullptr;
  QLineEdit *mVerzeichnis = nullptr, *Edit1 = nullptr, *EdStatus = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *BtOK = nullptr, *BtAbbr = nullptr;

  void Button1Click();
  // The archive the file dialog gave: its first volume.
  void ArchiveChosen(const std::string &path);
  void Button2Click();
  void Edit1Change();
  void BtOKClick();
  void BtAbbrClick();
  void UpdateRestoreTarget();
  const RestoreOutcome &Outcome() const { return outcome_; }

 protected:
  bool FormKey(QKeyEvent *e) override;

 private:
  void FormCreate();

  std::string &target_, &archive_, &name_;
  std::string programFolder_;
  RestoreOutcome outcome_;
};

// Sets the main screen's reorganisation hook and the launcher's restore hook.
void InstallReorgWindows();
