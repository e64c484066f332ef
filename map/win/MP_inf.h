// The information box of the map program: title, version, notice, data credit and the web
// address, which opens in the default browser.
#pragma once
#include "platform/qt/VxForm.h"

class QLabel;

class TMrvMapInfo : public TForm {
  Q_OBJECT
 public:
  explicit TMrvMapInfo(QWidget *owner);
  QLabel *Address() const { return address_; }
  QPushButton *CloseButton() const { return button_; }
  // The address shown, opened by a click on it.
  static const char *const kAddress;
  void OpenAddress();

 protected:
  bool eventFilter(QObject *obj, QEvent *ev) override;

 private:
  QLabel *address_ = nullptr;
  QPushButton *button_ = nullptr;
};
