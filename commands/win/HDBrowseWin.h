// The browse window: a grid over a browse session whose rows are filled when they are shown.
#pragma once
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "commands/HDBrowse.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include "platform/qt/VxForm.h"

class QTableView;

// Rows of a browse session; the texts of a row are made when the grid asks for them.
class BrowseModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit BrowseModel(BrowseSession &s, QObject *parent = nullptr);
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Drops the kept texts of row so that it is filled again.
  void Refill(int row);
  QStringList Cells(int row) const;

 private:
  BrowseSession &s_;
  mutable QHash<int, QStringList> rows_;
};

class TDBBrowse : public TForm {
  Q_OBJECT
 public:
  TDBBrowse(QWidget *owner, BrowseSession &s);

  QTableView *Grid;
  BrowseModel *Model;

  // Row actions as the keys and the mouse start them; row is a data row (0-based).
  void RunAction(int row, int action, int column, const std::string &startText);
  void GridEnter();
  void UpdateCaption();

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;

 private:
  BrowseSession &s_;
};

// Sets the browse core's window and form hooks.
void InstallBrowseWindowHooks();
