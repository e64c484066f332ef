// A window's list box and label lent to running programs: each adapter publishes its
// control while it lives, and the reference it got is what the host hands the program.
#pragma once
#include <QLabel>
#include <QListWidget>
#include <QPointer>

#include "platform/qt/VxText.h"
#include "support/HSHost.h"

class ListWidgetHost : public HostListBox {
 public:
  // ownerDrawnFixed: the list draws its items itself with one height ('&' shown as accelerator).
  explicit ListWidgetHost(QListWidget *w, bool ownerDrawnFixed = false)
      : w_(w), ownerDrawn_(ownerDrawnFixed), ref_(PublishHostControl(this)) {}
  ~ListWidgetHost() override { WithdrawHostControl(ref_); }
  ListWidgetHost(const ListWidgetHost &) = delete;
  ListWidgetHost &operator=(const ListWidgetHost &) = delete;

  int32_t Reference() const { return ref_; }
  void Clear() override {
    if (w_) w_->clear();
  }
  void Add(const std::string &text) override {
    if (w_) w_->addItem(FromWin1252(text));
  }
  int Count() const override { return w_ ? w_->count() : 0; }
  int SelectedIndex() const override { return w_ ? w_->currentRow() : -1; }
  void SetSelectedIndex(int index) override {
    if (w_) w_->setCurrentRow(index);
  }
  bool OwnerDrawnFixed() const override { return ownerDrawn_; }

 private:
  QPointer<QListWidget> w_;
  bool ownerDrawn_;
  int32_t ref_;
};

class LabelHost : public HostLabel {
 public:
  explicit LabelHost(QLabel *l) : l_(l), ref_(PublishHostControl(this)) {}
  ~LabelHost() override { WithdrawHostControl(ref_); }
  LabelHost(const LabelHost &) = delete;
  LabelHost &operator=(const LabelHost &) = delete;

  int32_t Reference() const { return ref_; }
  std::string Text() const override { return l_ ? ToWin1252(l_->text()) : std::string(); }
  void SetText(const std::string &text) override {
    if (!l_) return;
    l_->setText(FromWin1252(text));
    l_->repaint();
  }

 private:
  QPointer<QLabel> l_;
  int32_t ref_;
};
