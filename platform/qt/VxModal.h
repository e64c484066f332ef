// Modal windows that are not forms: message boxes and the file, font, colour and print dialogs.
// Each runs through RunModal, so that one opened by a key gets the keys typed on while it
// comes up, as a form does.
#pragma once
#include <QColor>
#include <QFileDialog>
#include <QFont>
#include <QString>

class QDialog;
class QWidget;

// Shows dialog application-modal and waits until it is finished or hidden; answers its
// result as QDialog::exec does. While a stop request holds it does not show: Rejected.
int RunModal(QDialog &dialog);

// The focus back in control, the window in front, unless another modal window rules now or
// the focus was moved on inside that window meanwhile.
void ReturnFocus(QWidget *control);

// Qt's standard dialogs, run as above; empty, invalid or !ok when cancelled.
QString ModalOpenFileName(QWidget *parent, const QString &dir, const QString &filter,
                          QFileDialog::Options options = {});
QString ModalExistingFolder(QWidget *parent, const QString &dir);
QFont ModalFont(bool &ok, const QFont &initial, QWidget *parent);
QColor ModalColour(const QColor &initial, QWidget *parent);
